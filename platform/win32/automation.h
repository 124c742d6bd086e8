#pragma once

#include <memory>
#include <mutex>

#include "platform/automation.h"

namespace platform::win32 {

// UI Automation through its COM client (CUIAutomation), used inside the multithreaded
// apartment. The client is made at the first attach, so a system without UI Automation (Wine)
// fails the attach and nothing before it.
class Win32Automation final : public Automation {
public:
    std::uint32_t window_process(WindowHandle window) override;
    std::vector<ElementPtr> top_level_elements() override;

    struct Client;

private:
    std::shared_ptr<Client> client();

    std::mutex mutex_;
    std::shared_ptr<Client> client_;
};

}  // namespace platform::win32
