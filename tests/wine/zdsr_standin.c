/* Stand-in for ZDSR's client (ZDSRAPI_x64.dll), for tests only: ZDSR never runs, so a text
   reaching it is a fault and is recorded with a "zdsr: " mark. */
#include "speech_log.h"

__declspec(dllexport) int __stdcall InitTTS(int type, const wchar_t* channel, BOOL key_down_interrupt) {
    (void)type;
    (void)channel;
    (void)key_down_interrupt;
    return 0;
}

__declspec(dllexport) int __stdcall Speak(const wchar_t* text, BOOL interrupt) {
    (void)interrupt;
    speech_log_append("zdsr: ", text);
    return 0;
}

/* 1: ZDSR is not running. */
__declspec(dllexport) int __stdcall GetSpeakState(void) { return 1; }

__declspec(dllexport) void __stdcall StopSpeak(void) {}
