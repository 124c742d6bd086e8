#pragma once

#include <string>

#include "core/config.h"
#include "core/settings.h"
#include "core/sound.h"
#include "core/speech_output.h"
#include "platform/platform.h"
#include "update/http_client.h"
#include "update/updater.h"

namespace velmora {

// The update check of one run: asks the web service for the latest version, asks the user, lets
// the updater download the archive and, once it is complete, hands over to the update installer.
class UpdateCheck {
public:
    UpdateCheck(platform::Platform& platform, http::HttpClient& http, Updater& updater_instance,
                const Sounds& sounds, const Settings& settings, const SpeechOutput& speech, const Config& config);

    // Starts process_update_procedures on a background thread of its own.
    void start();

    // The check itself, with the question and the start of the download.
    void process_update_procedures();
    // The waiting thread: hands over once the download is complete, and tells the user when it
    // failed.
    void process_update_download();
    // The run report; nothing starts it.
    void submit_run();

private:
    // The failure of a download, told once the updater has given up.
    void report_download_failure(int state);
    void show_internal_error();

    platform::Platform& platform_;
    http::HttpClient& http_;
    Updater& updater_instance_;
    const Sounds& sounds_;
    const Settings& settings_;
    const SpeechOutput& speech_;
    std::string service_url_;
    std::string api_key_;
    std::string product_key_;
};

}  // namespace velmora
