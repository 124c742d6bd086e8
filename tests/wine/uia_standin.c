/* Stand-in for the UI Automation client (CUIAutomation), for tests only: Wine has none, so the
   suite registers this in-process COM server under that class for one case. It serves the
   standard controls of another process's windows through window messages: the desktop's visible
   top-level windows and their child windows as elements, focus through AttachThreadInput and
   SetFocus, BM_CLICK for Invoke and Select, CB_SHOWDROPDOWN for ExpandCollapse, the trackbar
   messages for RangeValue and WM_GETTEXT for names and the Text pattern.

   The interfaces are laid out here from the published interface definitions (the Windows SDK's
   UIAutomationClient.idl), every member in its order, apart from the program's own declarations:
   a member out of order on either side shows as a call of the wrong member. A call of a member
   this file does not serve, or a request it refuses, is recorded in the file VELMORA_UIA_LOG
   names, one line each:
     unserved: IUIAutomationElement slot 7 (FindFirstBuildCache)
     refused: FindAll with a condition not made here
   The objects still alive are counted into that path with ".live" added, written whole:
     live: automation=1 condition=1 element=0 array=0 pattern=0 range=0 */
/* windows.h first: the others build on it. */
/* clang-format off */
#include <windows.h>
#include <commctrl.h>
/* clang-format on */
#include <math.h>
#include <oleauto.h>
#include <stdarg.h>
#include <stddef.h>
#include <string.h>

/* ---- Identifiers, from the published definitions. */

static const CLSID automation_class = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
static const IID automation_iid = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
static const IID element_iid = {0xd22108aa, 0x8ac5, 0x49a5, {0x83, 0x7b, 0x37, 0xbb, 0xb3, 0xd7, 0x59, 0x1e}};
static const IID element_array_iid = {
    0x14314595, 0xb4bc, 0x4055, {0x95, 0xf2, 0x58, 0xf2, 0xe4, 0x2c, 0x98, 0x55}};
static const IID condition_iid = {
    0x352ffba8, 0x0973, 0x437c, {0xa6, 0x1f, 0xf6, 0x4c, 0xaf, 0xd8, 0x1d, 0xf9}};
static const IID bool_condition_iid = {
    0x1b4e1f2e, 0x75eb, 0x4d0b, {0x89, 0x52, 0x5a, 0x69, 0x98, 0x8e, 0x23, 0x07}};
static const IID invoke_iid = {0xfb377fbe, 0x8ea6, 0x46d5, {0x9c, 0x73, 0x64, 0x99, 0x64, 0x2d, 0x30, 0x59}};
static const IID selection_item_iid = {
    0xa8efa66a, 0x0fda, 0x421a, {0x91, 0x94, 0x38, 0x02, 0x1f, 0x35, 0x78, 0xea}};
static const IID expand_collapse_iid = {
    0x619be086, 0x1f4e, 0x4ee4, {0xba, 0xfa, 0x21, 0x01, 0x28, 0x73, 0x87, 0x30}};
static const IID range_value_iid = {
    0x59213f4f, 0x7346, 0x49e5, {0xb1, 0x20, 0x80, 0x55, 0x59, 0x87, 0xa1, 0x48}};
static const IID text_pattern_iid = {
    0x32eba289, 0x3583, 0x42c9, {0x9c, 0x59, 0x3b, 0x6d, 0x9a, 0x1e, 0x9b, 0x6a}};
static const IID text_range_iid = {
    0xa543cc6a, 0xf4ae, 0x494b, {0x82, 0x39, 0xc8, 0x14, 0x48, 0x11, 0x87, 0xa8}};

enum {
    /* TreeScope */
    scope_element = 0x1,
    scope_children = 0x2,
    scope_descendants = 0x4,
    /* Pattern ids */
    invoke_pattern = 10000,
    range_value_pattern = 10003,
    expand_collapse_pattern = 10005,
    selection_item_pattern = 10010,
    text_pattern = 10014,
    first_pattern = 10000,
    last_pattern = 10033,
    /* Control type ids */
    button_type = 50000,
    check_box_type = 50002,
    combo_box_type = 50003,
    edit_type = 50004,
    radio_button_type = 50013,
    slider_type = 50015,
    text_type = 50020,
    group_type = 50026,
    window_type = 50032,
    pane_type = 50033,
    /* ExpandCollapseState */
    collapsed = 0,
    expanded = 1,
};

#define UIA_E_ELEMENTNOTENABLED ((HRESULT)0x80040200L)
#define UIA_E_ELEMENTNOTAVAILABLE ((HRESULT)0x80040201L)
#define UIA_E_TIMEOUT ((HRESULT)0x80131505L)

enum { message_timeout_ms = 5000 };

/* ---- The records. */

static CRITICAL_SECTION live_lock;

static int log_path(wchar_t* path, const wchar_t* suffix) {
    const DWORD length = GetEnvironmentVariableW(L"VELMORA_UIA_LOG", path, MAX_PATH);
    if (length == 0 || length + lstrlenW(suffix) >= MAX_PATH) return 0;
    lstrcatW(path, suffix);
    return 1;
}

static void write_file(const wchar_t* suffix, DWORD access, DWORD disposition, const char* text) {
    wchar_t path[MAX_PATH];
    if (!log_path(path, suffix)) return;
    HANDLE file = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                              disposition, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written;
    WriteFile(file, text, (DWORD)lstrlenA(text), &written, NULL);
    CloseHandle(file);
}

static void record(const char* format, ...) {
    char line[1100]; /* wvsprintfA writes at most 1024 characters */
    va_list arguments;
    va_start(arguments, format);
    wvsprintfA(line, format, arguments);
    va_end(arguments);
    lstrcatA(line, "\n");
    /* Append-only access puts each line at the end, whichever thread writes it. */
    write_file(L"", FILE_APPEND_DATA, OPEN_ALWAYS, line);
}

static HRESULT unserved(const char* interface_name, size_t slot, const char* member) {
    record("unserved: %s slot %d (%s)", interface_name, (int)slot, member);
    return E_NOTIMPL;
}

enum Count {
    count_automation,
    count_condition,
    count_element,
    count_array,
    count_pattern,
    count_range,
    counts
};
static const char* const count_names[counts] = {"automation", "condition", "element",
                                                "array",      "pattern",   "range"};
static LONG live[counts];

static void born(enum Count count) { InterlockedIncrement(&live[count]); }

/* Patterns and ranges come and go every 5 ms, while the program reads the patch name: their ends
   are written at most ten times a second, unless nothing is left but the client and its
   condition. Every other end is written at once. */
static void died(enum Count count) {
    static DWORD written;
    EnterCriticalSection(&live_lock);
    InterlockedDecrement(&live[count]);
    const LONG transient = live[count_element] + live[count_array] + live[count_pattern] + live[count_range];
    if ((count == count_pattern || count == count_range) && transient != 0 &&
        GetTickCount() - written < 100) {
        LeaveCriticalSection(&live_lock);
        return;
    }
    written = GetTickCount();
    char line[256] = "live:";
    for (int i = 0; i < counts; ++i) wsprintfA(line + lstrlenA(line), " %s=%ld", count_names[i], live[i]);
    lstrcatA(line, "\n");
    write_file(L".live", GENERIC_WRITE, CREATE_ALWAYS, line);
    LeaveCriticalSection(&live_lock);
}

