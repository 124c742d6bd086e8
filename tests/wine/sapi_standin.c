/* Stand-in for the system voice (SAPI 5's SpVoice), for tests only: an in-process COM server that
   the Wine suite registers under the voice's class for one case. Each text is recorded in the file
   that VELMORA_SPEECH_LOG names, with the way it was asked for:
     sapi async purge: TEXT    Speak with SPF_ASYNC and SPF_PURGEBEFORESPEAK ("sync" without
                               SPF_ASYNC, no "purge" without SPF_PURGEBEFORESPEAK)
     sapi-cut: TEXT            a text still being spoken was cut off by a later one
     sapi-done: TEXT           a text was spoken to its end
     sapi-wait: MS             WaitUntilDone was called with that bound
   Speaking a text takes one second. Like a voice that has much to say, a synchronous Speak never
   returns: a caller that waits for it is stuck. */
#define COBJMACROS
#define CINTERFACE
#include <windows.h>
#include <sapi.h>

#include "speech_log.h"

static const CLSID voice_class = {0x96749377, 0x3391, 0x11d2, {0x9e, 0xe3, 0x00, 0xc0, 0x4f, 0x79, 0x73, 0x96}};
static const IID voice_iid = {0x6c44df74, 0x72b9, 0x4992, {0xa1, 0xec, 0xef, 0x99, 0x6e, 0x04, 0x22, 0xd4}};

enum { speaking_ms = 1000 };

typedef struct {
    ISpVoice voice;
    LONG references;
} Voice;

/* What is being spoken: the program shares one voice between all its speaking parts. */
static CRITICAL_SECTION lock;
static CONDITION_VARIABLE changed;
static wchar_t* current;       /* the text being spoken, or NULL */
static DWORD current_started;  /* its start, GetTickCount */

static void log_text(const char* tag, const wchar_t* text) { speech_log_append(tag, text); }

/* Ends the current text when its time is up; called with the lock held. */
static void finish_due(void) {
    if (current != NULL && GetTickCount() - current_started >= speaking_ms) {
        log_text("sapi-done: ", current);
        HeapFree(GetProcessHeap(), 0, current);
        current = NULL;
        WakeAllConditionVariable(&changed);
    }
}

/* Speaks out the current text in the background, as a real voice's own thread does. */
static DWORD WINAPI speaker(void* unused) {
    (void)unused;
    EnterCriticalSection(&lock);
    for (;;) {  /* for the life of the process */
        if (current == NULL) {
            SleepConditionVariableCS(&changed, &lock, INFINITE);
            continue;
        }
        const DWORD elapsed = GetTickCount() - current_started;
        if (elapsed < speaking_ms) SleepConditionVariableCS(&changed, &lock, speaking_ms - elapsed);
        finish_due();
    }
    return 0;
}

static HRESULT STDMETHODCALLTYPE query_interface(ISpVoice* self, REFIID iid, void** out) {
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &voice_iid)) {
        *out = self;
        ISpVoice_AddRef(self);
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}

static ULONG STDMETHODCALLTYPE add_ref(ISpVoice* self) { return (ULONG)InterlockedIncrement(&((Voice*)self)->references); }

static ULONG STDMETHODCALLTYPE release(ISpVoice* self) {
    Voice* voice = (Voice*)self;
    const LONG left = InterlockedDecrement(&voice->references);
    if (left == 0) {
        HeapFree(GetProcessHeap(), 0, voice);
    }
    return (ULONG)left;
}

