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

class SapiOutput final : public SpeechChannel {
public:
    SapiOutput(std::shared_ptr<MtaKeeper> mta, ComPtr<ISpVoice> voice)
        : mta_(std::move(mta)), voice_(std::move(voice)) {}

    ~SapiOutput() override {
        try {
            in_mta([this] { voice_.reset(); });
        } catch (...) {
        }
    }

    // The voice speaks whenever it exists.
    bool is_running() override { return true; }

    void speak(const std::string& text) override {
        const std::wstring wide = utf8_to_wide(text);
        // Synchronous, and never read as XML: texts such as "<CTRL>" are spoken as written. A
        // voice that cannot speak (Wine's answers E_NOTIMPL) is no error of the program's.
        in_mta([&] { voice_->Speak(wide.c_str(), SPF_IS_NOT_XML, nullptr); });
    }

private:
    std::shared_ptr<MtaKeeper> mta_;  // first in, last out: the voice lives in the MTA
    ComPtr<ISpVoice> voice_;
};

}  // namespace

std::unique_ptr<SpeechChannel> make_sapi_output() {
    auto mta = hold_mta();
    auto voice = in_mta([] {
        ComPtr<ISpVoice> made;
        if (FAILED(::CoCreateInstance(sp_voice_class, nullptr, CLSCTX_ALL, __uuidof(ISpVoice), made.put())))
            made.reset();
        return made;
    });
    if (!voice) return nullptr;
    return std::make_unique<SapiOutput>(std::move(mta), std::move(voice));
}

}  // namespace platform::win32
