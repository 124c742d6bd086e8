#include "platform/win32/dispatch_object.h"

#include <stdexcept>

#include "platform/win32/error.h"
#include "platform/win32/text.h"

namespace platform::win32 {
namespace {

// IID_NULL, which IDispatch wants in its reserved place; the SDK's copy needs libuuid.
constexpr IID no_interface{};

}  // namespace

std::unique_ptr<DispatchObject> DispatchObject::create(const wchar_t* prog_id, const wchar_t* method) {
    auto mta = hold_mta();
    return in_mta([&]() -> std::unique_ptr<DispatchObject> {
        CLSID class_id;
        if (FAILED(::CLSIDFromProgID(prog_id, &class_id))) return nullptr;
        ComPtr<IDispatch> object;
        if (FAILED(::CoCreateInstance(class_id, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER,
                                      __uuidof(IDispatch), object.put())))
            return nullptr;
        DISPID id = DISPID_UNKNOWN;
        auto* name = const_cast<LPOLESTR>(method);
        if (FAILED(object->GetIDsOfNames(no_interface, &name, 1, LOCALE_USER_DEFAULT, &id))) return nullptr;
        return std::make_unique<DispatchObject>(mta, std::move(object), id);
    });
}

DispatchObject::DispatchObject(std::shared_ptr<MtaKeeper> mta, ComPtr<IDispatch> object, DISPID method)
    : mta_(std::move(mta)), object_(std::move(object)), method_(method) {}

DispatchObject::~DispatchObject() {
    // The reference belongs to the MTA; released from outside it, it would be left alone.
    try {
        in_mta([this] { object_.reset(); });
    } catch (...) {
    }
}

void DispatchObject::call(const std::string& text, bool with_false_flag) {
    const Bstr argument(utf8_to_wide(text));
    in_mta([&] {
        // IDispatch takes the arguments last first.
        VARIANT arguments[2];
        ::VariantInit(&arguments[0]);
        ::VariantInit(&arguments[1]);
        VARIANT* text_argument = &arguments[0];
        if (with_false_flag) {
            arguments[0].vt = VT_BOOL;
            arguments[0].boolVal = VARIANT_FALSE;
            text_argument = &arguments[1];
        }
        text_argument->vt = VT_BSTR;
        text_argument->bstrVal = argument.get();  // still owned by `argument`
        DISPPARAMS parameters{arguments, nullptr, with_false_flag ? 2u : 1u, 0};
        VARIANT result;
        ::VariantInit(&result);
        const HRESULT outcome = object_->Invoke(method_, no_interface, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                                &parameters, &result, nullptr, nullptr);
        ::VariantClear(&result);
        if (FAILED(outcome))
            throw std::runtime_error("the screen reader refused the text: " +
                                     error_text(static_cast<unsigned long>(outcome)));
    });
}

}  // namespace platform::win32
