#pragma once

#include <string>

namespace velmora {

// The updater's codes: states (-5 to 6), stored as the updater's current state, and progress
// events (1001 to 1004), only ever fired.
struct UpdateFlags {
    static constexpr int HTTP_404_ERROR = -5;  // the reply's status was not 200 (any such status)
    static constexpr int READ_TIMEOUT = -4;
    static constexpr int HTTP_ERROR = -3;
    static constexpr int CONNECTION_ERROR = -2;
    static constexpr int UNKNOWN_ERROR = -1;  // nothing sets it
    static constexpr int PREINIT = 0;
    static constexpr int INIT = 1;
    static constexpr int POST_INIT_REQUEST = 2;
    static constexpr int POST_OPEN_FILE = 3;
    static constexpr int DOWNLOADING = 4;
    static constexpr int CLEANING_UP = 5;
    static constexpr int SUCCESSFUL = 6;

    static constexpr int TOTAL_DOWNLOAD_SIZE_UPDATE = 1001;
    static constexpr int DOWNLOADED_SIZE_UPDATE = 1002;
    static constexpr int DOWNLOAD_PERCENTAGE_UPDATE = 1003;
    static constexpr int TRANSFER_SPEED_UPDATE = 1004;
};

// The member's name for a code ("HTTP_404_ERROR"), or the number as text for any other code.
std::string update_flag_name(int code);

}  // namespace velmora