static HRESULT STDMETHODCALLTYPE speak(ISpVoice* self, LPCWSTR text, DWORD flags, ULONG* stream) {
    (void)self;
    if (stream != NULL) *stream = 1;
    if (text == NULL) return E_POINTER;
    const int async = (flags & SPF_ASYNC) != 0, purge = (flags & SPF_PURGEBEFORESPEAK) != 0;
    log_text(async ? (purge ? "sapi async purge: " : "sapi async: ") : (purge ? "sapi sync purge: " : "sapi sync: "),
             text);
    if (!async) {
        Sleep(INFINITE);
        return S_OK;
    }
    static LONG speaker_started;
    if (InterlockedCompareExchange(&speaker_started, 1, 0) == 0) CreateThread(NULL, 0, speaker, NULL, 0, NULL);
    const size_t bytes = ((size_t)lstrlenW(text) + 1) * sizeof(wchar_t);
    wchar_t* copy = (wchar_t*)HeapAlloc(GetProcessHeap(), 0, bytes);
    if (copy == NULL) return E_OUTOFMEMORY;
    CopyMemory(copy, text, bytes);
    EnterCriticalSection(&lock);
    finish_due();
    if (current != NULL) {
        log_text("sapi-cut: ", current);
        HeapFree(GetProcessHeap(), 0, current);
    }
    current = copy;
    current_started = GetTickCount();
    WakeAllConditionVariable(&changed);
    LeaveCriticalSection(&lock);
    return S_OK;
}

static HRESULT STDMETHODCALLTYPE wait_until_done(ISpVoice* self, ULONG timeout) {
    (void)self;
    wchar_t bound[16];
    wsprintfW(bound, L"%lu", timeout);
    log_text("sapi-wait: ", bound);
    const DWORD start = GetTickCount();
    EnterCriticalSection(&lock);
    for (DWORD elapsed = 0; current != NULL && elapsed < timeout; elapsed = GetTickCount() - start)
        SleepConditionVariableCS(&changed, &lock, timeout - elapsed);
    const int done = current == NULL;
    LeaveCriticalSection(&lock);
    return done ? S_OK : S_FALSE;
}

