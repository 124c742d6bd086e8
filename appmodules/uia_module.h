#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "appmodules/app_module.h"
#include "platform/automation.h"

namespace velmora {

// How the two UI Automation modules differ.
struct UiaConfig {
    const char* title;
    bool attach_by_handle;    // by the window's handle, or else by the title pattern alone
    bool alt_blocks_tab;      // Alt is queried, and held it keeps Tab from moving the focus
    bool describe_errors;     // failure texts carry the error's description; a failed focus speaks
    bool log_attach_failure;  // a failed attach is logged with its trace
    bool prev_speaks_shift;   // prev_element says "Shift down" while Shift is held
};

// An app module that works through UI Automation instead of a virtual menu: it walks the
// controls of the application's window with Tab and Shift+Tab, activates them with Return or
// Space, steps sliders with the arrows and speaks the patch name when it changes. It binds no hot
// key: a key-polling thread of its own reads the key state every 5 ms while `running` is set.
class UiaModule : public AppModule {
public:
    using ElementList = std::vector<platform::ElementPtr>;

    bool connected = false;  // set once, before the key-polling thread starts
    platform::AutomationApp app;
    std::string patch_name;  // the last text `loop` spoke; main thread only
    std::atomic<std::size_t> element_index{0};

    // The element list as it is now; replaced as a whole, never changed in place.
    std::shared_ptr<const ElementList> elements() const { return elements_.load(); }

    // Moves the focus one element on, or back while Shift is held, with wrap-around.
    void focus_element();
    // Moves the focus one element back (nothing in the program calls it).
    void prev_element();
    // Lists the application's windows again and keeps the descendants of the kept control types
    // of the last one; speaks before and after.
    void refresh_elements();
    // One pass of the key-polling thread; false once it finds `running` cleared.
    bool check_pass();
    // The key-polling thread's body: a pass every 5 ms until a pass finds `running` cleared or the
    // module is gone.
    static void check_loop(std::weak_ptr<UiaModule> module);
    // Speaks the eighth element's text whenever it changes.
    void loop() override;

    const UiaConfig& config() const { return config_; }

protected:
    UiaModule(AppModules& app_modules, platform::WindowHandle hwnd, const UiaConfig& config);

    // The whole construction: the object, the attach, the key-polling thread (unless the caller
    // drives passes itself) and the first refresh.
    template <typename Module>
    static std::shared_ptr<Module> create_module(AppModules& app_modules, platform::WindowHandle hwnd,
                                                 bool start_polling) {
        auto module = std::make_shared<Module>(app_modules, hwnd);
        module->open(start_polling);
        return module;
    }

private:
    void open(bool start_polling);
    // Handled alike for a failed attach and a failed first walk: silent from then on.
    void cannot_load(const std::exception_ptr& error);
    void replace_elements(std::shared_ptr<const ElementList> list);
    void activate(platform::AutomationElement& element);
    void step_slider(platform::AutomationElement& element, int direction, bool large, int vk);
    // A modifier counts only while it is held.
    bool held(int vk) const;
    // Any of GetAsyncKeyState's bits.
    bool pressed(int vk) const;
    // The key went down since the previous pass (held now and not then, or pressed and released
    // in between while it was up at the previous pass), so that one press acts once; the release
    // of a held key is no press.
    bool newly_pressed(int vk, bool& was_down) const;
    // The failure text, with the error's description where the module gives one.
    std::string failure_text(const std::string& text, const std::exception_ptr& error) const;

    const UiaConfig& config_;
    std::atomic<std::shared_ptr<const ElementList>> elements_{std::make_shared<const ElementList>()};
    // Key-polling thread only.
    bool return_was_down_ = false;
    bool space_was_down_ = false;
};

// The module for "UVIWorkstation (x64 bridged)".
class Uvi final : public UiaModule {
public:
    static const UiaConfig settings;
    // `start_polling` false leaves the passes to the caller (tests).
    static std::shared_ptr<Uvi> create(AppModules& app_modules, platform::WindowHandle hwnd,
                                       bool start_polling = true);
    Uvi(AppModules& app_modules, platform::WindowHandle hwnd);
};

// A UI Automation module for a window whose title contains "Kontakt 7"; no window title selects it.
class Kontakt7New final : public UiaModule {
public:
    static const UiaConfig settings;
    static std::shared_ptr<Kontakt7New> create(AppModules& app_modules, platform::WindowHandle hwnd,
                                               bool start_polling = true);
    Kontakt7New(AppModules& app_modules, platform::WindowHandle hwnd);
};

}  // namespace velmora
