/* Stand-in for NVDA's controller client (nvdaControllerClient64.dll), for tests only: NVDA
   runs unless VELMORA_NVDA_STANDIN is "off", and every text is recorded verbatim. */
#include "speech_log.h"

__declspec(dllexport) unsigned long __stdcall nvdaController_testIfRunning(void) {
    wchar_t value[8];
    const DWORD length = GetEnvironmentVariableW(L"VELMORA_NVDA_STANDIN", value, 8);
    /* NVDA's answer when it does not run: RPC_S_SERVER_UNAVAILABLE. */
    return length == 3 && lstrcmpiW(value, L"off") == 0 ? 1722 : 0;
}

__declspec(dllexport) unsigned long __stdcall nvdaController_speakText(const wchar_t* text) {
    speech_log_append("", text);
    return 0;
}

__declspec(dllexport) unsigned long __stdcall nvdaController_cancelSpeech(void) { return 0; }