/* Everything else the voice offers is not needed by the program. */
static HRESULT STDMETHODCALLTYPE set_notify_sink(ISpVoice* s, ISpNotifySink* a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE set_notify_window_message(ISpVoice* s, HWND a, UINT b, WPARAM c, LPARAM d) {
    (void)s; (void)a; (void)b; (void)c; (void)d; return E_NOTIMPL;
}
static HRESULT STDMETHODCALLTYPE set_notify_callback_function(ISpVoice* s, SPNOTIFYCALLBACK* a, WPARAM b, LPARAM c) {
    (void)s; (void)a; (void)b; (void)c; return E_NOTIMPL;
}
static HRESULT STDMETHODCALLTYPE set_notify_callback_interface(ISpVoice* s, ISpNotifyCallback* a, WPARAM b, LPARAM c) {
    (void)s; (void)a; (void)b; (void)c; return E_NOTIMPL;
}
static HRESULT STDMETHODCALLTYPE set_notify_win32_event(ISpVoice* s) { (void)s; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE wait_for_notify_event(ISpVoice* s, DWORD a) { (void)s; (void)a; return E_NOTIMPL; }
static HANDLE STDMETHODCALLTYPE get_notify_event_handle(ISpVoice* s) { (void)s; return NULL; }
static HRESULT STDMETHODCALLTYPE set_interest(ISpVoice* s, ULONGLONG a, ULONGLONG b) { (void)s; (void)a; (void)b; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_events(ISpVoice* s, ULONG a, SPEVENT* b, ULONG* c) { (void)s; (void)a; (void)b; (void)c; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_info(ISpVoice* s, SPEVENTSOURCEINFO* a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE set_output(ISpVoice* s, IUnknown* a, WINBOOL b) { (void)s; (void)a; (void)b; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_output_object_token(ISpVoice* s, ISpObjectToken** a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_output_stream(ISpVoice* s, ISpStreamFormat** a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE pause(ISpVoice* s) { (void)s; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE resume(ISpVoice* s) { (void)s; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE set_voice(ISpVoice* s, ISpObjectToken* a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_voice(ISpVoice* s, ISpObjectToken** a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE speak_stream(ISpVoice* s, IStream* a, DWORD b, ULONG* c) { (void)s; (void)a; (void)b; (void)c; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_status(ISpVoice* s, SPVOICESTATUS* a, LPWSTR* b) { (void)s; (void)a; (void)b; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE skip(ISpVoice* s, LPCWSTR a, LONG b, ULONG* c) { (void)s; (void)a; (void)b; (void)c; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE set_priority(ISpVoice* s, SPVPRIORITY a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_priority(ISpVoice* s, SPVPRIORITY* a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE set_alert_boundary(ISpVoice* s, SPEVENTENUM a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_alert_boundary(ISpVoice* s, SPEVENTENUM* a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE set_rate(ISpVoice* s, LONG a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_rate(ISpVoice* s, LONG* a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE set_volume(ISpVoice* s, USHORT a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_volume(ISpVoice* s, USHORT* a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE set_sync_speak_timeout(ISpVoice* s, ULONG a) { (void)s; (void)a; return E_NOTIMPL; }
static HRESULT STDMETHODCALLTYPE get_sync_speak_timeout(ISpVoice* s, ULONG* a) { (void)s; (void)a; return E_NOTIMPL; }
static HANDLE STDMETHODCALLTYPE speak_complete_event(ISpVoice* s) { (void)s; return NULL; }
static HRESULT STDMETHODCALLTYPE is_ui_supported(ISpVoice* s, LPCWSTR a, void* b, ULONG c, WINBOOL* d) {
    (void)s; (void)a; (void)b; (void)c; (void)d; return E_NOTIMPL;
}
static HRESULT STDMETHODCALLTYPE display_ui(ISpVoice* s, HWND a, LPCWSTR b, LPCWSTR c, void* d, ULONG e) {
    (void)s; (void)a; (void)b; (void)c; (void)d; (void)e; return E_NOTIMPL;
}

static ISpVoiceVtbl voice_methods = {
    query_interface, add_ref, release,
    set_notify_sink, set_notify_window_message, set_notify_callback_function, set_notify_callback_interface,
    set_notify_win32_event, wait_for_notify_event, get_notify_event_handle,
    set_interest, get_events, get_info,
    set_output, get_output_object_token, get_output_stream, pause, resume, set_voice, get_voice, speak,
    speak_stream, get_status, skip, set_priority, get_priority, set_alert_boundary, get_alert_boundary,
    set_rate, get_rate, set_volume, get_volume, wait_until_done, set_sync_speak_timeout,
    get_sync_speak_timeout, speak_complete_event, is_ui_supported, display_ui,
};

/* ---- The class object. */

static HRESULT STDMETHODCALLTYPE factory_query_interface(IClassFactory* self, REFIID iid, void** out) {
    if (IsEqualIID(iid, &IID_IUnknown) || IsEqualIID(iid, &IID_IClassFactory)) {
        *out = self;
        return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE factory_add_ref(IClassFactory* self) { (void)self; return 2; }
static ULONG STDMETHODCALLTYPE factory_release(IClassFactory* self) { (void)self; return 1; }

static HRESULT STDMETHODCALLTYPE create_instance(IClassFactory* self, IUnknown* outer, REFIID iid, void** out) {
    (void)self;
    *out = NULL;
    if (outer != NULL) return CLASS_E_NOAGGREGATION;
    Voice* voice = (Voice*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Voice));
    if (voice == NULL) return E_OUTOFMEMORY;
    voice->voice.lpVtbl = &voice_methods;
    voice->references = 1;
    const HRESULT result = query_interface(&voice->voice, iid, out);
    release(&voice->voice);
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
    if (!IsEqualCLSID(clsid, &voice_class)) return CLASS_E_CLASSNOTAVAILABLE;
    return factory_query_interface(&factory, iid, out);
}

/* The speaking thread runs in the library's code for as long as the process lives. */
__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow(void) { return S_FALSE; }

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void* reserved) {
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&lock);
        InitializeConditionVariable(&changed);
    }
    return TRUE;
}
