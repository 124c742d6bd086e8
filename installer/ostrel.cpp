#include "installer/ostrel.h"

#include <cstdio>

#include "common/error.h"
#include "common/file_write.h"
#include "common/log.h"
#include "common/utf8.h"
#include "installer/arguments.h"
#include "installer/batch_script.h"
#include "installer/extraction_folder.h"
#include "installer/zip_archive.h"

namespace ostrel {
namespace {

namespace fs = std::filesystem;

constexpr int tries_per_member = 3;

std::string text_of(const fs::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path path_of(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

class Installer {
public:
    Installer(const Facilities& system, fs::path working_folder)
        : system_(system),
          working_folder_(std::move(working_folder)),
          extraction_folder_(working_folder_ / "tmp") {}

    void run(const std::vector<std::string>& argument_list) {
        if (argument_list.size() < 2) return;
        const Arguments arguments = read_arguments(argument_list);
        const std::string process_name = end_velmora(arguments.pid);
        const auto archives = list_update_folder(arguments.temp_path);
        empty_extraction_folder(extraction_folder_);
        for (const auto& [path, text] : archives) extract_archive(path, text);
        if (!errors_.empty()) {
            for (const auto& error : errors_)
                system_.dialogs.message_box(error, "Error extracting",
                                            platform::mb::ok | platform::mb::icon_asterisk);
            return;
        }
        write_script({system_.environment.process_id(), text_of(working_folder_), arguments.install_dir,
                      arguments.should_auto_start, process_name});
        system_.shell.run(std::string("start /max ") + script_file_name);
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
        const fs::path folder = path_of(temp_path);
        if (!fs::exists(folder)) return entries;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = text_of(entry.path().filename());
            if (name.empty() || name.front() == '.') continue;
            entries.emplace_back(entry.path(),
                                 temp_path + static_cast<char>(fs::path::preferred_separator) + name);
        }
        return entries;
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
            } catch (...) {
                const auto error = std::current_exception();
                ++tries;
                errors_.push_back(velmora::error_text(error));
                velmora::log::error("Error while attempting to extract file: " + velmora::error_text(error),
                                    error);
                system_.clock.sleep(0.5);
                system_.clock.sleep(0.5);
            }
        }
    }

    void write_script(const ScriptValues& values) {
        const std::string bytes = system_.environment.utf8_to_ansi(batch_script(values));
        // Written whole: an interrupted run never leaves half a script for the interpreter.
        velmora::write_file_whole(working_folder_ / script_file_name, bytes);
    }

    const Facilities& system_;
    fs::path working_folder_;
    fs::path extraction_folder_;
    std::vector<std::string> errors_;
};

}  // namespace

const char* log_file_name() { return "Ostrel.log"; }

int run_installer(const Facilities& system, const std::vector<std::string>& argument_list,
                  const std::filesystem::path& working_folder) {
    velmora::log::open(working_folder / log_file_name());
    velmora::log::info(argument_list_record(argument_list));
    try {
        Installer(system, working_folder).run(argument_list);
    } catch (...) {
        const auto error = std::current_exception();
        velmora::log::error("Error while running the program: " + velmora::error_text(error), error);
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
