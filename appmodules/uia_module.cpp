#include "appmodules/uia_module.h"

#include "appmodules/uia_rules.h"
#include "common/error.h"
#include "common/exit_request.h"
#include "common/log.h"
#include "common/threads.h"

namespace velmora {
namespace {

constexpr int vk_tab = 0x09, vk_return = 0x0D, vk_shift = 0x10, vk_control = 0x11, vk_menu = 0x12,
              vk_space = 0x20, vk_up = 0x26, vk_down = 0x28;

}  // namespace

UiaModule::UiaModule(AppModules& app_modules, platform::WindowHandle hwnd, const UiaConfig& config)
    : AppModule(app_modules, hwnd), app(app_modules.host.automation), config_(config) {
    title = config.title;
}

void UiaModule::open(bool start_polling) {
    try {
        if (config_.attach_by_handle)
            app.attach(hwnd);  // the title pattern ".*" + title would come along; the handle decides
        else
            app.attach_by_title(".*" + title);
        connected = true;
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        cannot_load(std::current_exception());
    }
    if (start_polling) {
        std::weak_ptr<UiaModule> self = std::static_pointer_cast<UiaModule>(shared_from_this());
        start_background_thread("key polling of " + title, [self] { check_loop(self); });
    }
    // A walk that fails here is no reason to end the program: the module falls silent instead.
    try {
        refresh_elements();
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        cannot_load(std::current_exception());
    }
}

void UiaModule::cannot_load(const std::exception_ptr& error) {
    running = false;
    const std::string message = "Can't load the " + title + " module";
    app_modules.speak(message);
    if (config_.log_attach_failure) log::error(message + ": " + error_text(error), error);
}

void UiaModule::replace_elements(std::shared_ptr<const ElementList> list) {
    const std::size_t count = list->size();
    elements_.store(std::move(list));
    // An index past the end of a shorter list would leave every key dead.
    if (count > 0 && element_index.load() >= count) element_index = count - 1;
}

void UiaModule::refresh_elements() {
    if (!connected) return;
    app_modules.speak("Refreshing the elements list...");
    for (const auto& window : app.windows()) {
        auto kept = std::make_shared<ElementList>();
        for (auto& element : window->descendants())
            if (is_kept_control_type(element->control_type())) kept->push_back(std::move(element));
        replace_elements(std::move(kept));
    }
    app_modules.speak("Refreshing done");
}

bool UiaModule::held(int vk) const { return app_modules.user32dll.get_async_key_state(vk).down; }

bool UiaModule::pressed(int vk) const {
    const auto state = app_modules.user32dll.get_async_key_state(vk);
    return state.down || state.pressed_since_query;
}

bool UiaModule::newly_pressed(int vk, bool& was_down) const {
    const auto state = app_modules.user32dll.get_async_key_state(vk);
    // Only a key that was up at the previous pass: after a held key, the "pressed since" bit of a
    // release stems from its auto-repeat.
    const bool press = !was_down && (state.down || state.pressed_since_query);
    was_down = state.down;
    return press;
}

std::string UiaModule::failure_text(const std::string& text, const std::exception_ptr& error) const {
    return config_.describe_errors ? text + " " + error_text(error) : text;
}

bool UiaModule::check_pass() {
    if (!running) return false;
    if (!connected) return true;
    // The element current at the start serves the whole pass, whatever the pass does to the list.
    const auto list = elements();
    const std::size_t index = element_index;
    if (index >= list->size()) return true;
    const platform::ElementPtr current = (*list)[index];
    try {
        const bool return_pressed = newly_pressed(vk_return, return_was_down_);
        const bool space_pressed = newly_pressed(vk_space, space_was_down_);
        const bool ctrl_pressed = held(vk_control);
        const bool tab_pressed = pressed(vk_tab);
        const bool alt_pressed = config_.alt_blocks_tab && held(vk_menu);
        if (tab_pressed && !alt_pressed) {
            focus_element();
            app_modules.key_up(vk_tab);
        }
        if (return_pressed || space_pressed) {
            activate(*current);
            refresh_elements();
        }
        if (pressed(vk_up) && current->control_type() == platform::ControlType::slider)
            step_slider(*current, 1, ctrl_pressed, vk_up);
        if (pressed(vk_down) && current->control_type() == platform::ControlType::slider)
            step_slider(*current, -1, ctrl_pressed, vk_down);
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        app_modules.speak(failure_text("Can't select the element", std::current_exception()));
    }
    return true;
}

void UiaModule::check_loop(std::weak_ptr<UiaModule> module) {
    while (true) {
        platform::Clock* clock = nullptr;
        {
            const auto self = module.lock();
            if (!self || !self->check_pass()) return;
            clock = &self->app_modules.host.clock;
        }
        clock->sleep(0.005);
    }
}

void UiaModule::activate(platform::AutomationElement& element) {
    const platform::ControlType type = element.control_type();
    switch (activation_for(type)) {
        case Activation::expand:
            // An open combo box is left open.
            if (!element.is_expanded()) element.expand();
            return;
        case Activation::click:
            element.invoke_or_select();
            return;
        case Activation::none:
            break;
    }
    throw Error("a " + platform::control_type_name(type) + " element cannot be clicked");
}

void UiaModule::step_slider(platform::AutomationElement& element, int direction, bool large, int vk) {
    const auto target = slider_step_target(element.range_value(), direction, large);
    // At the bound nothing changes, and the key is left as it is.
    if (!target) return;
    element.set_range_value(*target);
    app_modules.key_up(vk);
}

void UiaModule::focus_element() {
    const bool backward = held(vk_shift);
    const auto list = elements();
    if (list->empty()) return;
    const std::size_t index = next_focus_index(list->size(), element_index, backward);
    element_index = index;
    try {
        (*list)[index]->set_focus();
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        if (config_.describe_errors)
            app_modules.speak(failure_text("Can't do it...", std::current_exception()));
    }
}

void UiaModule::prev_element() {
    try {
        if (config_.prev_speaks_shift && held(vk_shift)) app_modules.speak("Shift down");
        const auto list = elements();
        if (list->empty()) throw Error("the element list is empty");
        const std::size_t index = next_focus_index(list->size(), element_index, true);
        element_index = index;
        (*list)[index]->set_focus();
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        // The Kontakt 7 module says so, without the description; the other ignores it.
        if (config_.describe_errors) app_modules.speak("Can't do it...");
    }
}

void UiaModule::loop() {
    if (!running) return;
    const auto list = elements();
    if (list->empty()) return;
    std::string text;
    if (list->size() >= 8) {
        try {
            text = platform::element_text(*(*list)[7]);
        } catch (const ExitRequest&) {
            throw;
        } catch (...) {
            text.clear();
        }
    }
    if (text != patch_name) {
        app_modules.speak(text);
        patch_name = text;
    }
}

// ---- the two modules

const UiaConfig Uvi::settings{"UVIWorkstation", true, true, false, true, false};

Uvi::Uvi(AppModules& app_modules, platform::WindowHandle hwnd) : UiaModule(app_modules, hwnd, settings) {}

std::shared_ptr<Uvi> Uvi::create(AppModules& app_modules, platform::WindowHandle hwnd, bool start_polling) {
    return create_module<Uvi>(app_modules, hwnd, start_polling);
}

const UiaConfig Kontakt7New::settings{"Kontakt 7", false, false, true, false, true};

Kontakt7New::Kontakt7New(AppModules& app_modules, platform::WindowHandle hwnd)
    : UiaModule(app_modules, hwnd, settings) {}

std::shared_ptr<Kontakt7New> Kontakt7New::create(AppModules& app_modules, platform::WindowHandle hwnd,
                                                 bool start_polling) {
    return create_module<Kontakt7New>(app_modules, hwnd, start_polling);
}

}  // namespace velmora
