#include "update/updater.h"

#include <openssl/rand.h>

#include <array>
#include <cstdio>

#include "common/error.h"
#include "common/utf8.h"

namespace velmora {
namespace {

// The temporary folder's text without a trailing separator, then "/temp-TW".
std::string update_folder(const std::filesystem::path& temp_folder) {
    std::string text = utf8_from_path(temp_folder);
    while (!text.empty() && (text.back() == '\\' || text.back() == '/')) text.pop_back();
    return text + "/temp-TW";
}

}  // namespace

std::string update_flag_name(int code) {
    switch (code) {
        case UpdateFlags::HTTP_404_ERROR: return "HTTP_404_ERROR";
        case UpdateFlags::READ_TIMEOUT: return "READ_TIMEOUT";
        case UpdateFlags::HTTP_ERROR: return "HTTP_ERROR";
        case UpdateFlags::CONNECTION_ERROR: return "CONNECTION_ERROR";
        case UpdateFlags::UNKNOWN_ERROR: return "UNKNOWN_ERROR";
        case UpdateFlags::PREINIT: return "PREINIT";
        case UpdateFlags::INIT: return "INIT";
        case UpdateFlags::POST_INIT_REQUEST: return "POST_INIT_REQUEST";
        case UpdateFlags::POST_OPEN_FILE: return "POST_OPEN_FILE";
        case UpdateFlags::DOWNLOADING: return "DOWNLOADING";
        case UpdateFlags::CLEANING_UP: return "CLEANING_UP";
        case UpdateFlags::SUCCESSFUL: return "SUCCESSFUL";
        case UpdateFlags::TOTAL_DOWNLOAD_SIZE_UPDATE: return "TOTAL_DOWNLOAD_SIZE_UPDATE";
        case UpdateFlags::DOWNLOADED_SIZE_UPDATE: return "DOWNLOADED_SIZE_UPDATE";
        case UpdateFlags::DOWNLOAD_PERCENTAGE_UPDATE: return "DOWNLOAD_PERCENTAGE_UPDATE";
        case UpdateFlags::TRANSFER_SPEED_UPDATE: return "TRANSFER_SPEED_UPDATE";
        default: return std::to_string(code);
    }
}

std::string random_uuid4() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw Error("the system's random source gave no bytes for the archive's name");
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        text += hex;
    }
    return text;
}

Updater::Updater(std::string version, std::string base_url, http::HttpClient& http,
                 platform::Environment& environment, platform::CommandInterpreter& shell)
    : version(std::move(version)),
      base_url(std::move(base_url)),
      temp_name(random_uuid4()),
      temp_dir(update_folder(environment.temp_folder())),
      http_(http),
      environment_(environment),
      shell_(shell) {}

std::string Updater::dest_path() const { return temp_dir + "/" + temp_name; }

void Updater::set_update_status(int code) {
    _update_status.store(code);
    call_current_event();
}

void Updater::call_event(int flag) {
    const auto it = _events.find(flag);
    if (it == _events.end()) return;
    it->second.function(*this, it->second.args);
}

void Updater::call_current_event() { call_event(update_status()); }

}  // namespace velmora
