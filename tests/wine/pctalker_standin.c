/* Stand-in for PC-Talker's client (pctkusr64.dll), for tests only: PC-Talker never runs, so a
   text reaching it is a fault and is recorded with a "pc-talker: " mark. */
#include "speech_log.h"

__declspec(dllexport) BOOL PCTKStatus(void) { return FALSE; }

__declspec(dllexport) BOOL PCTKPRead(char* text, int mode, BOOL interrupt) {
    (void)mode;
    (void)interrupt;
    if (text == NULL) return FALSE;
    int size = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    if (size <= 0) return FALSE;
    wchar_t* wide = (wchar_t*)HeapAlloc(GetProcessHeap(), 0, (size_t)size * sizeof(wchar_t));
    if (wide == NULL) return FALSE;
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide, size);
    speech_log_append("pc-talker: ", wide);
    HeapFree(GetProcessHeap(), 0, wide);
    return TRUE;
}
