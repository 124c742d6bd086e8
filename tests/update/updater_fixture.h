#pragma once

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/sim/sim_desktop.h"
#include "tests/support/https_server.h"
#include "tests/support/temp_dir.h"
#include "update/updater.h"

namespace velmora::testing {

// The simulated environment with a temporary folder of the test's own, so that tests running at
// the same time never share an update folder.
class OwnTempFolder final : public platform::Environment {
public:
    OwnTempFolder(platform::Environment& inner, std::filesystem::path temp) : inner_(inner), temp_(std::move(temp)) {}
    std::optional<std::string> get_variable(const std::string& name) override { return inner_.get_variable(name); }
    std::string ansi_to_utf8(std::string_view text) override { return inner_.ansi_to_utf8(text); }
    std::string utf8_to_oem(std::string_view text) override { return inner_.utf8_to_oem(text); }
    std::uint32_t process_id() override { return inner_.process_id(); }
    std::filesystem::path temp_folder() override { return temp_; }

private:
    platform::Environment& inner_;
    std::filesystem::path temp_;
};

// An updater whose service is a real HTTPS server of the test's own, at "/api/".
struct ServedUpdater {
    HttpsServer server;
    platform::sim::SimDesktop sim;
    TempDir temp;
    OwnTempFolder environment{sim, temp.path()};
    std::unique_ptr<http::HttpClient> http = http::make_http_client(server.ca_file());
    Updater updater{"1.0.3", server.url("/api/"), *http, environment, sim};
};

// Every state the updater passed through, with `finished` as the state's handler saw it, and
// every progress event with the field it reports.
class UpdaterRecorder {
public:
    struct State {
        int code;
        bool finished;
        friend bool operator==(const State&, const State&) = default;
    };

    void attach(Updater& updater) {
        for (int code = UpdateFlags::HTTP_404_ERROR; code <= UpdateFlags::SUCCESSFUL; ++code)
            updater.set_event(code, [this, code](Updater& u, const std::vector<std::any>&) {
                std::lock_guard lock(mutex_);
                states_.push_back({code, u.finished.load()});
            });
        updater.set_event(UpdateFlags::DOWNLOADED_SIZE_UPDATE, [this](Updater& u, const std::vector<std::any>&) {
            std::lock_guard lock(mutex_);
            sizes_.push_back(u.downloaded_size.load());
        });
        updater.set_event(UpdateFlags::TOTAL_DOWNLOAD_SIZE_UPDATE, [this](Updater& u, const std::vector<std::any>&) {
            std::lock_guard lock(mutex_);
            totals_.push_back(u.total_download_size.load());
        });
        updater.set_event(UpdateFlags::DOWNLOAD_PERCENTAGE_UPDATE, [this](Updater& u, const std::vector<std::any>&) {
            std::lock_guard lock(mutex_);
            percentages_.push_back(*u.download_percentage.load());
        });
    }

    std::vector<State> states() const {
        std::lock_guard lock(mutex_);
        return states_;
    }
    std::vector<std::int64_t> sizes() const {
        std::lock_guard lock(mutex_);
        return sizes_;
    }
    std::vector<std::optional<std::int64_t>> totals() const {
        std::lock_guard lock(mutex_);
        return totals_;
    }
    std::vector<double> percentages() const {
        std::lock_guard lock(mutex_);
        return percentages_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        states_.clear();
        sizes_.clear();
        totals_.clear();
        percentages_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<State> states_;
    std::vector<std::int64_t> sizes_;
    std::vector<std::optional<std::int64_t>> totals_;
    std::vector<double> percentages_;
};

// Waits (bounded) until the updater's download worker has ended.
inline bool wait_for_download_end(const Updater& updater, std::chrono::seconds limit = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (updater.download_running()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace velmora::testing
