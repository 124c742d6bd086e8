#include "platform/sim/sim_desktop.h"

namespace platform::sim {
namespace {

std::string point_text(Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

}  // namespace

Point SimDesktop::position() {
    std::lock_guard lock(mutex_);
    return pointer_;
}

void SimDesktop::set_position(Point screen_point) {
    {
        std::lock_guard lock(mutex_);
        pointer_ = screen_point;
    }
    record("pointer-move", point_text(screen_point));
}

void SimDesktop::press(const std::string& button) {
    Point at;
    {
        std::lock_guard lock(mutex_);
        if (button == "left") left_down_ = true;
        at = pointer_;
    }
    record("pointer-press", button + " " + point_text(at));
}

void SimDesktop::release(const std::string& button) {
    Point at;
    {
        std::lock_guard lock(mutex_);
        if (button == "left") left_down_ = false;
        at = pointer_;
    }
    record("pointer-release", button + " " + point_text(at));
}

void SimDesktop::click(const std::string& button) { record("click", button + " " + point_text(position())); }

void SimDesktop::double_click(const std::string& button) {
    record("double-click", button + " " + point_text(position()));
}

bool SimDesktop::is_left_down() {
    std::lock_guard lock(mutex_);
    return left_down_;
}

}  // namespace platform::sim
