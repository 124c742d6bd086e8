#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

#include "appmodules/action_table.h"
#include "appmodules/app_modules.h"
#include "menu/menu.h"
#include "platform/types.h"

namespace velmora {

// The object that serves one supported plug-in window while it is in the foreground. Modules are
// held by std::shared_ptr and built by their class's `create`; the callbacks they bind hold them
// weakly, so dropping the last shared_ptr ends the module even while the hot-key table or a
// listener still holds its callbacks.
class AppModule : public std::enable_shared_from_this<AppModule> {
public:
    // Plays "moduleopen.wav" when the option play_supported_module_sounds is on.
    AppModule(AppModules& app_modules, platform::WindowHandle hwnd);
    virtual ~AppModule() = default;
    AppModule(const AppModule&) = delete;
    AppModule& operator=(const AppModule&) = delete;

    AppModules& app_modules;

    platform::WindowHandle hwnd;
    std::string title;
    std::atomic<bool> running{true};  // cleared by the main loop when it drops the module
    std::optional<Menu> menu;
    std::atomic<bool> menu_activated{false};

    // Makes the menu and binds the menu keys, "<ctrl>+d" (get_color) and "<ctrl>+a" (image_found).
    // Needs the module to be held by a shared_ptr already.
    void setup();
    // Called by the main loop once per pass; nothing to do in the base.
    virtual void loop();

    void toggle_menu();
    void next_item();
    void prev_item();
    // Queues the current item's callback on `cp` and plays "menuclick.wav"; nothing while the menu
    // is off or no item is current.
    void activate_item();

    // Adds a menu item per row that has one, its callback and hot key bound to the row's queuing
    // method. The rows must outlive the module (the module tables are static).
    void add_actions(ActionTable rows);
    ActionTable actions() const { return actions_; }
    // The queuing method of the action: queues its worker on `cp` and returns at once.
    void queue_action(std::string_view name);
    // The worker method ("on_" + name): runs the action's steps on the calling thread.
    void on_action(std::string_view name);

protected:
    // Builds a module of a menu-based class: the object, then `setup`, then the class's items.
    template <typename Module>
    static std::shared_ptr<Module> create_with_menu(AppModules& app_modules, platform::WindowHandle hwnd) {
        auto module = std::make_shared<Module>(app_modules, hwnd);
        module->setup();
        module->add_actions(Module::action_table());
        return module;
    }

private:
    const ActionRow& row(std::string_view name) const;
    void queue_row(const ActionRow& row);
    // The callback of an item: the action's queuing method while the module exists, a "Skipped"
    // record for each click and drag once it is gone.
    std::function<void()> queuing_callback(const ActionRow& action);
    // A callback that runs `action` on this module while it exists and does nothing after.
    std::function<void()> weakly(std::function<void(AppModule&)> action);
    void speak_item(const MenuItem* item);

    ActionTable actions_;
};

// Foreground window title -> the module built for it, tested in order, first equal row wins.
using ModuleFactory = std::function<std::shared_ptr<AppModule>(platform::WindowHandle)>;
using DispatchTable = std::vector<std::pair<std::string, ModuleFactory>>;

}  // namespace velmora
