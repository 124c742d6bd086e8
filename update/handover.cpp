#include "common/exit_request.h"
#include "common/utf8.h"
#include "update/updater.h"

namespace velmora {

std::string quote_folder(const std::string& folder) {
    // Backslashes right before the closing quote would escape it; doubled, they stand for
    // themselves.
    std::size_t trailing = 0;
    while (trailing < folder.size() && folder[folder.size() - 1 - trailing] == '\\') ++trailing;
    return "\"" + folder + std::string(trailing, '\\') + "\"";
}

std::string handover_command_line(const std::string& working_folder, const std::string& arguments) {
    return "start \"\" \"" + working_folder + "\\ostrel.exe\" " + arguments;
}

void Updater::finalize_update(const std::optional<std::string>& install_dir, const std::string& should_auto_start,
                              bool exit_on_install) {
    const std::string working_folder = quote_folder(utf8_from_path(std::filesystem::current_path()));
    const std::string installation =
        install_dir && !install_dir->empty() ? *install_dir : working_folder;
    const std::string pid = std::to_string(environment_.process_id());
    const std::string arguments = pid + " " + quote_folder(temp_dir) + " " + installation + " " + should_auto_start;
    shell_.run(handover_command_line(utf8_from_path(std::filesystem::current_path()), arguments));
    if (exit_on_install) request_exit(0);
}

}  // namespace velmora
