#include "installer/ostrel.h"

#include <algorithm>
#include <cstdio>

#include "common/error.h"
#include "common/file_write.h"
#include "common/log.h"
#include "common/utf8.h"
#include "installer/arguments.h"
#include "installer/batch_script.h"
#include "installer/extraction_folder.h"
#include "installer/member_path.h"
#include "installer/zip_archive.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr int tries_per_member = 3;
// A hostile archive can fail thousands of members; past this many boxes the log holds the rest.
constexpr std::size_t error_boxes_shown = 10;

class Installer {
public:
    Installer(const Facilities& system, fs::path working_folder)
        : system_(system),
          working_folder_(std::move(working_folder)),
          extraction_folder_(working_folder_ / "tmp") {}

    void run(const std::vector<std::string>& argument_list) {
        if (argument_list.size() < 2) return;
        arguments_ = read_arguments(argument_list);
        process_name_ = end_velmora(arguments_.pid);
        velmora_ended_ = true;
        const auto archives = list_update_folder(arguments_.temp_path);
        empty_extraction_folder(extraction_folder_);
        extract_all(archives);
        if (!errors_.empty()) {
            report_failure();
            return;
        }
        write_script({system_.environment.process_id(), velmora::utf8_from_path(working_folder_),
                      arguments_.install_dir, arguments_.should_auto_start, process_name_});
        system_.shell.run(std::string("start /max ") + script_file_name);
    }

    // After an error that ended the run: once Velmora has been ended, the user is told and gets
    // Velmora back, since nothing of the installation has been changed yet.
    void after_error() {
        if (velmora_ended_ && !reported_) report_failure();
    }

private:
    // Ends the Velmora process and gives its executable name.
    std::string end_velmora(std::uint32_t pid) {
        const auto process = system_.processes.open(pid);
        const std::string process_name = process->executable_name();
        // Nobody reads these lines (the program has no console); they stay for a console build.
        std::printf("%s %u\n", process_name.c_str(), static_cast<unsigned>(pid));
        while (process->is_running()) {
            process->terminate();
            system_.clock.sleep(0.5);
        }
        std::puts("Process killed");
        std::fflush(stdout);
        return process_name;
    }

