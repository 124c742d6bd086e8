#include "appmodules/menu_modules.h"
#include "appmodules/uia_module.h"

namespace velmora {

DispatchTable dispatch_table(AppModules& app_modules) {
    // Kontakt7 and Kontakt7New are deliberately absent: no window title selects them.
    return {
        {"Kontakt (x64 bridged)",
         [&app_modules](platform::WindowHandle h) { return KontaktModule::create(app_modules, h); }},
        {"Content Missing",
         [&app_modules](platform::WindowHandle h) { return ContentMissing::create(app_modules, h); }},
        {"Serum (x64 bridged)",
         [&app_modules](platform::WindowHandle h) { return Serum::create(app_modules, h); }},
        {"Icarus (x64 bridged)",
         [&app_modules](platform::WindowHandle h) { return Icarus::create(app_modules, h); }},
        {"UVIWorkstation (x64 bridged)",
         [&app_modules](platform::WindowHandle h) { return Uvi::create(app_modules, h); }},
    };
}

}  // namespace velmora
