#include "platform/win32/automation.h"

#include <cstdio>

#include "platform/win32/com.h"
#include "platform/win32/error.h"
#include "platform/win32/text.h"
#include "platform/win32/uia.h"
#include "platform/win32/win.h"
#include "platform/win32/window_handle.h"

namespace platform::win32 {

struct Win32Automation::Client {
    std::shared_ptr<MtaKeeper> mta;  // first in, last out: the client lives in the MTA
    ComPtr<uia::Automation> automation;
    ComPtr<uia::Condition> true_condition;

    ~Client() {
        try {
            in_mta([this] {
                true_condition.reset();
                automation.reset();
            });
        } catch (...) {
        }
    }
};

namespace {

// "0x80040154 (Class not registered)", or the code alone where the system has no text for it.
std::string hresult_text(HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    const std::string text = error_text(static_cast<unsigned long>(result));  // "error N (text)"
    const auto message = text.find(" (");
    return code + (message == std::string::npos ? std::string() : text.substr(message));
}

void check(HRESULT result, const char* what) {
    if (FAILED(result)) throw AutomationError(std::string(what) + " failed: " + hresult_text(result));
}

// Takes over a BSTR the callee allocated.
std::string take_text(BSTR text) {
    if (text == nullptr) return {};
    std::string utf8 = wide_to_utf8(std::wstring_view(text, ::SysStringLen(text)));
    ::SysFreeString(text);
    return utf8;
}

using Client = Win32Automation::Client;

std::vector<ElementPtr> elements_of(const std::shared_ptr<Client>& client, ComPtr<uia::ElementArray>& found);

class Win32Element final : public AutomationElement {
public:
    Win32Element(std::shared_ptr<Client> client, ComPtr<uia::Element> element)
        : client_(std::move(client)), element_(std::move(element)) {}

    ~Win32Element() override {
        try {
            in_mta([this] { element_.reset(); });
        } catch (...) {
        }
    }

    ControlType control_type() override {
        return in_mta([this] {
            int type = 0;
            check(element_->get_CurrentControlType(&type), "reading the control type");
            return static_cast<ControlType>(type);
        });
    }

    std::string class_name() override {
        return in_mta([this] {
            BSTR name = nullptr;
            check(element_->get_CurrentClassName(&name), "reading the class name");
            return take_text(name);
        });
    }

    std::string name() override {
        return in_mta([this] {
            BSTR name = nullptr;
            check(element_->get_CurrentName(&name), "reading the name");
            return take_text(name);
        });
    }

    std::uint32_t process_id() override {
        return in_mta([this] {
            int pid = 0;
            check(element_->get_CurrentProcessId(&pid), "reading the process id");
            return static_cast<std::uint32_t>(pid);
        });
    }

    std::string document_text() override {
        return in_mta([this] {
            auto text = pattern<uia::TextPattern>(uia::text_pattern_id, uia::iid_text_pattern, "Text");
            ComPtr<uia::TextRange> range;
            check(text->get_DocumentRange(reinterpret_cast<uia::TextRange**>(range.put())),
                  "reading the document");
            if (!range) throw AutomationError("the element has no document range");
            BSTR whole = nullptr;
            check(range->GetText(-1, &whole), "reading the document's text");
            return take_text(whole);
        });
    }

    std::vector<ElementPtr> descendants() override {
        return in_mta([this] {
            ComPtr<uia::ElementArray> found;
            check(element_->FindAll(uia::tree_scope_descendants, client_->true_condition.get(),
                                    reinterpret_cast<uia::ElementArray**>(found.put())),
                  "listing the descendants");
            return elements_of(client_, found);
        });
    }

    void set_focus() override {
        in_mta([this] { check(element_->SetFocus(), "setting the focus"); });
    }

    void invoke_or_select() override {
        in_mta([this] {
            ComPtr<uia::InvokePattern> invoke;
            check(
                element_->GetCurrentPatternAs(uia::invoke_pattern_id, uia::iid_invoke_pattern, invoke.put()),
                "asking for the Invoke pattern");
            if (invoke) return check(invoke->Invoke(), "Invoke");
            ComPtr<uia::SelectionItemPattern> item;
            check(element_->GetCurrentPatternAs(uia::selection_item_pattern_id,
                                                uia::iid_selection_item_pattern, item.put()),
                  "asking for the SelectionItem pattern");
            if (!item)
                throw PatternMissing("the element has neither the Invoke nor the SelectionItem pattern");
            check(item->Select(), "Select");
        });
    }