    // The update folder's entries, files and folders alike, in the file system's order, without
    // names that begin with a full stop: each as its path and as the text the log shows.
    std::vector<std::pair<fs::path, std::string>> list_update_folder(const std::string& temp_path) {
        std::vector<std::pair<fs::path, std::string>> entries;
        const fs::path folder = velmora::path_from_utf8(temp_path);
        if (!fs::exists(folder)) return entries;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = velmora::utf8_from_path(entry.path().filename());
            if (name.empty() || name.front() == '.') continue;
            entries.emplace_back(entry.path(),
                                 temp_path + static_cast<char>(fs::path::preferred_separator) + name);
        }
        return entries;
    }

    void extract_all(const std::vector<std::pair<fs::path, std::string>>& archives) {
        try {
            for (const auto& [path, text] : archives) extract_archive(path, text);
        } catch (const NoSpaceLeft&) {
            // Nothing of "tmp" will be installed now, and what it holds would keep the disk full
            // for the Velmora started again.
            try {
                empty_extraction_folder(extraction_folder_);
            } catch (...) {
                const auto error = std::current_exception();
                velmora::log::error(
                    "Error while emptying the extraction folder: " + velmora::error_text(error), error);
            }
            throw;
        }
    }

    void extract_archive(const fs::path& path, const std::string& text) {
        velmora::log::info("Processing " + text);
        {
            const ZipArchive archive(path);
            const std::size_t members = archive.member_count();
            // A member list that cannot be read fails the archive, before anything is extracted.
            for (std::size_t member = 0; member < members; ++member) archive.member_name(member);
            if (!fs::exists(extraction_folder_)) fs::create_directory(extraction_folder_);
            for (std::size_t member = 0; member < members; ++member) extract_member(archive, member);
        }
        // Deleted also when some of its members failed.
        fs::remove(path);
    }

    void extract_member(const ZipArchive& archive, std::size_t member) {
        int tries = 0;
        while (tries < tries_per_member) {
            try {
                archive.extract(member, extraction_folder_);
                return;
            } catch (const NoSpaceLeft&) {
                throw;  // ends the extraction: every later write would fail the same way
            } catch (const MemberRefused&) {
                // Another try would be refused the same way: one failure, no waits.
                record_failed_try(std::current_exception());
                return;
            } catch (...) {
                ++tries;
                record_failed_try(std::current_exception());
                system_.clock.sleep(0.5);
                system_.clock.sleep(0.5);
            }
        }
    }

    void record_failed_try(const std::exception_ptr& error) {
        errors_.push_back(velmora::error_text(error));
        velmora::log::error("Error while attempting to extract file: " + velmora::error_text(error), error);
    }

    // The failed tries in boxes, at most ten of them, then a last box that says the update could
    // not be installed (and how many failures the log holds beyond the boxes); then Velmora is
    // started again when the answer was "y".
    void report_failure() {
        reported_ = true;
        const std::size_t shown = std::min(errors_.size(), error_boxes_shown);
        for (std::size_t i = 0; i < shown; ++i)
            system_.dialogs.message_box(errors_[i], "Error extracting",
                                        platform::mb::ok | platform::mb::icon_asterisk);
        system_.dialogs.message_box(failure_text(errors_.size() - shown), "Update failed",
                                    platform::mb::ok | platform::mb::icon_error);
        if (arguments_.should_auto_start != "y") return;
        try {
            start_velmora_again();
        } catch (...) {
            const auto error = std::current_exception();
            velmora::log::error("Error while starting Velmora again: " + velmora::error_text(error), error);
        }
    }

    static std::string failure_text(std::size_t not_shown) {
        std::string text = "The update could not be installed. ";
        if (not_shown > 0)
            text += "The '" + std::string(log_file_name()) + "' file holds " + std::to_string(not_shown) +
                    (not_shown == 1 ? " more error" : " more errors") + " than were shown. ";
        return text + "Read the '" + log_file_name() + "' file for more information";
    }

    // As the script would have: by the ended process's executable name, from the working folder.
    void start_velmora_again() {
        const std::string command = start_again_command(process_name_);
        velmora::log::info("Starting " + process_name_ + " again");
        system_.shell.run(command);
    }

    // In the OEM code page, in which the interpreter reads a batch file: written in any other, a
    // folder such as "café" would be read as another name. A name that code page cannot hold is
    // refused rather than written as a look-alike.
    void write_script(const ScriptValues& values) {
        const std::string text = batch_script(values);
        std::string bytes;
        try {
            bytes = system_.environment.utf8_to_oem(text);
        } catch (const std::exception& e) {
            throw velmora::Error(
                std::string("refused to write the batch script: it names a folder or program "
                            "that the command interpreter cannot read: ") +
                e.what());
        }
        // Written whole: an interrupted run never leaves half a script for the interpreter.
        velmora::write_file_whole(working_folder_ / script_file_name, bytes);
    }

    const Facilities& system_;
    fs::path working_folder_;
    fs::path extraction_folder_;
    Arguments arguments_;
    std::string process_name_;
    bool velmora_ended_ = false;
    bool reported_ = false;
    std::vector<std::string> errors_;
};

}  // namespace

const char* log_file_name() { return "Ostrel.log"; }

int run_installer(const Facilities& system, const std::vector<std::string>& argument_list,
                  const std::filesystem::path& working_folder) {
    velmora::log::open(working_folder / log_file_name());
    velmora::log::info(argument_list_record(argument_list));
    Installer installer(system, working_folder);
    try {
        installer.run(argument_list);
    } catch (...) {
        const auto error = std::current_exception();
        velmora::log::error("Error while running the program: " + velmora::error_text(error), error);
        try {
            installer.after_error();
        } catch (...) {
            const auto failure = std::current_exception();
            velmora::log::error("Error while reporting the failed update: " + velmora::error_text(failure),
                                failure);
        }
    }
    return 0;
}

long long process_exists(platform::Processes& processes, const std::string& process_name) {
    try {
        const std::string wanted = velmora::utf8_lower(process_name);
        for (const auto& process : processes.running_processes())
            if (velmora::utf8_lower(process.executable_name).find(wanted) != std::string::npos)
                return process.id;
        return -1;
    } catch (...) {
        const auto error = std::current_exception();
        velmora::log::error("Error checking process: " + velmora::error_text(error), error);
        return -1;
    }
}

}  // namespace ostrel