/* ---- The interfaces. A member not served keeps its slot with this type, and a stub that
   records the interface, the slot (counted from QueryInterface, 0) and the member. */

/* A stub takes its object alone: on x64 the caller's further arguments are simply left unread. */
typedef HRESULT(STDMETHODCALLTYPE* Unserved)(void* self);

#define UNKNOWN_MEMBERS(Self)                                                        \
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(Self * self, REFIID iid, void** out); \
    ULONG(STDMETHODCALLTYPE* AddRef)(Self * self);                                   \
    ULONG(STDMETHODCALLTYPE* Release)(Self * self)

#define STUB(Vtbl, interface_name, member)                                                   \
    static HRESULT STDMETHODCALLTYPE Vtbl##_##member(void* self) {                           \
        (void)self;                                                                          \
        return unserved(interface_name, offsetof(Vtbl, member) / sizeof(Unserved), #member); \
    }
#define FILL(Vtbl, member) .member = Vtbl##_##member,

typedef struct Automation Automation;
typedef struct Element Element;
typedef struct ElementArray ElementArray;
typedef struct Condition Condition;
typedef struct Pattern Pattern;

/* IUIAutomation */
typedef struct AutomationVtbl {
    UNKNOWN_MEMBERS(Automation);
    Unserved CompareElements;
    Unserved CompareRuntimeIds;
    HRESULT(STDMETHODCALLTYPE* GetRootElement)(Automation* self, Element** root);
    Unserved ElementFromHandle;
    Unserved ElementFromPoint;
    Unserved GetFocusedElement;
    Unserved GetRootElementBuildCache;
    Unserved ElementFromHandleBuildCache;
    Unserved ElementFromPointBuildCache;
    Unserved GetFocusedElementBuildCache;
    Unserved CreateTreeWalker;
    Unserved get_ControlViewWalker;
    Unserved get_ContentViewWalker;
    Unserved get_RawViewWalker;
    Unserved get_RawViewCondition;
    Unserved get_ControlViewCondition;
    Unserved get_ContentViewCondition;
    Unserved CreateCacheRequest;
    HRESULT(STDMETHODCALLTYPE* CreateTrueCondition)(Automation* self, Condition** condition);
    Unserved CreateFalseCondition;
    Unserved CreatePropertyCondition;
    Unserved CreatePropertyConditionEx;
    Unserved CreateAndCondition;
    Unserved CreateAndConditionFromArray;
    Unserved CreateAndConditionFromNativeArray;
    Unserved CreateOrCondition;
    Unserved CreateOrConditionFromArray;
    Unserved CreateOrConditionFromNativeArray;
    Unserved CreateNotCondition;
    Unserved AddAutomationEventHandler;
    Unserved RemoveAutomationEventHandler;
    Unserved AddPropertyChangedEventHandlerNativeArray;
    Unserved AddPropertyChangedEventHandler;
    Unserved RemovePropertyChangedEventHandler;
    Unserved AddStructureChangedEventHandler;
    Unserved RemoveStructureChangedEventHandler;
    Unserved AddFocusChangedEventHandler;
    Unserved RemoveFocusChangedEventHandler;
    Unserved RemoveAllEventHandlers;
    Unserved IntNativeArrayToSafeArray;
    Unserved IntSafeArrayToNativeArray;
    Unserved RectToVariant;
    Unserved VariantToRect;
    Unserved SafeArrayToRectNativeArray;
    Unserved CreateProxyFactoryEntry;
    Unserved get_ProxyFactoryMapping;
    Unserved GetPropertyProgrammaticName;
    Unserved GetPatternProgrammaticName;
    Unserved PollForPotentialSupportedPatterns;
    Unserved PollForPotentialSupportedProperties;
    Unserved CheckNotSupported;
    Unserved get_ReservedNotSupportedValue;
    Unserved get_ReservedMixedAttributeValue;
    Unserved ElementFromIAccessible;
    Unserved ElementFromIAccessibleBuildCache;
} AutomationVtbl;

/* IUIAutomationElement */
typedef struct ElementVtbl {
    UNKNOWN_MEMBERS(Element);
    HRESULT(STDMETHODCALLTYPE* SetFocus)(Element* self);
    Unserved GetRuntimeId;
    Unserved FindFirst;
    HRESULT(STDMETHODCALLTYPE* FindAll)(Element* self, int scope, Condition* condition, ElementArray** found);
    Unserved FindFirstBuildCache;
    Unserved FindAllBuildCache;
    Unserved BuildUpdatedCache;
    Unserved GetCurrentPropertyValue;
    Unserved GetCurrentPropertyValueEx;
    Unserved GetCachedPropertyValue;
    Unserved GetCachedPropertyValueEx;
    HRESULT(STDMETHODCALLTYPE* GetCurrentPatternAs)(Element* self, int pattern, REFIID iid, void** object);
    Unserved GetCachedPatternAs;
    Unserved GetCurrentPattern;
    Unserved GetCachedPattern;
    Unserved GetCachedParent;
    Unserved GetCachedChildren;
    HRESULT(STDMETHODCALLTYPE* get_CurrentProcessId)(Element* self, int* process);
    HRESULT(STDMETHODCALLTYPE* get_CurrentControlType)(Element* self, int* type);
    Unserved get_CurrentLocalizedControlType;
    HRESULT(STDMETHODCALLTYPE* get_CurrentName)(Element* self, BSTR* name);
    Unserved get_CurrentAcceleratorKey;
    Unserved get_CurrentAccessKey;
    Unserved get_CurrentHasKeyboardFocus;
    Unserved get_CurrentIsKeyboardFocusable;
    Unserved get_CurrentIsEnabled;
    Unserved get_CurrentAutomationId;
    HRESULT(STDMETHODCALLTYPE* get_CurrentClassName)(Element* self, BSTR* name);
    Unserved get_CurrentHelpText;
    Unserved get_CurrentCulture;
    Unserved get_CurrentIsControlElement;
    Unserved get_CurrentIsContentElement;
    Unserved get_CurrentIsPassword;
    Unserved get_CurrentNativeWindowHandle;
    Unserved get_CurrentItemType;
    Unserved get_CurrentIsOffscreen;
    Unserved get_CurrentOrientation;
    Unserved get_CurrentFrameworkId;
    Unserved get_CurrentIsRequiredForForm;
    Unserved get_CurrentItemStatus;
    Unserved get_CurrentBoundingRectangle;
    Unserved get_CurrentLabeledBy;
    Unserved get_CurrentAriaRole;
    Unserved get_CurrentAriaProperties;
    Unserved get_CurrentIsDataValidForForm;
    Unserved get_CurrentControllerFor;
    Unserved get_CurrentDescribedBy;
    Unserved get_CurrentFlowsTo;
    Unserved get_CurrentProviderDescription;
    Unserved get_CachedProcessId;
    Unserved get_CachedControlType;
    Unserved get_CachedLocalizedControlType;
    Unserved get_CachedName;
    Unserved get_CachedAcceleratorKey;
    Unserved get_CachedAccessKey;
    Unserved get_CachedHasKeyboardFocus;
    Unserved get_CachedIsKeyboardFocusable;
    Unserved get_CachedIsEnabled;
    Unserved get_CachedAutomationId;
    Unserved get_CachedClassName;
    Unserved get_CachedHelpText;
    Unserved get_CachedCulture;
    Unserved get_CachedIsControlElement;
    Unserved get_CachedIsContentElement;
    Unserved get_CachedIsPassword;
    Unserved get_CachedNativeWindowHandle;
    Unserved get_CachedItemType;
    Unserved get_CachedIsOffscreen;
    Unserved get_CachedOrientation;
    Unserved get_CachedFrameworkId;
    Unserved get_CachedIsRequiredForForm;
    Unserved get_CachedItemStatus;
    Unserved get_CachedBoundingRectangle;
    Unserved get_CachedLabeledBy;
    Unserved get_CachedAriaRole;
    Unserved get_CachedAriaProperties;
    Unserved get_CachedIsDataValidForForm;
    Unserved get_CachedControllerFor;
    Unserved get_CachedDescribedBy;
    Unserved get_CachedFlowsTo;
    Unserved get_CachedProviderDescription;
    Unserved GetClickablePoint;
} ElementVtbl;

