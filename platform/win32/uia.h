#pragma once

// The few UI Automation client interfaces and identifiers the backend uses, which MinGW-w64's
// headers lack, declared after the published interface definitions. An interface lists its
// members in the definitions' order up to the last one used here; a member not used keeps only
// its slot, so its arguments are left untyped.

#include "platform/win32/win.h"

namespace platform::win32::uia {

// The CUIAutomation class and the interfaces asked for by id.
constexpr CLSID cui_automation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
constexpr IID iid_automation = {0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
constexpr IID iid_invoke_pattern = {
    0xfb377fbe, 0x8ea6, 0x46d5, {0x9c, 0x73, 0x64, 0x99, 0x64, 0x2d, 0x30, 0x59}};
constexpr IID iid_selection_item_pattern = {
    0xa8efa66a, 0x0fda, 0x421a, {0x91, 0x94, 0x38, 0x02, 0x1f, 0x35, 0x78, 0xea}};
constexpr IID iid_expand_collapse_pattern = {
    0x619be086, 0x1f4e, 0x4ee4, {0xba, 0xfa, 0x21, 0x01, 0x28, 0x73, 0x87, 0x30}};
constexpr IID iid_range_value_pattern = {
    0x59213f4f, 0x7346, 0x49e5, {0xb1, 0x20, 0x80, 0x55, 0x59, 0x87, 0xa1, 0x48}};
constexpr IID iid_text_pattern = {
    0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};

// TreeScope values.
constexpr int tree_scope_children = 2;
constexpr int tree_scope_descendants = 4;

// Control pattern ids.
constexpr int invoke_pattern_id = 10000;
constexpr int range_value_pattern_id = 10003;
constexpr int expand_collapse_pattern_id = 10005;
constexpr int selection_item_pattern_id = 10010;
constexpr int text_pattern_id = 10014;

// ExpandCollapseState: Collapsed 0, Expanded 1, PartiallyExpanded 2, LeafNode 3.
constexpr int expand_collapse_expanded = 1;

// IUIAutomationCondition: no members of its own.
struct Condition : IUnknown {};

struct Element;

// IUIAutomationElementArray.
struct ElementArray : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetElement(int index, Element** element) = 0;
};

// IUIAutomationElement, up to get_CurrentClassName.
struct Element : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirst(int scope, Condition* condition, Element** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAll(int scope, Condition* condition, ElementArray** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(void*, void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(void*, void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs(int pattern, REFIID iid, void** object) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPattern(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedParent(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedChildren(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentProcessId(int* pid) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentControlType(int* type) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentLocalizedControlType(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAcceleratorKey(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAccessKey(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentHasKeyboardFocus(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsKeyboardFocusable(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsEnabled(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentAutomationId(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentClassName(BSTR* name) = 0;
};

// IUIAutomation, up to CreateTrueCondition.
struct Automation : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CompareElements(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElement(Element** root) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache(void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(Condition** condition) = 0;
};

// IUIAutomationInvokePattern.
struct InvokePattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

// IUIAutomationSelectionItemPattern, up to Select.
struct SelectionItemPattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Select() = 0;
};

// IUIAutomationExpandCollapsePattern, up to get_CurrentExpandCollapseState.
struct ExpandCollapsePattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Expand() = 0;
    virtual HRESULT STDMETHODCALLTYPE Collapse() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentExpandCollapseState(int* state) = 0;
};

// IUIAutomationRangeValuePattern, up to get_CurrentSmallChange.
struct RangeValuePattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(double value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentValue(double* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentIsReadOnly(BOOL* read_only) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentMaximum(double* maximum) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentMinimum(double* minimum) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentLargeChange(double* change) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentSmallChange(double* change) = 0;
};

// IUIAutomationTextRange, up to GetText.
struct TextRange : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Clone(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE Compare(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(void*, void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAttribute(void*, void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindText(void*, void*, void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(void*) = 0;
    // A length of -1 asks for the whole text.
    virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
};

// IUIAutomationTextPattern, up to get_DocumentRange.
struct TextPattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE RangeFromChild(void*, void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(void*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(TextRange** range) = 0;
};

}  // namespace platform::win32::uia
