#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/win32/com.h"
#include "platform/win32/speech_outputs.h"
#include "platform/win32/text.h"
#include "platform/win32/win.h"

// After the Windows headers, which it needs.
#include <sapi.h>

namespace platform::win32 {
namespace {

// The system voice's class; the SDK's definition lives in a library MinGW does not ship.
constexpr CLSID sp_voice_class = {
    0x96749377, 0x3391, 0x11d2, {0x9e, 0xe3, 0x00, 0xc0, 0x4f, 0x79, 0x73, 0x96}};

// The system voice. One object serves the whole process, as a screen reader has one voice: a new
// text cuts off the one being spoken, whichever part of the program spoke it.
class SharedVoice {
public:
    SharedVoice(std::shared_ptr<MtaKeeper> mta, ComPtr<ISpVoice> voice)
        : mta_(std::move(mta)), voice_(std::move(voice)) {}
    ~SharedVoice() {
        try {
            in_mta([this] { voice_.reset(); });
        } catch (...) {
        }
    }
    SharedVoice(const SharedVoice&) = delete;
    SharedVoice& operator=(const SharedVoice&) = delete;

    ISpVoice* get() const { return voice_.get(); }

private:
    std::shared_ptr<MtaKeeper> mta_;  // first in, last out: the voice lives in the MTA
    ComPtr<ISpVoice> voice_;
};

std::shared_ptr<SharedVoice> shared_voice() {
    static std::mutex mutex;
    static std::weak_ptr<SharedVoice> current;
    std::lock_guard lock(mutex);
    if (auto voice = current.lock()) return voice;
    auto mta = hold_mta();
    auto made = in_mta([] {
        ComPtr<ISpVoice> voice;
        if (FAILED(::CoCreateInstance(sp_voice_class, nullptr, CLSCTX_ALL, __uuidof(ISpVoice), voice.put())))
            voice.reset();
        return voice;
    });
    if (!made) return nullptr;
    auto voice = std::make_shared<SharedVoice>(std::move(mta), std::move(made));
    current = voice;
    return voice;
}

class SapiOutput final : public SpeechChannel {
public:
    explicit SapiOutput(std::shared_ptr<SharedVoice> voice) : voice_(std::move(voice)) {}

    // The voice speaks whenever it exists.
    bool is_running() override { return true; }

    void speak(const std::string& text) override {
        const std::wstring wide = utf8_to_wide(text);
        // Asynchronous, so that no caller (the hot-key listener least of all) waits while a text
        // is spoken; a new text cuts off the one being spoken. Never read as XML: texts such as
        // "<CTRL>" are spoken as written. A voice that cannot speak (Wine's answers E_NOTIMPL)
        // is no error of the program's.
        in_mta([&] {
            voice_->get()->Speak(wide.c_str(), SPF_ASYNC | SPF_PURGEBEFORESPEAK | SPF_IS_NOT_XML, nullptr);
        });
    }

    void wait_until_spoken(std::chrono::milliseconds bound) override {
        const auto milliseconds = static_cast<ULONG>(std::clamp<std::chrono::milliseconds::rep>(
            bound.count(), 0, std::numeric_limits<ULONG>::max() - 1));
        in_mta([&] { voice_->get()->WaitUntilDone(milliseconds); });
    }

private:
    std::shared_ptr<SharedVoice> voice_;
};

}  // namespace

std::unique_ptr<SpeechChannel> make_sapi_output() {
    auto voice = shared_voice();
    if (!voice) return nullptr;
    return std::make_unique<SapiOutput>(std::move(voice));
}

}  // namespace platform::win32
