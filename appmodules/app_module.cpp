#include "appmodules/app_module.h"

#include <algorithm>

namespace velmora {

AppModule::AppModule(AppModules& app_modules, platform::WindowHandle hwnd)
    : app_modules(app_modules), hwnd(hwnd) {
    if (app_modules.settings.option_on("play_supported_module_sounds"))
        app_modules.sounds.aplay_memory("moduleopen.wav");
}

std::function<void()> AppModule::weakly(std::function<void(AppModule&)> action) {
    return [self = weak_from_this(), action = std::move(action)] {
        if (auto module = self.lock()) action(*module);
    };
}

void AppModule::setup() {
    menu.emplace(app_modules.hotkeys);
    auto& hotkeys = app_modules.hotkeys;
    hotkeys.bind("<CTRL>+<ALT>+v", weakly([](AppModule& m) { m.toggle_menu(); }));
    hotkeys.bind("<39>", weakly([](AppModule& m) { m.next_item(); }));
    hotkeys.bind("<37>", weakly([](AppModule& m) { m.prev_item(); }));
    hotkeys.bind("<13>", weakly([](AppModule& m) { m.activate_item(); }));
    AppModules& component = app_modules;
    hotkeys.bind("<ctrl>+d", [&component] { component.get_color(); });
    hotkeys.bind("<ctrl>+a", [&component] { component.image_found(); });
}

void AppModule::loop() {}

void AppModule::toggle_menu() {
    if (menu_activated) {
        menu_activated = false;
        app_modules.sounds.aplay_memory("menuclose.wav");
        app_modules.speak("Virtual menu off");
    } else {
        menu_activated = true;
        app_modules.sounds.aplay_memory("menuopen.wav");
        app_modules.speak("Virtual menu on");
    }
    if (menu) menu->cursor_pos = -1;
}

void AppModule::speak_item(const MenuItem* item) {
    if (item == nullptr) return;
    app_modules.speak_text(item->label + " " + item->type.text + " " + item->hotkey + ". " + item->hint);
}

void AppModule::next_item() {
    if (!menu_activated || !menu) return;
    speak_item(menu->next_item());
}

void AppModule::prev_item() {
    if (!menu_activated || !menu) return;
    speak_item(menu->prev_item());
}

void AppModule::activate_item() {
    if (!menu_activated || !menu || menu->cursor_pos < 0) return;
    app_modules.cp.queue_command(menu->items.at(static_cast<std::size_t>(menu->cursor_pos)).callback);
    app_modules.sounds.aplay_memory("menuclick.wav");
}

void AppModule::add_actions(ActionTable rows) {
    if (!menu) throw Error("the module " + title + " has no menu: setup comes before its items");
    actions_ = rows;
    for (const ActionRow& action : rows) {
        if (!action.in_menu) continue;
        menu->add_item(Button(), std::string(action.label), std::string(action.hotkey),
                       std::string(action.hint), queuing_callback(action));
    }
}

const ActionRow& AppModule::row(std::string_view name) const {
    const auto found =
        std::find_if(actions_.begin(), actions_.end(), [&](const auto& r) { return r.name == name; });
    if (found == actions_.end())
        throw Error("the module " + title + " has no action named " + std::string(name));
    return *found;
}

std::function<void()> AppModule::queuing_callback(const ActionRow& action) {
    return [self = weak_from_this(), &action, title = title] {
        if (auto module = self.lock()) {
            module->queue_row(action);
            return;
        }
        // The module was dropped and freed before this came to run (an Enter queued on the pool,
        // or a key on a listener the main loop has replaced): logged like every other skip.
        for (const Step& step : action.steps) log_skipped(title, step);
    };
}

void AppModule::queue_action(std::string_view name) { queue_row(row(name)); }

void AppModule::on_action(std::string_view name) { run_steps(*this, row(name).steps); }

void AppModule::queue_row(const ActionRow& action) {
    // The queue may keep the module alive until the worker has run; it holds no part of the
    // module, so this makes no cycle.
    app_modules.cp.queue_command([self = shared_from_this(), &action] { run_steps(*self, action.steps); });
}

}  // namespace velmora
