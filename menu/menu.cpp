#include "menu/menu.h"

#include <algorithm>

namespace velmora {

MenuItem::MenuItem(ControlType type, std::string label, std::string hotkey, std::string hint,
                   std::function<void()> callback)
    : type(std::move(type)),
      label(std::move(label)),
      hotkey(std::move(hotkey)),
      hint(std::move(hint)),
      callback(std::move(callback)) {}

Menu::Menu(HotkeyTable& hotkeys) : hotkeys_(hotkeys) {}

std::string Menu::spoken_form(const std::string& hotkey) const {
    std::string text = hotkey;
    for (const auto& [key_text, spoken] : keys) {
        if (key_text.empty()) continue;
        std::string replaced;
        std::size_t start = 0;
        for (std::size_t found; (found = text.find(key_text, start)) != std::string::npos;
             start = found + key_text.size())
            replaced.append(text, start, found - start).append(spoken);
        replaced.append(text, start);
        text = std::move(replaced);
    }
    return text;
}

int Menu::add_item(ControlType type, std::string label, const std::string& hotkey, std::string hint,
                   std::function<void()> callback, std::optional<int> position) {
    if (callback && !hotkey.empty()) hotkeys_.bind(hotkey, callback);
    MenuItem item(std::move(type), std::move(label), spoken_form(hotkey), std::move(hint),
                  std::move(callback));
    const int count = static_cast<int>(items.size());
    if (!position) {
        items.push_back(std::move(item));
        return count;
    }
    const int index = *position < 0 ? std::max(*position + count, 0) : std::min(*position, count);
    items.insert(items.begin() + index, std::move(item));
    return *position;
}

const MenuItem* Menu::next_item() {
    if (items.empty()) return nullptr;
    const int count = static_cast<int>(items.size());
    cursor_pos = cursor_pos < count - 1 ? cursor_pos + 1 : 0;
    return &items.at(static_cast<std::size_t>(cursor_pos));
}

const MenuItem* Menu::prev_item() {
    if (items.empty()) return nullptr;
    const int count = static_cast<int>(items.size());
    cursor_pos = cursor_pos > 0 ? cursor_pos - 1 : count - 1;
    return &items.at(static_cast<std::size_t>(cursor_pos));
}

void Menu::clear() { items.clear(); }

void Menu::activate_item(const std::function<void()>& callback) {
    if (cursor_pos <= -1 || !callback) return;
    // An item without an action throws std::bad_function_call here.
    items.at(static_cast<std::size_t>(cursor_pos)).callback();
}

}  // namespace velmora