/* IUIAutomationElementArray: every member served. */
typedef struct ElementArrayVtbl {
    UNKNOWN_MEMBERS(ElementArray);
    HRESULT(STDMETHODCALLTYPE* get_Length)(ElementArray* self, int* length);
    HRESULT(STDMETHODCALLTYPE* GetElement)(ElementArray* self, int index, Element** element);
} ElementArrayVtbl;

/* IUIAutomationBoolCondition, which extends IUIAutomationCondition (no members of its own). */
typedef struct ConditionVtbl {
    UNKNOWN_MEMBERS(Condition);
    HRESULT(STDMETHODCALLTYPE* get_BooleanValue)(Condition* self, BOOL* value);
} ConditionVtbl;

/* IUIAutomationInvokePattern */
typedef struct InvokeVtbl {
    UNKNOWN_MEMBERS(Pattern);
    HRESULT(STDMETHODCALLTYPE* Invoke)(Pattern* self);
} InvokeVtbl;

/* IUIAutomationSelectionItemPattern */
typedef struct SelectionItemVtbl {
    UNKNOWN_MEMBERS(Pattern);
    HRESULT(STDMETHODCALLTYPE* Select)(Pattern* self);
    Unserved AddToSelection;
    Unserved RemoveFromSelection;
    HRESULT(STDMETHODCALLTYPE* get_CurrentIsSelected)(Pattern* self, BOOL* selected);
    Unserved get_CurrentSelectionContainer;
    Unserved get_CachedIsSelected;
    Unserved get_CachedSelectionContainer;
} SelectionItemVtbl;

/* IUIAutomationExpandCollapsePattern */
typedef struct ExpandCollapseVtbl {
    UNKNOWN_MEMBERS(Pattern);
    HRESULT(STDMETHODCALLTYPE* Expand)(Pattern* self);
    HRESULT(STDMETHODCALLTYPE* Collapse)(Pattern* self);
    HRESULT(STDMETHODCALLTYPE* get_CurrentExpandCollapseState)(Pattern* self, int* state);
    Unserved get_CachedExpandCollapseState;
} ExpandCollapseVtbl;

/* IUIAutomationRangeValuePattern */
typedef struct RangeValueVtbl {
    UNKNOWN_MEMBERS(Pattern);
    HRESULT(STDMETHODCALLTYPE* SetValue)(Pattern* self, double value);
    HRESULT(STDMETHODCALLTYPE* get_CurrentValue)(Pattern* self, double* value);
    HRESULT(STDMETHODCALLTYPE* get_CurrentIsReadOnly)(Pattern* self, BOOL* read_only);
    HRESULT(STDMETHODCALLTYPE* get_CurrentMaximum)(Pattern* self, double* maximum);
    HRESULT(STDMETHODCALLTYPE* get_CurrentMinimum)(Pattern* self, double* minimum);
    HRESULT(STDMETHODCALLTYPE* get_CurrentLargeChange)(Pattern* self, double* change);
    HRESULT(STDMETHODCALLTYPE* get_CurrentSmallChange)(Pattern* self, double* change);
    Unserved get_CachedValue;
    Unserved get_CachedIsReadOnly;
    Unserved get_CachedMaximum;
    Unserved get_CachedMinimum;
    Unserved get_CachedLargeChange;
    Unserved get_CachedSmallChange;
} RangeValueVtbl;

/* IUIAutomationTextPattern */
typedef struct TextPatternVtbl {
    UNKNOWN_MEMBERS(Pattern);
    Unserved RangeFromPoint;
    Unserved RangeFromChild;
    Unserved GetSelection;
    Unserved GetVisibleRanges;
    HRESULT(STDMETHODCALLTYPE* get_DocumentRange)(Pattern* self, Pattern** range);
    Unserved get_SupportedTextSelection;
} TextPatternVtbl;

/* IUIAutomationTextRange */
typedef struct TextRangeVtbl {
    UNKNOWN_MEMBERS(Pattern);
    Unserved Clone;
    Unserved Compare;
    Unserved CompareEndpoints;
    Unserved ExpandToEnclosingUnit;
    Unserved FindAttribute;
    Unserved FindText;
    Unserved GetAttributeValue;
    Unserved GetBoundingRectangles;
    Unserved GetEnclosingElement;
    HRESULT(STDMETHODCALLTYPE* GetText)(Pattern* self, int max_length, BSTR* text);
    Unserved Move;
    Unserved MoveEndpointByUnit;
    Unserved MoveEndpointByRange;
    Unserved Select;
    Unserved AddToSelection;
    Unserved RemoveFromSelection;
    Unserved ScrollIntoView;
    Unserved GetChildren;
} TextRangeVtbl;

