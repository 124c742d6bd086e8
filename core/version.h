#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace velmora {

// Velmora's version text, compared with the latest version the web service announces.
inline constexpr std::string_view app_version = "1.0.3";

// The status texts of the web service's replies; only OK is ever compared.
struct ResponseStatus {
    static constexpr std::string_view UNKNOWN = "UNKNOWN";
    static constexpr std::string_view OK = "OK";
    static constexpr std::string_view NOT_AUTHORIZED = "ERR_NOT_AUTHORIZED";
    static constexpr std::string_view BAD_REQUEST = "ERR_BAD_REQUEST";
    static constexpr std::string_view INVALID_AUTH_TOKEN = "ERR_INVALID_AUTH_TOKEN";
    static constexpr std::string_view NOT_LOGGED_IN = "ERR_NOT_LOGGED_IN";
};

// Replies in the service's shape; nothing in the program reads them.
nlohmann::ordered_json bad_request_dict();
nlohmann::ordered_json invalid_action_dict();

}  // namespace velmora
