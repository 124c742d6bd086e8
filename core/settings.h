#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "common/error.h"
#include "platform/environment.h"

namespace velmora {

// The settings file holds something that is not one JSON object.
class SettingsCorrupted : public Error {
public:
    using Error::Error;
};

// The truth of an option's value: false, null, zero, "" , [] and {} are off; everything else,
// the texts "0" and "false" included, is on.
bool is_on(const nlohmann::ordered_json& value);

// The user's options, kept in "settings.json" in the working folder.
class Settings {
public:
    explicit Settings(platform::Environment& environment,
                      std::filesystem::path settings_file = "settings.json");

    // Reads the file, or writes it with the defaults when there is none. Throws SettingsCorrupted
    // when the content is not one JSON object; other failures (unreadable, unwritable) throw
    // velmora::Error.
    void load();
    // Writes the options to the file, replacing it.
    void save() const;

    // Whether an option is on. A key the file lacks counts as its default value, so a file the
    // user trimmed does not end the program later.
    bool option_on(const std::string& key) const;

    const nlohmann::ordered_json& options() const { return options_; }
    static nlohmann::ordered_json defaults();
    // The file's text for the given options: TAB-indented, CR LF, ASCII only, no final line end.
    static std::string render(const nlohmann::ordered_json& options);

private:
    platform::Environment& environment_;
    std::filesystem::path settings_file_;
    nlohmann::ordered_json options_ = nlohmann::ordered_json::object();
};

}  // namespace velmora