/* The members each interface leaves unserved. */
/* clang-format off */
#define AUTOMATION_UNSERVED(X)                                                                             \
    X(CompareElements) X(CompareRuntimeIds) X(ElementFromHandle) X(ElementFromPoint) X(GetFocusedElement)  \
    X(GetRootElementBuildCache) X(ElementFromHandleBuildCache) X(ElementFromPointBuildCache)               \
    X(GetFocusedElementBuildCache) X(CreateTreeWalker) X(get_ControlViewWalker) X(get_ContentViewWalker)   \
    X(get_RawViewWalker) X(get_RawViewCondition) X(get_ControlViewCondition) X(get_ContentViewCondition)   \
    X(CreateCacheRequest) X(CreateFalseCondition) X(CreatePropertyCondition) X(CreatePropertyConditionEx)  \
    X(CreateAndCondition) X(CreateAndConditionFromArray) X(CreateAndConditionFromNativeArray)              \
    X(CreateOrCondition) X(CreateOrConditionFromArray) X(CreateOrConditionFromNativeArray)                 \
    X(CreateNotCondition) X(AddAutomationEventHandler) X(RemoveAutomationEventHandler)                     \
    X(AddPropertyChangedEventHandlerNativeArray) X(AddPropertyChangedEventHandler)                         \
    X(RemovePropertyChangedEventHandler) X(AddStructureChangedEventHandler)                                \
    X(RemoveStructureChangedEventHandler) X(AddFocusChangedEventHandler) X(RemoveFocusChangedEventHandler) \
    X(RemoveAllEventHandlers) X(IntNativeArrayToSafeArray) X(IntSafeArrayToNativeArray) X(RectToVariant)   \
    X(VariantToRect) X(SafeArrayToRectNativeArray) X(CreateProxyFactoryEntry) X(get_ProxyFactoryMapping)   \
    X(GetPropertyProgrammaticName) X(GetPatternProgrammaticName) X(PollForPotentialSupportedPatterns)      \
    X(PollForPotentialSupportedProperties) X(CheckNotSupported) X(get_ReservedNotSupportedValue)           \
    X(get_ReservedMixedAttributeValue) X(ElementFromIAccessible) X(ElementFromIAccessibleBuildCache)
#define ELEMENT_UNSERVED(X)                                                                                 \
    X(GetRuntimeId) X(FindFirst) X(FindFirstBuildCache) X(FindAllBuildCache) X(BuildUpdatedCache)           \
    X(GetCurrentPropertyValue) X(GetCurrentPropertyValueEx) X(GetCachedPropertyValue)                       \
    X(GetCachedPropertyValueEx) X(GetCachedPatternAs) X(GetCurrentPattern) X(GetCachedPattern)              \
    X(GetCachedParent) X(GetCachedChildren) X(get_CurrentLocalizedControlType) X(get_CurrentAcceleratorKey) \
    X(get_CurrentAccessKey) X(get_CurrentHasKeyboardFocus) X(get_CurrentIsKeyboardFocusable)                \
    X(get_CurrentIsEnabled) X(get_CurrentAutomationId) X(get_CurrentHelpText) X(get_CurrentCulture)         \
    X(get_CurrentIsControlElement) X(get_CurrentIsContentElement) X(get_CurrentIsPassword)                  \
    X(get_CurrentNativeWindowHandle) X(get_CurrentItemType) X(get_CurrentIsOffscreen)                       \
    X(get_CurrentOrientation) X(get_CurrentFrameworkId) X(get_CurrentIsRequiredForForm)                     \
    X(get_CurrentItemStatus) X(get_CurrentBoundingRectangle) X(get_CurrentLabeledBy)                        \
    X(get_CurrentAriaRole) X(get_CurrentAriaProperties) X(get_CurrentIsDataValidForForm)                    \
    X(get_CurrentControllerFor) X(get_CurrentDescribedBy) X(get_CurrentFlowsTo)                             \
    X(get_CurrentProviderDescription) X(get_CachedProcessId) X(get_CachedControlType)                       \
    X(get_CachedLocalizedControlType) X(get_CachedName) X(get_CachedAcceleratorKey) X(get_CachedAccessKey)  \
    X(get_CachedHasKeyboardFocus) X(get_CachedIsKeyboardFocusable) X(get_CachedIsEnabled)                   \
    X(get_CachedAutomationId) X(get_CachedClassName) X(get_CachedHelpText) X(get_CachedCulture)             \
    X(get_CachedIsControlElement) X(get_CachedIsContentElement) X(get_CachedIsPassword)                     \
    X(get_CachedNativeWindowHandle) X(get_CachedItemType) X(get_CachedIsOffscreen)                          \
    X(get_CachedOrientation) X(get_CachedFrameworkId) X(get_CachedIsRequiredForForm)                        \
    X(get_CachedItemStatus) X(get_CachedBoundingRectangle) X(get_CachedLabeledBy) X(get_CachedAriaRole)     \
    X(get_CachedAriaProperties) X(get_CachedIsDataValidForForm) X(get_CachedControllerFor)                  \
    X(get_CachedDescribedBy) X(get_CachedFlowsTo) X(get_CachedProviderDescription) X(GetClickablePoint)
#define SELECTION_ITEM_UNSERVED(X)                                                                 \
    X(AddToSelection) X(RemoveFromSelection) X(get_CurrentSelectionContainer) X(get_CachedIsSelected) \
    X(get_CachedSelectionContainer)
#define EXPAND_COLLAPSE_UNSERVED(X) X(get_CachedExpandCollapseState)
#define RANGE_VALUE_UNSERVED(X)                                                                     \
    X(get_CachedValue) X(get_CachedIsReadOnly) X(get_CachedMaximum) X(get_CachedMinimum)             \
    X(get_CachedLargeChange) X(get_CachedSmallChange)
#define TEXT_PATTERN_UNSERVED(X) \
    X(RangeFromPoint) X(RangeFromChild) X(GetSelection) X(GetVisibleRanges) X(get_SupportedTextSelection)
#define TEXT_RANGE_UNSERVED(X)                                                                      \
    X(Clone) X(Compare) X(CompareEndpoints) X(ExpandToEnclosingUnit) X(FindAttribute) X(FindText)    \
    X(GetAttributeValue) X(GetBoundingRectangles) X(GetEnclosingElement) X(Move)                     \
    X(MoveEndpointByUnit) X(MoveEndpointByRange) X(Select) X(AddToSelection) X(RemoveFromSelection)  \
    X(ScrollIntoView) X(GetChildren)
/* clang-format on */

#define FILL_SELECTION_ITEM(member) FILL(SelectionItemVtbl, member)
#define FILL_EXPAND_COLLAPSE(member) FILL(ExpandCollapseVtbl, member)
#define FILL_RANGE_VALUE(member) FILL(RangeValueVtbl, member)
#define FILL_TEXT_PATTERN(member) FILL(TextPatternVtbl, member)
#define FILL_TEXT_RANGE(member) FILL(TextRangeVtbl, member)
#define AUTOMATION_STUB(member) STUB(AutomationVtbl, "IUIAutomation", member)
#define ELEMENT_STUB(member) STUB(ElementVtbl, "IUIAutomationElement", member)
#define SELECTION_ITEM_STUB(member) STUB(SelectionItemVtbl, "IUIAutomationSelectionItemPattern", member)
#define EXPAND_COLLAPSE_STUB(member) STUB(ExpandCollapseVtbl, "IUIAutomationExpandCollapsePattern", member)
#define RANGE_VALUE_STUB(member) STUB(RangeValueVtbl, "IUIAutomationRangeValuePattern", member)
#define TEXT_PATTERN_STUB(member) STUB(TextPatternVtbl, "IUIAutomationTextPattern", member)
#define TEXT_RANGE_STUB(member) STUB(TextRangeVtbl, "IUIAutomationTextRange", member)
AUTOMATION_UNSERVED(AUTOMATION_STUB)
ELEMENT_UNSERVED(ELEMENT_STUB)
SELECTION_ITEM_UNSERVED(SELECTION_ITEM_STUB)
EXPAND_COLLAPSE_UNSERVED(EXPAND_COLLAPSE_STUB)
RANGE_VALUE_UNSERVED(RANGE_VALUE_STUB)
TEXT_PATTERN_UNSERVED(TEXT_PATTERN_STUB)
TEXT_RANGE_UNSERVED(TEXT_RANGE_STUB)

