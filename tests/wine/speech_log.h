/* Shared by the stand-in screen-reader clients: appends one text as a UTF-8 line to the file
   that VELMORA_SPEECH_LOG names, so a test outside the process can read what was spoken. */
#pragma once

#include <windows.h>

static void speech_log_append(const char* tag, const wchar_t* text) {
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"VELMORA_SPEECH_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH || text == NULL) return;

    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, NULL, 0, NULL, NULL);
    if (size <= 0) return;
    size_t tag_length = lstrlenA(tag);
    char* line = (char*)HeapAlloc(GetProcessHeap(), 0, tag_length + (size_t)size + 1);
    if (line == NULL) return;
    CopyMemory(line, tag, tag_length);
    WideCharToMultiByte(CP_UTF8, 0, text, -1, line + tag_length, size, NULL, NULL);
    size_t total = tag_length + (size_t)size - 1;
    /* One text, one line: a line break inside the text would split it. */
    for (size_t i = tag_length; i < total; ++i)
        if (line[i] == '\n' || line[i] == '\r') line[i] = ' ';
    line[total++] = '\n';

    /* Append-only access makes each write land at the end, even from two processes. */
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(file, line, (DWORD)total, &written, NULL);
        CloseHandle(file);
    }
    HeapFree(GetProcessHeap(), 0, line);
}
