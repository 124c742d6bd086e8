#include "core/speech_output.h"

#include "common/log.h"

namespace velmora {

using platform::ScreenReader;

std::string windows_path_join(const std::vector<std::string>& parts) {
    std::string path;
    for (const auto& part : parts) {
        if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
        path += part;
    }
    return path;
}

std::string library_path(platform::Environment& environment, const std::string& libname) {
    const std::string folder = environment.get_variable("RESOURCE_PATH").value_or(".");
    return windows_path_join({folder, "speech_libs", libname});
}

std::unique_ptr<platform::SpeechChannel> load_library(platform::Environment& environment,
                                                      platform::SpeechDrivers& drivers, ScreenReader reader,
                                                      const std::string& libname, bool cdll) {
    return drivers.load_client_library(reader, library_path(environment, libname), cdll);
}

SpeechOutput::SpeechOutput(platform::Environment& environment, platform::SpeechDrivers& drivers) {
    // The libraries load in this order; a missing one ends the creation.
    auto nvda = load_library(environment, drivers, ScreenReader::nvda, "nvdaControllerClient64.dll");
    auto pc_talker = load_library(environment, drivers, ScreenReader::pc_talker, "pctkusr64.dll", true);
    auto zdsr = load_library(environment, drivers, ScreenReader::zdsr, "ZDSRAPI_x64.dll");
    auto jaws = drivers.create_automation_output(ScreenReader::jaws);
    auto window_eyes = drivers.create_automation_output(ScreenReader::window_eyes);
    auto sapi = drivers.create_automation_output(ScreenReader::sapi);
    for (auto* output : {&nvda, &jaws, &window_eyes, &pc_talker, &zdsr, &sapi})
        if (*output) outputs_.push_back(std::move(*output));
}

void SpeechOutput::speak(const std::string& text) const {
    for (const auto& output : outputs_) {
        // A screen reader whose client fails counts as not running.
        try {
            if (!output->is_running()) continue;
            last_ = output.get();
            output->speak(text);
            return;
        } catch (const std::exception& e) {
            log::warning(std::string("Speech output failed: ") + e.what());
        }
    }
}

void SpeechOutput::wait_until_spoken(std::chrono::milliseconds bound) const {
    platform::SpeechChannel* last = last_;
    if (last == nullptr) return;
    try {
        last->wait_until_spoken(bound);
    } catch (const std::exception& e) {
        log::warning(std::string("Speech output failed: ") + e.what());
    }
}

}  // namespace velmora