/* ---- The objects. */

struct Automation {
    const AutomationVtbl* methods;
    LONG references;
};

struct Element {
    const ElementVtbl* methods;
    LONG references;
    HWND window; /* the desktop window for the root */
};

struct ElementArray {
    const ElementArrayVtbl* methods;
    LONG references;
    int length;
    Element** items;
};

struct Condition {
    const ConditionVtbl* methods;
    LONG references;
};

/* A control pattern, or a text range, over one window. */
struct Pattern {
    const void* methods;
    LONG references;
    HWND window;
    const IID* iid;
    enum Count count;
};

static void* allocate(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }
static void release_memory(void* memory) { HeapFree(GetProcessHeap(), 0, memory); }

static HRESULT answer(void* object, int matches, void** out) {
    if (out == NULL) return E_POINTER;
    if (!matches) {
        *out = NULL;
        return E_NOINTERFACE;
    }
    /* Every object here starts with its methods and its reference count. */
    InterlockedIncrement(&((Automation*)object)->references);
    *out = object;
    return S_OK;
}

static HRESULT window_gone(HWND window) {
    return IsWindow(window) ? UIA_E_TIMEOUT : UIA_E_ELEMENTNOTAVAILABLE;
}

/* SendMessageTimeoutW that gives the answer, or fails for a window gone or hung. */
static HRESULT send_to(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
    DWORD_PTR answer_value = 0;
    if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, message_timeout_ms,
                             &answer_value))
        return window_gone(window);
    if (result != NULL) *result = (LRESULT)answer_value;
    return S_OK;
}

static HRESULT window_text(HWND window, BSTR* out) {
    if (out == NULL) return E_POINTER;
    *out = NULL;
    wchar_t text[1024];
    LRESULT length = 0;
    const HRESULT result = send_to(window, WM_GETTEXT, sizeof text / sizeof *text, (LPARAM)text, &length);
    if (FAILED(result)) return result;
    *out = SysAllocStringLen(text, (UINT)length);
    return *out != NULL ? S_OK : E_OUTOFMEMORY;
}

static int has_class(HWND window, const wchar_t* name) {
    wchar_t found[64];
    return GetClassNameW(window, found, 64) > 0 && lstrcmpiW(found, name) == 0;
}

/* ---- Control types and patterns. */

static int is_top_level(HWND window) { return GetAncestor(window, GA_PARENT) == GetDesktopWindow(); }

static int control_type_of(HWND window) {
    if (window == GetDesktopWindow()) return pane_type;
    if (is_top_level(window)) return window_type;
    if (has_class(window, L"Button")) {
        switch (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) {
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
            case BS_3STATE:
            case BS_AUTO3STATE:
                return check_box_type;
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                return radio_button_type;
            case BS_GROUPBOX:
                return group_type;
            default:
                return button_type;
        }
    }
    if (has_class(window, L"Edit")) return edit_type;
    if (has_class(window, L"Static")) return text_type;
    if (has_class(window, TRACKBAR_CLASSW)) return slider_type;
    if (has_class(window, L"ComboBox")) return combo_box_type;
    return pane_type;
}

static const InvokeVtbl invoke_methods;
static const SelectionItemVtbl selection_item_methods;
static const ExpandCollapseVtbl expand_collapse_methods;
static const RangeValueVtbl range_value_methods;
static const TextPatternVtbl text_pattern_methods;
static const TextRangeVtbl text_range_methods;

typedef struct {
    int control_type;
    int pattern;
    const IID* iid;
    const void* methods;
} PatternRow;

/* The one pattern each control type offers here (a check box's Toggle pattern is not served). */
static const PatternRow pattern_rows[] = {
    {button_type, invoke_pattern, &invoke_iid, &invoke_methods},
    {radio_button_type, selection_item_pattern, &selection_item_iid, &selection_item_methods},
    {combo_box_type, expand_collapse_pattern, &expand_collapse_iid, &expand_collapse_methods},
    {slider_type, range_value_pattern, &range_value_iid, &range_value_methods},
    {edit_type, text_pattern, &text_pattern_iid, &text_pattern_methods},
};

static HRESULT new_pattern(HWND window, const IID* iid, const void* methods, enum Count count,
                           Pattern** out) {
    Pattern* pattern = (Pattern*)allocate(sizeof *pattern);
    if (pattern == NULL) return E_OUTOFMEMORY;
    pattern->methods = methods;
    pattern->references = 1;
    pattern->window = window;
    pattern->iid = iid;
    pattern->count = count;
    born(count);
    *out = pattern;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE pattern_query_interface(Pattern* self, REFIID iid, void** out) {
    return answer(self, IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, self->iid), out);
}

static ULONG STDMETHODCALLTYPE pattern_add_ref(Pattern* self) {
    return (ULONG)InterlockedIncrement(&self->references);
}

static ULONG STDMETHODCALLTYPE pattern_release(Pattern* self) {
    const LONG left = InterlockedDecrement(&self->references);
    if (left == 0) {
        const enum Count count = self->count;
        release_memory(self);
        died(count);
    }
    return (ULONG)left;
}

#define PATTERN_UNKNOWN \
    .QueryInterface = pattern_query_interface, .AddRef = pattern_add_ref, .Release = pattern_release

/* Invoke and Select click the button as a user would. */
static HRESULT click(HWND window) {
    if (!IsWindowEnabled(window)) return UIA_E_ELEMENTNOTENABLED;
    return send_to(window, BM_CLICK, 0, 0, NULL);
}

static HRESULT STDMETHODCALLTYPE invoke(Pattern* self) { return click(self->window); }

static const InvokeVtbl invoke_methods = {PATTERN_UNKNOWN, .Invoke = invoke};

static HRESULT STDMETHODCALLTYPE select_item(Pattern* self) { return click(self->window); }

static HRESULT STDMETHODCALLTYPE is_selected(Pattern* self, BOOL* selected) {
    if (selected == NULL) return E_POINTER;
    LRESULT state = 0;
    const HRESULT result = send_to(self->window, BM_GETCHECK, 0, 0, &state);
    *selected = SUCCEEDED(result) && state == BST_CHECKED;
    return result;
}

static const SelectionItemVtbl selection_item_methods = {PATTERN_UNKNOWN, .Select = select_item,
                                                         .get_CurrentIsSelected = is_selected,
                                                         SELECTION_ITEM_UNSERVED(FILL_SELECTION_ITEM)};

