#include "platform/platform.h"
#include "platform/win32/automation.h"
#include "platform/win32/desktop.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/environment.h"
#include "platform/win32/instance.h"
#include "platform/win32/keyboard.h"
#include "platform/win32/pointer.h"
#include "platform/win32/processes.h"
#include "platform/win32/screen.h"
#include "platform/win32/shell.h"
#include "platform/win32/sound.h"
#include "platform/win32/speech_drivers.h"

namespace platform {
namespace {

// The real Windows: one object per facility.
class Win32Backend final : public Backend {
public:
    Platform& platform() override { return platform_; }

private:
    win32::Win32Dialogs dialogs_;
    win32::Win32SingleInstance instance_;
    win32::Win32SoundPlayer sound_;
    win32::Win32SpeechDrivers speech_;
    win32::Win32Environment environment_;
    win32::Win32Clock clock_;
    win32::Win32Desktop desktop_;
    win32::Win32Keyboard keyboard_;
    win32::Win32Pointer pointer_;
    win32::Win32Screen screen_;
    win32::Win32CommandInterpreter shell_;
    win32::Win32Automation automation_;
    win32::Win32Processes processes_;
    Platform platform_{dialogs_, instance_, sound_,   speech_,      environment_, clock_,    desktop_,
                       keyboard_, pointer_, screen_, shell_,        automation_,   processes_};
};

}  // namespace

std::unique_ptr<Backend> make_backend() { return std::make_unique<Win32Backend>(); }

}  // namespace platform
