#include "platform/win32/speech_outputs.h"
#include "platform/win32/text.h"

namespace platform::win32 {
namespace {

// PC-Talker's client takes text in the ANSI code page (Japanese systems: Shift-JIS).
using Status = BOOL (*)();
using PRead = BOOL (*)(char* text, int mode, BOOL interrupt);

class PcTalkerOutput final : public SpeechChannel {
public:
    explicit PcTalkerOutput(UniqueModule library)
        : library_(std::move(library)),
          status_(find_export<Status>(library_.get(), "PCTKStatus")),
          read_(find_export<PRead>(library_.get(), "PCTKPRead")) {}

    bool is_running() override { return status_ != nullptr && read_ != nullptr && status_() != FALSE; }

    void speak(const std::string& text) override {
        if (read_ == nullptr) return;
        std::string ansi = wide_to_ansi(utf8_to_wide(text));
        // The client wants a writable buffer; speech in progress is not interrupted.
        read_(ansi.data(), 0, FALSE);
    }

private:
    UniqueModule library_;
    Status status_;
    PRead read_;
};

}  // namespace

std::unique_ptr<SpeechChannel> make_pc_talker_output(UniqueModule library) {
    return std::make_unique<PcTalkerOutput>(std::move(library));
}

}  // namespace platform::win32