static HRESULT show_dropdown(Pattern* self, BOOL show) {
    if (!IsWindowEnabled(self->window)) return UIA_E_ELEMENTNOTENABLED;
    return send_to(self->window, CB_SHOWDROPDOWN, show, 0, NULL);
}

static HRESULT STDMETHODCALLTYPE expand(Pattern* self) { return show_dropdown(self, TRUE); }
static HRESULT STDMETHODCALLTYPE collapse(Pattern* self) { return show_dropdown(self, FALSE); }

static HRESULT STDMETHODCALLTYPE expand_collapse_state(Pattern* self, int* state) {
    if (state == NULL) return E_POINTER;
    LRESULT dropped = 0;
    const HRESULT result = send_to(self->window, CB_GETDROPPEDSTATE, 0, 0, &dropped);
    *state = dropped ? expanded : collapsed;
    return result;
}

static const ExpandCollapseVtbl expand_collapse_methods = {
    PATTERN_UNKNOWN, .Expand = expand, .Collapse = collapse,
    .get_CurrentExpandCollapseState = expand_collapse_state, EXPAND_COLLAPSE_UNSERVED(FILL_EXPAND_COLLAPSE)};

static HRESULT trackbar_number(Pattern* self, UINT message, double* out) {
    if (out == NULL) return E_POINTER;
    LRESULT number = 0;
    const HRESULT result = send_to(self->window, message, 0, 0, &number);
    *out = (double)(LONG)number;
    return result;
}

static HRESULT STDMETHODCALLTYPE range_value(Pattern* self, double* value) {
    return trackbar_number(self, TBM_GETPOS, value);
}
static HRESULT STDMETHODCALLTYPE range_maximum(Pattern* self, double* value) {
    return trackbar_number(self, TBM_GETRANGEMAX, value);
}
static HRESULT STDMETHODCALLTYPE range_minimum(Pattern* self, double* value) {
    return trackbar_number(self, TBM_GETRANGEMIN, value);
}
static HRESULT STDMETHODCALLTYPE range_large_change(Pattern* self, double* value) {
    return trackbar_number(self, TBM_GETPAGESIZE, value);
}
static HRESULT STDMETHODCALLTYPE range_small_change(Pattern* self, double* value) {
    return trackbar_number(self, TBM_GETLINESIZE, value);
}

static HRESULT STDMETHODCALLTYPE range_read_only(Pattern* self, BOOL* read_only) {
    if (read_only == NULL) return E_POINTER;
    *read_only = !IsWindowEnabled(self->window);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE set_range_value(Pattern* self, double value) {
    if (!IsWindowEnabled(self->window)) return UIA_E_ELEMENTNOTENABLED;
    double minimum = 0, maximum = 0;
    HRESULT result = range_minimum(self, &minimum);
    if (SUCCEEDED(result)) result = range_maximum(self, &maximum);
    if (FAILED(result)) return result;
    if (!(value >= minimum && value <= maximum)) {
        record("refused: SetValue(%d) outside the range %d to %d", (int)value, (int)minimum, (int)maximum);
        return E_INVALIDARG;
    }
    return send_to(self->window, TBM_SETPOS, TRUE, (LPARAM)lround(value), NULL);
}

static const RangeValueVtbl range_value_methods = {PATTERN_UNKNOWN,
                                                   .SetValue = set_range_value,
                                                   .get_CurrentValue = range_value,
                                                   .get_CurrentIsReadOnly = range_read_only,
                                                   .get_CurrentMaximum = range_maximum,
                                                   .get_CurrentMinimum = range_minimum,
                                                   .get_CurrentLargeChange = range_large_change,
                                                   .get_CurrentSmallChange = range_small_change,
                                                   RANGE_VALUE_UNSERVED(FILL_RANGE_VALUE)};

static HRESULT STDMETHODCALLTYPE document_range(Pattern* self, Pattern** range) {
    if (range == NULL) return E_POINTER;
    *range = NULL;
    return new_pattern(self->window, &text_range_iid, &text_range_methods, count_range, range);
}

static const TextPatternVtbl text_pattern_methods = {PATTERN_UNKNOWN, .get_DocumentRange = document_range,
                                                     TEXT_PATTERN_UNSERVED(FILL_TEXT_PATTERN)};

static HRESULT STDMETHODCALLTYPE range_text(Pattern* self, int max_length, BSTR* text) {
    if (text == NULL) return E_POINTER;
    *text = NULL;
    if (max_length < -1) return E_INVALIDARG;
    const HRESULT result = window_text(self->window, text);
    if (SUCCEEDED(result) && max_length >= 0 && SysStringLen(*text) > (UINT)max_length)
        SysReAllocStringLen(text, *text, (UINT)max_length);
    return result;
}

static const TextRangeVtbl text_range_methods = {PATTERN_UNKNOWN, .GetText = range_text,
                                                 TEXT_RANGE_UNSERVED(FILL_TEXT_RANGE)};

/* ---- Conditions: only the true condition is made. */

static const ConditionVtbl condition_methods;

static HRESULT STDMETHODCALLTYPE condition_query_interface(Condition* self, REFIID iid, void** out) {
    return answer(self,
                  IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &condition_iid) ||
                      IsEqualIID(iid, &bool_condition_iid),
                  out);
}

static ULONG STDMETHODCALLTYPE condition_add_ref(Condition* self) {
    return (ULONG)InterlockedIncrement(&self->references);
}

static ULONG STDMETHODCALLTYPE condition_release(Condition* self) {
    const LONG left = InterlockedDecrement(&self->references);
    if (left == 0) {
        release_memory(self);
        died(count_condition);
    }
    return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE condition_value(Condition* self, BOOL* value) {
    (void)self;
    if (value == NULL) return E_POINTER;
    *value = TRUE;
    return S_OK;
}

static const ConditionVtbl condition_methods = {
    .QueryInterface = condition_query_interface,
    .AddRef = condition_add_ref,
    .Release = condition_release,
    .get_BooleanValue = condition_value,
};

/* ---- Elements. */

static const ElementVtbl element_methods;
static const ElementArrayVtbl element_array_methods;

static Element* new_element(HWND window) {
    Element* element = (Element*)allocate(sizeof *element);
    if (element == NULL) return NULL;
    element->methods = &element_methods;
    element->references = 1;
    element->window = window;
    born(count_element);
    return element;
}

static HRESULT STDMETHODCALLTYPE element_query_interface(Element* self, REFIID iid, void** out) {
    return answer(self, IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &element_iid), out);
}

static ULONG STDMETHODCALLTYPE element_add_ref(Element* self) {
    return (ULONG)InterlockedIncrement(&self->references);
}

