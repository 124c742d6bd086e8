#pragma once

#include <memory>
#include <string>

#include "platform/win32/com.h"

namespace platform::win32 {

// A screen reader's automation object, made in the MTA from its ProgID, and the one method of
// it that speaks, called through IDispatch by name.
class DispatchObject {
public:
    // nullptr when the object is not registered or cannot be made, or lacks the method.
    static std::unique_ptr<DispatchObject> create(const wchar_t* prog_id, const wchar_t* method);
    DispatchObject(std::shared_ptr<MtaKeeper> mta, ComPtr<IDispatch> object, DISPID method);
    ~DispatchObject();
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    // Calls the method with the text and, when asked, a second argument FALSE; throws when the
    // call fails.
    void call(const std::string& text, bool with_false_flag);

private:
    std::shared_ptr<MtaKeeper> mta_;  // first in, last out: the object lives in the MTA
    ComPtr<IDispatch> object_;
    DISPID method_;
};

}  // namespace platform::win32
