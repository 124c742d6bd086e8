#pragma once

#include "platform/speech.h"

namespace platform::win32 {

class Win32SpeechDrivers final : public SpeechDrivers {
public:
    std::unique_ptr<SpeechChannel> load_client_library(ScreenReader reader, const std::string& path,
                                                       bool cdll) override;
    std::unique_ptr<SpeechChannel> create_automation_output(ScreenReader reader) override;
};

}  // namespace platform::win32