static ULONG STDMETHODCALLTYPE element_release(Element* self) {
    const LONG left = InterlockedDecrement(&self->references);
    if (left == 0) {
        release_memory(self);
        died(count_element);
    }
    return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE element_set_focus(Element* self) {
    HWND window = self->window;
    if (!IsWindow(window)) return UIA_E_ELEMENTNOTAVAILABLE;
    if (!IsWindowEnabled(window)) return UIA_E_ELEMENTNOTENABLED;
    /* SetFocus reaches another thread's window only while the two share their input state; the
       calling thread needs a message queue for that. */
    MSG message;
    PeekMessageW(&message, NULL, WM_USER, WM_USER, PM_NOREMOVE);
    const DWORD own = GetCurrentThreadId(), target = GetWindowThreadProcessId(window, NULL);
    const BOOL attached = target != own && AttachThreadInput(own, target, TRUE);
    SetFocus(window);
    const BOOL focused = GetFocus() == window;
    if (attached) AttachThreadInput(own, target, FALSE);
    return focused ? S_OK : E_FAIL;
}

/* The windows found, in order. */
typedef struct {
    HWND* windows;
    int length;
    int capacity;
    int failed;
} Found;

static void add(Found* found, HWND window) {
    if (found->failed) return;
    if (found->length == found->capacity) {
        const int capacity = found->capacity ? 2 * found->capacity : 32;
        HWND* grown = found->windows
                          ? (HWND*)HeapReAlloc(GetProcessHeap(), 0, found->windows, capacity * sizeof(HWND))
                          : (HWND*)allocate(capacity * sizeof(HWND));
        if (grown == NULL) {
            found->failed = 1;
            return;
        }
        found->windows = grown;
        found->capacity = capacity;
    }
    found->windows[found->length++] = window;
}

/* The desktop's children: the visible top-level windows, in Z order. A combo box's drop-down
   list belongs under its combo box, never at the top. */
static BOOL CALLBACK add_top_level(HWND window, LPARAM found) {
    if (IsWindowVisible(window) && !has_class(window, L"ComboLBox")) add((Found*)found, window);
    return TRUE;
}

static BOOL CALLBACK add_descendant(HWND window, LPARAM found) {
    add((Found*)found, window);
    return TRUE;
}

static void add_children(HWND parent, int descendants, Found* found);

static void add_child(HWND child, int descendants, Found* found) {
    add(found, child);
    if (descendants) add_children(child, 1, found);
}

static void add_children(HWND parent, int descendants, Found* found) {
    if (parent == GetDesktopWindow()) {
        Found top = {0};
        EnumWindows(add_top_level, (LPARAM)&top);
        found->failed |= top.failed;
        for (int i = 0; i < top.length; ++i) add_child(top.windows[i], descendants, found);
        if (top.windows) release_memory(top.windows);
    } else if (descendants) {
        /* Every descendant, each before its own children. */
        EnumChildWindows(parent, add_descendant, (LPARAM)found);
    } else {
        for (HWND child = GetWindow(parent, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT))
            add(found, child);
    }
}

static HRESULT STDMETHODCALLTYPE element_find_all(Element* self, int scope, Condition* condition,
                                                  ElementArray** out) {
    if (out == NULL) return E_POINTER;
    *out = NULL;
    if (condition == NULL || condition->methods != &condition_methods) {
        record("refused: FindAll with a condition not made here");
        return E_INVALIDARG;
    }
    if (scope == 0 || (scope & ~(scope_element | scope_children | scope_descendants)) != 0) {
        record("refused: FindAll with the scope %d", scope);
        return E_INVALIDARG;
    }
    if (!IsWindow(self->window)) return UIA_E_ELEMENTNOTAVAILABLE;
    Found found = {0};
    if (scope & scope_element) add(&found, self->window);
    if (scope & (scope_children | scope_descendants))
        add_children(self->window, scope & scope_descendants, &found);

    ElementArray* array = (ElementArray*)allocate(sizeof *array);
    Element** items = found.length > 0 ? (Element**)allocate(found.length * sizeof(Element*)) : NULL;
    int made = 0;
    if (array != NULL && !found.failed && (items != NULL || found.length == 0))
        for (; made < found.length; ++made)
            if ((items[made] = new_element(found.windows[made])) == NULL) break;
    if (found.windows) release_memory(found.windows);
    if (array == NULL || found.failed || made < found.length) {
        for (int i = 0; i < made; ++i) element_release(items[i]);
        if (items) release_memory(items);
        if (array) release_memory(array);
        return E_OUTOFMEMORY;
    }
    array->methods = &element_array_methods;
    array->references = 1;
    array->length = found.length;
    array->items = items;
    born(count_array);
    *out = array;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE element_pattern_as(Element* self, int pattern, REFIID iid, void** out) {
    if (out == NULL) return E_POINTER;
    *out = NULL;
    if (pattern < first_pattern || pattern > last_pattern) {
        record("refused: GetCurrentPatternAs with the pattern id %d", pattern);
        return E_INVALIDARG;
    }
    if (!IsWindow(self->window)) return UIA_E_ELEMENTNOTAVAILABLE;
    const int type = control_type_of(self->window);
    for (size_t i = 0; i < sizeof pattern_rows / sizeof *pattern_rows; ++i) {
        const PatternRow* row = &pattern_rows[i];
        if (row->control_type != type || row->pattern != pattern) continue;
        if (!IsEqualIID(iid, row->iid) && !IsEqualIID(iid, &IID_IUnknown)) {
            record("refused: GetCurrentPatternAs(%d) with another pattern's interface id", pattern);
            return E_NOINTERFACE;
        }
        return new_pattern(self->window, row->iid, row->methods, count_pattern, (Pattern**)out);
    }
    /* The element lacks the pattern: no object, and no error. */
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE element_process_id(Element* self, int* process) {
    if (process == NULL) return E_POINTER;
    DWORD id = 0;
    if (GetWindowThreadProcessId(self->window, &id) == 0) return UIA_E_ELEMENTNOTAVAILABLE;
    *process = (int)id;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE element_control_type(Element* self, int* type) {
    if (type == NULL) return E_POINTER;
    if (!IsWindow(self->window)) return UIA_E_ELEMENTNOTAVAILABLE;
    *type = control_type_of(self->window);
    return S_OK;
}

/* An edit box is named by the label just before it, as UI Automation names it, not by its text. */
static HRESULT STDMETHODCALLTYPE element_name(Element* self, BSTR* name) {
    if (name == NULL) return E_POINTER;
    *name = NULL;
    if (self->window == GetDesktopWindow()) {
        *name = SysAllocString(L"Desktop");
        return *name != NULL ? S_OK : E_OUTOFMEMORY;
    }
    if (!IsWindow(self->window)) return UIA_E_ELEMENTNOTAVAILABLE;
    if (control_type_of(self->window) == edit_type) {
        HWND label = GetWindow(self->window, GW_HWNDPREV);
        if (label != NULL && has_class(label, L"Static")) return window_text(label, name);
        *name = SysAllocString(L"");
        return *name != NULL ? S_OK : E_OUTOFMEMORY;
    }
    return window_text(self->window, name);
}

static HRESULT STDMETHODCALLTYPE element_class_name(Element* self, BSTR* name) {
    if (name == NULL) return E_POINTER;
    *name = NULL;
    wchar_t found[256];
    const int length = GetClassNameW(self->window, found, 256);
    if (length == 0) return UIA_E_ELEMENTNOTAVAILABLE;
    *name = SysAllocStringLen(found, (UINT)length);
    return *name != NULL ? S_OK : E_OUTOFMEMORY;
}

#define FILL_ELEMENT(member) FILL(ElementVtbl, member)
static const ElementVtbl element_methods = {.QueryInterface = element_query_interface,
                                            .AddRef = element_add_ref,
                                            .Release = element_release,
                                            .SetFocus = element_set_focus,
                                            .FindAll = element_find_all,
                                            .GetCurrentPatternAs = element_pattern_as,
                                            .get_CurrentProcessId = element_process_id,
                                            .get_CurrentControlType = element_control_type,
                                            .get_CurrentName = element_name,
                                            .get_CurrentClassName = element_class_name,
                                            ELEMENT_UNSERVED(FILL_ELEMENT)};

/* ---- Element arrays. */

static HRESULT STDMETHODCALLTYPE array_query_interface(ElementArray* self, REFIID iid, void** out) {
    return answer(self, IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &element_array_iid), out);
}

static ULONG STDMETHODCALLTYPE array_add_ref(ElementArray* self) {
    return (ULONG)InterlockedIncrement(&self->references);
}

static ULONG STDMETHODCALLTYPE array_release(ElementArray* self) {
    const LONG left = InterlockedDecrement(&self->references);
    if (left == 0) {
        for (int i = 0; i < self->length; ++i) element_release(self->items[i]);
        if (self->items) release_memory(self->items);
        release_memory(self);
        died(count_array);
    }
    return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE array_length(ElementArray* self, int* length) {
    if (length == NULL) return E_POINTER;
    *length = self->length;
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE array_element(ElementArray* self, int index, Element** element) {
    if (element == NULL) return E_POINTER;
    *element = NULL;
    if (index < 0 || index >= self->length) {
        record("refused: GetElement(%d) of %d elements", index, self->length);
        return E_INVALIDARG;
    }
    element_add_ref(self->items[index]);
    *element = self->items[index];
    return S_OK;
}

static const ElementArrayVtbl element_array_methods = {
    .QueryInterface = array_query_interface,
    .AddRef = array_add_ref,
    .Release = array_release,
    .get_Length = array_length,
    .GetElement = array_element,
};

/* ---- The client object. */

static HRESULT STDMETHODCALLTYPE automation_query_interface(Automation* self, REFIID iid, void** out) {
    return answer(self, IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &automation_iid), out);
}

static ULONG STDMETHODCALLTYPE automation_add_ref(Automation* self) {
    return (ULONG)InterlockedIncrement(&self->references);
}

static ULONG STDMETHODCALLTYPE automation_release(Automation* self) {
    const LONG left = InterlockedDecrement(&self->references);
    if (left == 0) {
        release_memory(self);
        died(count_automation);
    }
    return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE automation_root(Automation* self, Element** root) {
    (void)self;
    if (root == NULL) return E_POINTER;
    *root = new_element(GetDesktopWindow());
    return *root != NULL ? S_OK : E_OUTOFMEMORY;
}

static HRESULT STDMETHODCALLTYPE automation_true_condition(Automation* self, Condition** condition) {
    (void)self;
    if (condition == NULL) return E_POINTER;
    Condition* made = (Condition*)allocate(sizeof *made);
    *condition = made;
    if (made == NULL) return E_OUTOFMEMORY;
    made->methods = &condition_methods;
    made->references = 1;
    born(count_condition);
    return S_OK;
}

#define FILL_AUTOMATION(member) FILL(AutomationVtbl, member)
static const AutomationVtbl automation_methods = {.QueryInterface = automation_query_interface,
                                                  .AddRef = automation_add_ref,
                                                  .Release = automation_release,
                                                  .GetRootElement = automation_root,
                                                  .CreateTrueCondition = automation_true_condition,
                                                  AUTOMATION_UNSERVED(FILL_AUTOMATION)};

/* ---- Every slot of every table holds a function. */

static void check_filled(const char* interface_name, const void* methods, size_t size) {
    for (size_t slot = 0; slot < size / sizeof(Unserved); ++slot) {
        Unserved function;
        memcpy(&function, (const char*)methods + slot * sizeof(Unserved), sizeof function);
        if (function == NULL) record("unserved: %s slot %d (left empty)", interface_name, (int)slot);
    }
}

static void check_tables(void) {
    check_filled("IUIAutomation", &automation_methods, sizeof automation_methods);
    check_filled("IUIAutomationElement", &element_methods, sizeof element_methods);
    check_filled("IUIAutomationElementArray", &element_array_methods, sizeof element_array_methods);
    check_filled("IUIAutomationBoolCondition", &condition_methods, sizeof condition_methods);
    check_filled("IUIAutomationInvokePattern", &invoke_methods, sizeof invoke_methods);
    check_filled("IUIAutomationSelectionItemPattern", &selection_item_methods, sizeof selection_item_methods);
    check_filled("IUIAutomationExpandCollapsePattern", &expand_collapse_methods,
                 sizeof expand_collapse_methods);
    check_filled("IUIAutomationRangeValuePattern", &range_value_methods, sizeof range_value_methods);
    check_filled("IUIAutomationTextPattern", &text_pattern_methods, sizeof text_pattern_methods);
    check_filled("IUIAutomationTextRange", &text_range_methods, sizeof text_range_methods);
}

/* ---- The class object. */

static HRESULT STDMETHODCALLTYPE factory_query_interface(IClassFactory* self, REFIID iid, void** out) {
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IClassFactory)) {
        *out = self;
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE factory_add_ref(IClassFactory* self) {
    (void)self;
    return 2;
}
static ULONG STDMETHODCALLTYPE factory_release(IClassFactory* self) {
    (void)self;
    return 1;
}

static HRESULT STDMETHODCALLTYPE create_instance(IClassFactory* self, IUnknown* outer, REFIID iid,
                                                 void** out) {
    (void)self;
    *out = NULL;
    if (outer != NULL) return CLASS_E_NOAGGREGATION;
    Automation* automation = (Automation*)allocate(sizeof *automation);
    if (automation == NULL) return E_OUTOFMEMORY;
    automation->methods = &automation_methods;
    automation->references = 1;
    born(count_automation);
    const HRESULT result = automation_query_interface(automation, iid, out);
    automation_release(automation);
    return result;
}

static HRESULT STDMETHODCALLTYPE lock_server(IClassFactory* self, WINBOOL lock_it) {
    (void)self;
    (void)lock_it;
    return S_OK;
}

static IClassFactoryVtbl factory_methods = {factory_query_interface, factory_add_ref, factory_release,
                                            create_instance, lock_server};
static IClassFactory factory = {&factory_methods};

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    static LONG checked;
    if (InterlockedCompareExchange(&checked, 1, 0) == 0) check_tables();
    if (!IsEqualCLSID(clsid, &automation_class)) return CLASS_E_CLASSNOTAVAILABLE;
    return factory_query_interface(&factory, iid, out);
}

__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) InitializeCriticalSection(&live_lock);
    return TRUE;
}
