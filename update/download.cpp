#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "common/error.h"
#include "common/exit_request.h"
#include "common/threads.h"
#include "common/utf8.h"
#include "common/zip_check.h"
#include "core/run_counter.h"
#include "update/updater.h"

namespace velmora {
namespace {

double wall_clock_seconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The Content-Length text as the integer it reads as, or nothing.
std::optional<std::int64_t> parse_length(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto canonical = parse_decimal(*text);
    if (!canonical || canonical->size() > 19) return std::nullopt;
    try {
        const long long value = std::stoll(*canonical);
        if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
        return value;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

// The program has no console: this report is for whoever runs it with one.
void report_to_standard_error(const std::exception_ptr& error) {
    const std::string report = "The update download failed:\n" + error_trace(error) + "\n";
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
}

// Steps of the download that follow the reply: the archive file, the progress and the events.
// Only a complete archive stays: a download that fails once the file was opened removes it.
class ArchiveWriter final : public http::BodySink {
public:
    explicit ArchiveWriter(Updater& updater) : updater_(updater) {}
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;
    ~ArchiveWriter() override {
        if (!opened_ || complete_) return;
        file_.close();
        std::error_code ignored;
        std::filesystem::remove(path_from_utf8(updater_.dest_path()), ignored);
    }

    bool reply(long status, const std::optional<std::string>& content_length) override {
        if (status != 200) {
            updater_.finished = true;
            updater_.set_update_status(UpdateFlags::HTTP_404_ERROR);
            return false;
        }
        updater_.set_update_status(UpdateFlags::POST_INIT_REQUEST);
        const std::string path = updater_.dest_path();
        // Unbuffered: the pieces are joined here, so each write of the system is a whole batch.
        file_.rdbuf()->pubsetbuf(nullptr, 0);
        file_.open(path_from_utf8(path), std::ios::binary | std::ios::trunc);
        if (!file_.is_open()) throw Error("cannot open the update archive " + path + " for writing");
        opened_ = true;
        pending_.reserve(batch_size);
        updater_.set_update_status(UpdateFlags::POST_OPEN_FILE);
        expected_size(content_length);
        updater_.downloaded_size = 0;
        updater_.set_update_status(UpdateFlags::DOWNLOADING);
        updater_.download_time = wall_clock_seconds();
        return true;
    }

    void piece(std::string_view bytes) override {
        // A declared length bounds what is written, whatever the framing says.
        const auto declared = declared_size_;
        if (declared && static_cast<std::int64_t>(bytes.size()) > *declared - updater_.downloaded_size)
            throw Error("the update archive is longer than its Content-Length of " +
                        std::to_string(*declared) + " bytes");
        const std::int64_t downloaded = updater_.downloaded_size += static_cast<std::int64_t>(bytes.size());
        updater_.call_event(UpdateFlags::DOWNLOADED_SIZE_UPDATE);
        const double elapsed = wall_clock_seconds() - updater_.download_time.load().value_or(0.0);
        if (elapsed != 0.0) {
            updater_.transfer_speed = static_cast<double>(downloaded) / elapsed;
            updater_.call_event(UpdateFlags::TRANSFER_SPEED_UPDATE);
        }
        const auto total = updater_.total_download_size.load();
        if (total && *total != 0) {
            updater_.download_percentage =
                100.0 / static_cast<double>(*total) * static_cast<double>(downloaded);
            updater_.call_event(UpdateFlags::DOWNLOAD_PERCENTAGE_UPDATE);
        }
        pending_.append(bytes);
        if (pending_.size() >= batch_size) write_pending();
    }

    // After the last piece: the archive is closed, and only a complete one counts as a success.
    void finish() {
        // A reply that was not 200 opened nothing; one that failed once open never comes here.
        if (!opened_) return;
        updater_.set_update_status(UpdateFlags::CLEANING_UP);
        write_pending();
        file_.close();
        if (file_.fail()) throw Error("cannot finish writing the update archive " + updater_.dest_path());
        if (declared_size_ && updater_.downloaded_size != *declared_size_)
            throw Error("the update archive has " + std::to_string(updater_.downloaded_size.load()) +
                        " of its " + std::to_string(*declared_size_) + " bytes");
        // The installer needs an archive; a page or a cut file stops here, before the hand-over.
        check_zip_archive(path_from_utf8(updater_.dest_path()));
        complete_ = true;
        updater_.finished = true;
        updater_.set_update_status(UpdateFlags::SUCCESSFUL);
    }

private:
    // Pieces of at most 8192 bytes, joined into writes of this size.
    static constexpr std::size_t batch_size = std::size_t{1} << 16;

    void write_pending() {
        if (pending_.empty()) return;
        file_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
        pending_.clear();
        if (!file_) throw Error("cannot write the update archive " + updater_.dest_path());
    }

    // A size that cannot be read, or a handler that fails, leaves the size unknown. A size read
    // bounds the body even then; a negative one bounds nothing.
    void expected_size(const std::optional<std::string>& content_length) {
        const auto size = parse_length(content_length);
        if (size && *size >= 0) declared_size_ = size;
        try {
            if (!size) throw Error("the reply has no readable Content-Length");
            updater_.total_download_size = size;
            updater_.call_event(UpdateFlags::TOTAL_DOWNLOAD_SIZE_UPDATE);
        } catch (const ExitRequest&) {
            throw;
        } catch (...) {
            updater_.total_download_size = std::nullopt;
        }
    }

    Updater& updater_;
    std::string pending_;
    std::ofstream file_;
    std::optional<std::int64_t> declared_size_;
    bool opened_ = false;
    bool complete_ = false;
};

}  // namespace

void Updater::download_update(const std::string& url, const std::string& name) {
    if (!name.empty()) temp_name = name;
    worker_running_ = true;
    try {
        start_background_thread("update download", [this, url] { _start_download_thread(url); });
    } catch (...) {
        worker_running_ = false;
        throw;
    }
}

void Updater::_start_download_thread(const std::string& url) {
    struct Running {
        std::atomic<bool>& flag;
        ~Running() { flag = false; }
    } running{worker_running_};

    try {
        finished = false;
        set_update_status(UpdateFlags::INIT);
        const auto folder = path_from_utf8(temp_dir);
        std::error_code ignored;
        if (!std::filesystem::exists(folder, ignored)) std::filesystem::create_directory(folder);

        const auto end_with = [this](int state) {
            finished = true;
            set_update_status(state);
        };
        try {
            ArchiveWriter writer(*this);
            http_.get(url, writer);
            writer.finish();
        } catch (const http::ConnectionError&) {
            end_with(UpdateFlags::CONNECTION_ERROR);
        } catch (const http::StatusError&) {
            end_with(UpdateFlags::HTTP_ERROR);
        } catch (const http::TimeoutError&) {
            end_with(UpdateFlags::READ_TIMEOUT);
        } catch (const ExitRequest&) {
            throw;
        } catch (...) {
            // The state stays where the error found it.
            finished = true;
            report_to_standard_error(std::current_exception());
        }
    } catch (const ExitRequest&) {
        throw;
    } catch (...) {
        report_to_standard_error(std::current_exception());
    }
}

bool Updater::download_completed(const std::function<void()>& callback) const {
    while (!finished) {
        if (callback) callback();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace velmora
