/* Stand-in for NVDA's controller client (nvdaControllerClient64.dll), for tests only: NVDA
   always runs, and every text is recorded verbatim. */
#include "speech_log.h"

__declspec(dllexport) unsigned long __stdcall nvdaController_testIfRunning(void) { return 0; }

__declspec(dllexport) unsigned long __stdcall nvdaController_speakText(const wchar_t* text) {
    speech_log_append("", text);
    return 0;
}

__declspec(dllexport) unsigned long __stdcall nvdaController_cancelSpeech(void) { return 0; }
