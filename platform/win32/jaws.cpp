#include "platform/win32/dispatch_object.h"
#include "platform/win32/speech_outputs.h"

namespace platform::win32 {
namespace {

class JawsOutput final : public SpeechChannel {
public:
    explicit JawsOutput(std::unique_ptr<DispatchObject> api) : api_(std::move(api)) {}

    // The automation object can be made while JAWS is closed; its window tells that it runs.
    bool is_running() override { return ::FindWindowW(L"JFWUI2", nullptr) != nullptr; }

    // SayString(text, flush): FALSE keeps the speech in progress.
    void speak(const std::string& text) override { api_->call(text, true); }

private:
    std::unique_ptr<DispatchObject> api_;
};

}  // namespace

std::unique_ptr<SpeechChannel> make_jaws_output() {
    auto api = DispatchObject::create(L"FreedomSci.JawsApi", L"SayString");
    if (!api) return nullptr;
    return std::make_unique<JawsOutput>(std::move(api));
}

}  // namespace platform::win32
