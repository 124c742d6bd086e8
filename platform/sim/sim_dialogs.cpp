#include "platform/sim/sim_desktop.h"

#include <sstream>

namespace platform::sim {

void SimDesktop::script_box_answer(int answer) {
    std::lock_guard lock(mutex_);
    scripted_answers_.push_back(answer);
}

void SimDesktop::set_interactive_boxes(bool interactive) {
    std::lock_guard lock(mutex_);
    interactive_boxes_ = interactive;
}

std::vector<Box> SimDesktop::open_boxes() const {
    std::lock_guard lock(mutex_);
    std::vector<Box> boxes;
    for (const auto& [id, box] : open_boxes_) boxes.push_back(box);
    return boxes;
}

bool SimDesktop::answer_box(int answer) {
    {
        std::lock_guard lock(mutex_);
        if (open_boxes_.empty()) return false;
        // Boxes are answered oldest first.
        box_answers_[open_boxes_.front().first] = answer;
        open_boxes_.erase(open_boxes_.begin());
    }
    changed_.notify_all();
    return true;
}

int SimDesktop::message_box(const std::string& text, const std::string& caption, unsigned flags) {
    std::ostringstream detail;
    detail << caption << "|" << text << "|0x" << std::hex << flags;
    record("box", detail.str());
    std::unique_lock lock(mutex_);
    if (!scripted_answers_.empty()) {
        const int answer = scripted_answers_.front();
        scripted_answers_.pop_front();
        return answer;
    }
    if (!interactive_boxes_) return answer::ok;
    const std::uint64_t id = next_box_id_++;
    open_boxes_.emplace_back(id, Box{text, caption, flags});
    changed_.notify_all();
    changed_.wait(lock, [&] { return box_answers_.count(id) > 0; });
    const int answer = box_answers_[id];
    box_answers_.erase(id);
    return answer;
}

int SimDesktop::owned_message_box(WindowHandle owner, const std::string& text, const std::string& caption,
                                  unsigned flags) {
    record("box-owner", std::to_string(owner));
    return message_box(text, caption, flags);
}

}  // namespace platform::sim
