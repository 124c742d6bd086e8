#pragma once

#include <memory>

#include "platform/automation.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/environment.h"
#include "platform/instance.h"
#include "platform/keyboard.h"
#include "platform/pointer.h"
#include "platform/processes.h"
#include "platform/screen.h"
#include "platform/shell.h"
#include "platform/sound.h"
#include "platform/speech.h"

namespace platform {

// Every facility the program takes from the operating system, handed to components by
// reference.
struct Platform {
    Dialogs& dialogs;
    SingleInstance& instance;
    SoundPlayer& sound;
    SpeechDrivers& speech;
    Environment& environment;
    Clock& clock;
    Desktop& desktop;
    Keyboard& keyboard;
    Pointer& pointer;
    Screen& screen;
    CommandInterpreter& shell;
    Automation& automation;
    Processes& processes;
};

// The backend of this build, made once by main().
class Backend {
public:
    virtual ~Backend() = default;
    virtual Platform& platform() = 0;
};

std::unique_ptr<Backend> make_backend();

}  // namespace platform
