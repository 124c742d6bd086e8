#include "core/version.h"

#include <string>

namespace velmora {

nlohmann::ordered_json bad_request_dict() {
    nlohmann::ordered_json reply;
    reply["status"] = std::string(ResponseStatus::BAD_REQUEST);
    reply["description"] = "Bad request";
    return reply;
}

nlohmann::ordered_json invalid_action_dict() {
    nlohmann::ordered_json reply = bad_request_dict();
    reply["errors"] = nlohmann::ordered_json::array({"Invalid action"});
    return reply;
}

}  // namespace velmora
