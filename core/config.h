#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// The program's configuration values, delivered beside it in "velmora.config.json". They are
// secrets or installation facts and are never logged.
struct Config {
    std::string service_url;  // the maker's web service, e.g. "https://example.invalid"
    std::string api_key;      // service credential, 43 URL-safe characters
    std::string product_key;  // service credential, 43 URL-safe characters
    std::string asset_key;    // Fernet key of data.dat, 44 URL-safe base64 characters
    std::string mutex_name;   // single-instance mutex, 43 URL-safe characters
    std::string ca_file;      // CA certificates for the web service, relative to the working folder
};

inline constexpr const char* config_file_name = "velmora.config.json";

// Reads and checks the configuration; throws velmora::Error naming the file and the bad key.
Config load_config(const std::filesystem::path& file);

}  // namespace velmora