    bool is_expanded() override {
        return in_mta([this] {
            auto pattern = this->pattern<uia::ExpandCollapsePattern>(
                uia::expand_collapse_pattern_id, uia::iid_expand_collapse_pattern, "ExpandCollapse");
            int state = 0;
            check(pattern->get_CurrentExpandCollapseState(&state), "reading the expand state");
            return state == uia::expand_collapse_expanded;
        });
    }

    void expand() override {
        in_mta([this] {
            auto pattern = this->pattern<uia::ExpandCollapsePattern>(
                uia::expand_collapse_pattern_id, uia::iid_expand_collapse_pattern, "ExpandCollapse");
            check(pattern->Expand(), "Expand");
        });
    }

    RangeValue range_value() override {
        return in_mta([this] { return read_range(*range_pattern().get()); });
    }

    void set_range_value(double value) override {
        in_mta([this, value] {
            auto pattern = range_pattern();
            // Providers differ in what they make of a value out of range; it is refused here.
            const RangeValue range = read_range(*pattern.get());
            if (value < range.minimum || value > range.maximum)
                throw AutomationError("the value is outside the slider's range");
            check(pattern->SetValue(value), "setting the value");
        });
    }

private:
    template <class Pattern>
    ComPtr<Pattern> pattern(int id, const IID& iid, const char* name) {
        ComPtr<Pattern> found;
        check(element_->GetCurrentPatternAs(id, iid, found.put()), "asking for a control pattern");
        if (!found) throw PatternMissing(std::string("the element has no ") + name + " pattern");
        return found;
    }

    ComPtr<uia::RangeValuePattern> range_pattern() {
        return pattern<uia::RangeValuePattern>(uia::range_value_pattern_id, uia::iid_range_value_pattern,
                                               "RangeValue");
    }

    static RangeValue read_range(uia::RangeValuePattern& pattern) {
        RangeValue range;
        check(pattern.get_CurrentValue(&range.value), "reading the value");
        check(pattern.get_CurrentMinimum(&range.minimum), "reading the minimum");
        check(pattern.get_CurrentMaximum(&range.maximum), "reading the maximum");
        check(pattern.get_CurrentSmallChange(&range.small_change), "reading the small change");
        check(pattern.get_CurrentLargeChange(&range.large_change), "reading the large change");
        return range;
    }

    std::shared_ptr<Client> client_;
    ComPtr<uia::Element> element_;
};

std::vector<ElementPtr> elements_of(const std::shared_ptr<Client>& client, ComPtr<uia::ElementArray>& found) {
    std::vector<ElementPtr> out;
    if (!found) return out;
    int length = 0;
    check(found->get_Length(&length), "counting the elements");
    for (int i = 0; i < length; ++i) {
        ComPtr<uia::Element> element;
        check(found->GetElement(i, reinterpret_cast<uia::Element**>(element.put())), "taking an element");
        if (element) out.push_back(std::make_shared<Win32Element>(client, std::move(element)));
    }
    return out;
}

}  // namespace

std::shared_ptr<Win32Automation::Client> Win32Automation::client() {
    std::lock_guard lock(mutex_);
    if (client_) return client_;
    auto made = std::make_shared<Client>();
    made->mta = hold_mta();
    in_mta([&] {
        check(::CoCreateInstance(uia::cui_automation, nullptr, CLSCTX_INPROC_SERVER, uia::iid_automation,
                                 made->automation.put()),
              "creating the UI Automation client");
        check(made->automation->CreateTrueCondition(
                  reinterpret_cast<uia::Condition**>(made->true_condition.put())),
              "creating the true condition");
    });
    client_ = made;
    return client_;
}

std::uint32_t Win32Automation::window_process(WindowHandle window) {
    client();
    const HWND handle = to_hwnd(window);
    DWORD pid = 0;
    if (!::IsWindow(handle) || ::GetWindowThreadProcessId(handle, &pid) == 0)
        throw AutomationError("handle " + std::to_string(window) + " is no window");
    return pid;
}

std::vector<ElementPtr> Win32Automation::top_level_elements() {
    auto shared = client();
    return in_mta([&] {
        ComPtr<uia::Element> root;
        check(shared->automation->GetRootElement(reinterpret_cast<uia::Element**>(root.put())),
              "reading the desktop element");
        if (!root) throw AutomationError("UI Automation gave no desktop element");
        ComPtr<uia::ElementArray> found;
        check(root->FindAll(uia::tree_scope_children, shared->true_condition.get(),
                            reinterpret_cast<uia::ElementArray**>(found.put())),
              "listing the top-level windows");
        return elements_of(shared, found);
    });
}

}  // namespace platform::win32
