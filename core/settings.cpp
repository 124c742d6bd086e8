#include "core/settings.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "common/file_write.h"

namespace velmora {

bool is_on(const nlohmann::ordered_json& value) {
    switch (value.type()) {
        case nlohmann::ordered_json::value_t::null: return false;
        case nlohmann::ordered_json::value_t::boolean: return value.get<bool>();
        case nlohmann::ordered_json::value_t::number_integer: return value.get<std::int64_t>() != 0;
        case nlohmann::ordered_json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
        case nlohmann::ordered_json::value_t::number_float: return value.get<double>() != 0.0;
        case nlohmann::ordered_json::value_t::string: return !value.get_ref<const std::string&>().empty();
        case nlohmann::ordered_json::value_t::array:
        case nlohmann::ordered_json::value_t::object:
        case nlohmann::ordered_json::value_t::binary: return !value.empty();
        case nlohmann::ordered_json::value_t::discarded: return false;
    }
    return false;
}

Settings::Settings(platform::Environment& environment, std::filesystem::path settings_file)
    : environment_(environment), settings_file_(std::move(settings_file)) {}

nlohmann::ordered_json Settings::defaults() {
    nlohmann::ordered_json options = nlohmann::ordered_json::object();
    options["play_start_shutdown_sounds"] = 1;
    options["play_supported_module_sounds"] = 1;
    options["last_run"] = 0;
    return options;
}

std::string Settings::render(const nlohmann::ordered_json& options) {
    // Every character beyond ASCII is escaped, so no raw line end can stand inside a value and
    // turning the line ends into CR LF is safe.
    const std::string text = options.dump(1, '\t', true);
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void Settings::load() {
    std::error_code ec;
    if (std::filesystem::exists(settings_file_, ec)) {
        std::ifstream in(settings_file_, std::ios::binary);
        if (!in) throw Error("cannot open " + settings_file_.string());
        const std::string raw{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) throw Error("cannot read " + settings_file_.string());
        const std::string text = environment_.ansi_to_utf8(raw);
        // The parser takes a NUL byte for the end of its input, which would accept valid JSON
        // followed by a NUL and anything at all. No JSON text holds a raw NUL byte.
        if (text.find('\0') != std::string::npos)
            throw SettingsCorrupted(settings_file_.string() + " is not valid JSON: it holds a NUL byte");
        nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(text, nullptr, false);
        if (parsed.is_discarded()) throw SettingsCorrupted(settings_file_.string() + " is not valid JSON");
        if (!parsed.is_object())
            throw SettingsCorrupted(settings_file_.string() + " does not hold a JSON object");
        options_ = std::move(parsed);
        return;
    }
    options_ = defaults();
    save();
}

void Settings::save() const {
    // Written whole: a start killed while writing must not leave an empty or partial file behind,
    // which every later start would report as corrupted.
    write_file_whole(settings_file_, render(options_));
}

bool Settings::option_on(const std::string& key) const {
    if (auto it = options_.find(key); it != options_.end()) return is_on(*it);
    const auto fallback = defaults();
    if (auto it = fallback.find(key); it != fallback.end()) return is_on(*it);
    throw Error("unknown option " + key);
}

}  // namespace velmora
