#include "app/update_check.h"

#include <nlohmann/json.hpp>

#include "common/error.h"
#include "common/exit_request.h"
#include "common/log.h"
#include "common/threads.h"
#include "core/version.h"

namespace velmora {
namespace {

constexpr unsigned question_flags = platform::mb::yes_no | platform::mb::icon_asterisk | platform::mb::system_modal;

// The service's reply nests three levels; a far deeper one is no reply of the service, and the
// recursive copies, comparisons and texts of a parsed value must not run out of a thread's stack.
constexpr int max_reply_depth = 32;

// The reply's JSON, refused while it is read once it nests deeper than the bound.
nlohmann::ordered_json parse_reply(const std::string& body) {
    using Json = nlohmann::ordered_json;
    return Json::parse(body, [](int depth, Json::parse_event_t event, Json&) {
        // The depth given is that of the containers around the one that starts.
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= max_reply_depth)
            throw Error("the reply nests deeper than " + std::to_string(max_reply_depth) + " levels");
        return true;
    });
}

std::string without_trailing_slash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// The address as the download gets it: a text as it is, anything else as its JSON text (which
// no https check lets through).
std::string address_text(const nlohmann::ordered_json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

UpdateCheck::UpdateCheck(platform::Platform& platform, http::HttpClient& http, Updater& updater_instance,
                         const Sounds& sounds, const Settings& settings, const SpeechOutput& speech,
                         const Config& config)
    : platform_(platform),
      http_(http),
      updater_instance_(updater_instance),
      sounds_(sounds),
      settings_(settings),
      speech_(speech),
      service_url_(without_trailing_slash(config.service_url)),
      api_key_(config.api_key),
      product_key_(config.product_key) {}

void UpdateCheck::start() {
    start_background_thread("update check", [this] { process_update_procedures(); });
}

void UpdateCheck::show_internal_error() {
    platform_.dialogs.message_box(
        "The application has encountered an internal error while checking for updates. Read the 'Velmora.log' file "
        "for more information",
        "Error", platform::mb::ok | platform::mb::icon_error);
}

void UpdateCheck::process_update_procedures() {
    std::optional<nlohmann::ordered_json> reply;
    try {
        const http::Form form{{"action", "check"}, {"product_key", product_key_}, {"api_key", api_key_}};
        const http::Reply answer = http_.post_form(service_url_ + "/api/update/", form, http::Timeouts{});
        reply = parse_reply(answer.body);
    } catch (const http::ConnectionError&) {
        log::error("Error while trying to check for updates: ", std::current_exception());
        speech_.speak("Checking for updates failed. Couldn't establish connection to the server");
    } catch (const http::TimeoutError&) {
        log::error("Error while trying to check for updates: ", std::current_exception());
        speech_.speak("Checking for updates failed. Couldn't establish connection to the server");
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        log::error("Checking for update encountered an unexpected error", std::current_exception());
        show_internal_error();
    }
    if (!reply || !is_on(*reply)) return;

    try {
        if (reply->at("status") != std::string(ResponseStatus::OK)) return;
        const auto& info = reply->at("info");
        if (info.at("main_app_last_version") == std::string(app_version)) return;
        const int answer = platform_.dialogs.owned_message_box(
            platform_.desktop.foreground_window(),
            "Are you sure you want to update the Velmora? The app will restart automatically once the update is "
            "downloaded",
            "Update available", question_flags);
        if (answer != platform::answer::yes) return;
        updater_instance_.download_update(address_text(info.at("main_app_url")), "velmora_app");
        speech_.speak("downloading...");
        start_background_thread("update download wait", [this] { process_update_download(); });
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        log::error("Processing update info has encountered an unexpected error", std::current_exception());
        show_internal_error();
    }
}

void UpdateCheck::process_update_download() {
    // The state is read before the worker's end is trusted: once the worker has ended, the state
    // read after it is its last.
    while (true) {
        const bool worker_ended = !updater_instance_.download_running();
        const int state = updater_instance_.update_status();
        if (state == UpdateFlags::SUCCESSFUL) break;
        if (state < 0 || worker_ended) {
            report_download_failure(state);
            return;
        }
        platform_.clock.sleep(0.005);
    }
    try {
        log::info("Exiting");
        if (settings_.option_on("play_start_shutdown_sounds")) sounds_.play_memory("shutdown.wav");
        speech_.speak("Update downloaded successfully. Processing update...");
        updater_instance_.finalize_update();
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        const auto error = std::current_exception();
        log::error("Error while trying to finalize update: " + error_text(error), error);
    }
}

void UpdateCheck::report_download_failure(int state) {
    log::error("Update download failed: " + update_flag_name(state), std::string());
    sounds_.aplay_memory("error.wav");
    speech_.speak("Update download failed");
}

void UpdateCheck::submit_run() {
    try {
        if (!updater_instance_.key) throw Error("the run report has no product key to send");
        http_.post_form(service_url_ + "/product-manager/products/submit-run/", {{"key", *updater_instance_.key}},
                        {std::chrono::seconds(5), std::chrono::seconds(5)});
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        // The report is best effort: its failure changes nothing.
    }
}

}  // namespace velmora
