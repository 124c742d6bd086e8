#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "appmodules/app_module.h"

namespace velmora {

// The menu-based modules. Each is built by its `create` and keeps its items in a static table of
// its own file; the queuing and worker methods are AppModule::queue_action / on_action by name.

class KontaktModule final : public AppModule {
public:
    static std::shared_ptr<KontaktModule> create(AppModules& app_modules, platform::WindowHandle hwnd);
    static ActionTable action_table();
    KontaktModule(AppModules& app_modules, platform::WindowHandle hwnd);

    // Clicks (138, 121) and sounds a 300 Hz tone for 300 ms, on the calling thread.
    void announce_instrument_name();
};

class ContentMissing final : public AppModule {
public:
    static std::shared_ptr<ContentMissing> create(AppModules& app_modules, platform::WindowHandle hwnd);
    static ActionTable action_table();
    ContentMissing(AppModules& app_modules, platform::WindowHandle hwnd);
};

// A second Kontakt module that no window title selects.
class Kontakt7 final : public AppModule {
public:
    static std::shared_ptr<Kontakt7> create(AppModules& app_modules, platform::WindowHandle hwnd);
    static ActionTable action_table();
    Kontakt7(AppModules& app_modules, platform::WindowHandle hwnd);
};

class Serum final : public AppModule {
public:
    static std::shared_ptr<Serum> create(AppModules& app_modules, platform::WindowHandle hwnd);
    static ActionTable action_table();
    Serum(AppModules& app_modules, platform::WindowHandle hwnd);
};

class Icarus final : public AppModule {
public:
    static std::shared_ptr<Icarus> create(AppModules& app_modules, platform::WindowHandle hwnd);
    static ActionTable action_table();
    Icarus(AppModules& app_modules, platform::WindowHandle hwnd);
};

// The window titles the main loop serves with a module, in dispatch order, each with
// the function that builds its module.
DispatchTable dispatch_table(AppModules& app_modules);

}  // namespace velmora
