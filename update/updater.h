#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/environment.h"
#include "platform/shell.h"
#include "update/http_client.h"
#include "update/update_flags.h"

namespace velmora {

class Updater;

// A handler registered with the updater for one code.
struct Event {
    // Called with the updater first, then the stored extra arguments in their order.
    using Function = std::function<void(Updater&, const std::vector<std::any>&)>;

    Event(Function function, std::vector<std::any> args) : function(std::move(function)), args(std::move(args)) {}

    Function function;
    std::vector<std::any> args;
};

// A number that may be absent, read and written whole from several threads: one atomic holds it,
// and a value no reading produces stands for "absent" (NaN, or the lowest integer).
template <class T>
class OptionalAtomic {
public:
    std::optional<T> load() const {
        const T value = value_.load();
        if (is_absent(value)) return std::nullopt;
        return value;
    }
    void store(std::optional<T> value) { value_.store(value ? *value : absent()); }
    OptionalAtomic& operator=(std::optional<T> value) {
        store(value);
        return *this;
    }

private:
    static T absent() {
        if constexpr (std::is_floating_point_v<T>)
            return std::numeric_limits<T>::quiet_NaN();
        else
            return std::numeric_limits<T>::min();
    }
    static bool is_absent(T value) {
        if constexpr (std::is_floating_point_v<T>)
            return std::isnan(value);
        else
            return value == std::numeric_limits<T>::min();
    }

    std::atomic<T> value_{absent()};
};

// What the product information check offers.
struct ProductUpdate {
    nlohmann::json version;
    std::chrono::year_month_day last_updated;
    nlohmann::json url;
};

// The update client: one for the whole run. It downloads the update archive on a thread of its
// own, reporting only through its state, `finished`, the progress fields and its events, and hands
// over to the update installer.
class Updater {
public:
    // `base_url` is the service's API address, ending in "/api/". The update folder is the
    // environment's temporary folder followed by "/temp-TW".
    Updater(std::string version, std::string base_url, http::HttpClient& http, platform::Environment& environment,
            platform::CommandInterpreter& shell);
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    const std::string version;
    const std::string base_url;
    // The archive's name in the update folder; a random UUID until download_update names it.
    std::string temp_name;
    // The update folder, UTF-8, with the forward slash as written.
    const std::string temp_dir;
    std::atomic<bool> finished{false};
    OptionalAtomic<double> download_percentage;
    std::atomic<std::int64_t> downloaded_size{0};
    OptionalAtomic<std::int64_t> total_download_size;
    std::atomic<double> transfer_speed{0.0};
    // Start of the transfer, wall-clock seconds since the epoch.
    OptionalAtomic<double> download_time;
    // The product key the product information check sends; nothing in the program assigns it.
    std::optional<std::string> key;

    // temp_dir, "/", temp_name.
    std::string dest_path() const;

    int update_status() const { return _update_status.load(); }
    // Stores the state, then calls the handler registered for it, on this thread.
    void set_update_status(int code);

    // Registers the handler for the code, replacing an earlier one; calls nothing.
    template <class... Args>
    void set_event(int flag, Event::Function function, Args&&... args) {
        std::vector<std::any> stored;
        (stored.emplace_back(std::forward<Args>(args)), ...);
        _events.insert_or_assign(flag, Event(std::move(function), std::move(stored)));
    }
    void call_event(int flag);
    void call_current_event();

    // Names the archive (an empty name keeps the earlier one) and starts the download on a
    // background thread; returns at once.
    void download_update(const std::string& url, const std::string& temp_name = "");
    // The download worker.
    void _start_download_thread(const std::string& url);
    // Waits until `finished`, calling the callback before every 5 ms wait; gives true.
    bool download_completed(const std::function<void()>& callback = {}) const;
    // Whether a download worker is still at work. Once it is false the state and `finished` are
    // final, also after an error that leaves the state where it was.
    bool download_running() const { return worker_running_.load(); }

    // Starts the update installer from the working folder through the command interpreter with
    // this process's id, the update folder, the installation folder (by default the working
    // folder, quoted) and the auto-start answer; then, when asked, ends the calling thread.
    void finalize_update(const std::optional<std::string>& install_dir = std::nullopt,
                         const std::string& should_auto_start = "y", bool exit_on_install = true);

    // Asks the service for the product's information; the offered update, or nothing. Every
    // failure is thrown.
    std::optional<ProductUpdate> check_for_update(std::chrono::milliseconds connect_timeout = std::chrono::seconds(5),
                                                  std::chrono::milliseconds read_timeout = std::chrono::seconds(5));

private:
    http::HttpClient& http_;
    platform::Environment& environment_;
    platform::CommandInterpreter& shell_;

    std::atomic<int> _update_status{UpdateFlags::PREINIT};
    std::map<int, Event> _events;
    std::atomic<bool> worker_running_{false};
};

// A random (version 4) UUID as 36 characters: lower-case hex digits in groups of 8-4-4-4-12.
std::string random_uuid4();

// A folder between double quotes, with its trailing backslashes doubled, so that the usual rules
// for splitting a Windows command line give the folder back as it was (also for "C:\").
std::string quote_folder(const std::string& folder);

// The command line that starts the update installer: start "" "<working folder>\ostrel.exe"
// followed by the arguments.
std::string handover_command_line(const std::string& working_folder, const std::string& arguments);

// A calendar date in ISO 8601 form (extended or basic, or a week date), as the service writes
// "last_updated"; throws velmora::Error for anything else, a time of day included.
std::chrono::year_month_day parse_iso_date(const std::string& text);

}  // namespace velmora
