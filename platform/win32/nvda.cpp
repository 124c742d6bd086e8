#include <stdexcept>

#include "platform/win32/error.h"
#include "platform/win32/speech_outputs.h"
#include "platform/win32/text.h"

namespace platform::win32 {
namespace {

// NVDA's controller client: both functions answer 0 for success.
using TestIfRunning = unsigned long(WINAPI*)();
using SpeakText = unsigned long(WINAPI*)(const wchar_t*);

class NvdaOutput final : public SpeechChannel {
public:
    explicit NvdaOutput(UniqueModule library)
        : library_(std::move(library)),
          test_if_running_(find_export<TestIfRunning>(library_.get(), "nvdaController_testIfRunning")),
          speak_text_(find_export<SpeakText>(library_.get(), "nvdaController_speakText")) {}

    bool is_running() override {
        return test_if_running_ != nullptr && speak_text_ != nullptr && test_if_running_() == 0;
    }

    void speak(const std::string& text) override {
        if (speak_text_ == nullptr) return;
        if (const unsigned long result = speak_text_(utf8_to_wide(text).c_str()); result != 0)
            throw std::runtime_error("NVDA refused the text: " + error_text(result));
    }

private:
    UniqueModule library_;
    TestIfRunning test_if_running_;
    SpeakText speak_text_;
};

}  // namespace

std::unique_ptr<SpeechChannel> make_nvda_output(UniqueModule library) {
    return std::make_unique<NvdaOutput>(std::move(library));
}

}  // namespace platform::win32
