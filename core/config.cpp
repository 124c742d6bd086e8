#include "core/config.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "common/error.h"

namespace velmora {
namespace {

bool url_safe(const std::string& text) {
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '=') return false;
    return true;
}

std::string read_key(const nlohmann::json& doc, const std::filesystem::path& file, const char* key,
                     std::size_t exact_length) {
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_string())
        throw Error(file.string() + ": the key \"" + key + "\" is missing or not a text");
    std::string value = it->get<std::string>();
    if (exact_length != 0 && (value.size() != exact_length || !url_safe(value)))
        throw Error(file.string() + ": the value of \"" + key + "\" must be " + std::to_string(exact_length) +
                    " URL-safe characters");
    return value;
}

}  // namespace

Config load_config(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Error("cannot read the configuration file " + file.string());
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        throw Error("the configuration file " + file.string() + " is not a JSON object");
    Config config;
    config.service_url = read_key(doc, file, "service_url", 0);
    config.api_key = read_key(doc, file, "api_key", 43);
    config.product_key = read_key(doc, file, "product_key", 43);
    config.asset_key = read_key(doc, file, "asset_key", 44);
    config.mutex_name = read_key(doc, file, "mutex_name", 43);
    config.ca_file = read_key(doc, file, "ca_file", 0);
    return config;
}

}  // namespace velmora
