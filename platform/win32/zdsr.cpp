#include "platform/win32/speech_outputs.h"
#include "platform/win32/text.h"

namespace platform::win32 {
namespace {

using InitTts = int(WINAPI*)(int type, const wchar_t* channel, BOOL key_down_interrupt);
using GetSpeakState = int(WINAPI*)();
using Speak = int(WINAPI*)(const wchar_t* text, BOOL interrupt);

class ZdsrOutput final : public SpeechChannel {
public:
    explicit ZdsrOutput(UniqueModule library)
        : library_(std::move(library)),
          speak_state_(find_export<GetSpeakState>(library_.get(), "GetSpeakState")),
          speak_(find_export<Speak>(library_.get(), "Speak")) {
        // The client needs its channel set up once; a screen reader that is not there yet is
        // found by GetSpeakState later, so the answer does not matter here.
        if (auto init = find_export<InitTts>(library_.get(), "InitTTS")) init(0, nullptr, FALSE);
    }

    bool is_running() override {
        if (speak_state_ == nullptr || speak_ == nullptr) return false;
        // 1 means that ZDSR does not run; a negative answer is an error.
        const int state = speak_state_();
        return state != 1 && state >= 0;
    }

    void speak(const std::string& text) override {
        if (speak_ != nullptr) speak_(utf8_to_wide(text).c_str(), FALSE);
    }

private:
    UniqueModule library_;
    GetSpeakState speak_state_;
    Speak speak_;
};

}  // namespace

std::unique_ptr<SpeechChannel> make_zdsr_output(UniqueModule library) {
    return std::make_unique<ZdsrOutput>(std::move(library));
}

}  // namespace platform::win32
