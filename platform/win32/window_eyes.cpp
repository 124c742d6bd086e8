#include "platform/win32/dispatch_object.h"
#include "platform/win32/speech_outputs.h"

namespace platform::win32 {
namespace {

class WindowEyesOutput final : public SpeechChannel {
public:
    explicit WindowEyesOutput(std::unique_ptr<DispatchObject> speaker) : speaker_(std::move(speaker)) {}

    // Window-Eyes keeps this window while it runs.
    bool is_running() override {
        return ::FindWindowW(L"GWMExternalControl", L"External Control") != nullptr;
    }

    void speak(const std::string& text) override { speaker_->call(text, false); }

private:
    std::unique_ptr<DispatchObject> speaker_;
};

}  // namespace

std::unique_ptr<SpeechChannel> make_window_eyes_output() {
    auto speaker = DispatchObject::create(L"GWSpeak.Speak", L"SpeakString");
    if (!speaker) return nullptr;
    return std::make_unique<WindowEyesOutput>(std::move(speaker));
}

}  // namespace platform::win32
