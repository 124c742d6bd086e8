#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "menu/hotkey_table.h"

namespace velmora {

// The kind of control a menu item is; `text` is its spoken name.
struct ControlType {
    std::string text;
};

struct Button : ControlType {
    Button() : ControlType{"button"} {}
};

struct SpinControl : ControlType {
    SpinControl() : ControlType{"spin control"} {}
};

struct MenuItem {
    explicit MenuItem(ControlType type, std::string label = "", std::string hotkey = "",
                      std::string hint = "", std::function<void()> callback = {});

    ControlType type;
    std::string label;
    std::string hotkey;  // the spoken form of the item's hot key
    std::string hint;
    std::function<void()> callback;  // empty when the item has no action
};

// The list of actions an app module offers for its plug-in window, with a cursor. It speaks and
// runs nothing itself; it binds each item's hot key in the global table.
class Menu {
public:
    explicit Menu(HotkeyTable& hotkeys);

    std::vector<MenuItem> items;
    int cursor_pos = -1;  // -1: no item is current
    // Key texts and their spoken forms, replaced in this order.
    std::vector<std::pair<std::string, std::string>> keys = {
        {"<39>", "right"},   {"<37>", "left"},   {"<13>", "enter"},    {"<34>", "page down"},
        {"<33>", "page up"}, {"<ctrl>", "ctrl"}, {"<shift>", "shift"},
    };

    // Binds the hot key to the callback when both are given, and adds the item with the hot key's
    // spoken form. With a position the item goes before that index as list.insert places it
    // (negative counts from the end) and the position is returned unchanged; otherwise it is
    // appended and its index returned.
    int add_item(ControlType type, std::string label, const std::string& hotkey = "", std::string hint = "",
                 std::function<void()> callback = {}, std::optional<int> position = std::nullopt);

    // Move the cursor with wrap-around and return the now current item; nullptr for an empty menu.
    // The pointer is valid until items change.
    const MenuItem* next_item();
    const MenuItem* prev_item();

    // Removes the items; the cursor and the hot-key bindings stay.
    void clear();

    // Calls the current item's callback on this thread when there is a current item and
    // `callback` is given; `callback` itself is only tested, never called.
    void activate_item(const std::function<void()>& callback);

private:
    // The hot-key text with every key text of `keys` replaced by its spoken form.
    std::string spoken_form(const std::string& hotkey) const;

    HotkeyTable& hotkeys_;
};

}  // namespace velmora
