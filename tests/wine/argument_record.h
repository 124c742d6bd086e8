/* Shared by the stand-in programs that record how they were started: "KEY value" lines in UTF-8,
   appended to the file an environment variable names. */
#pragma once

#include <stdio.h>
#include <windows.h>

static HANDLE record_file = INVALID_HANDLE_VALUE;

/* Opens the file VARIABLE names; without it nothing is recorded. */
static int record_open(const wchar_t* variable) {
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(variable, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    record_file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    return record_file != INVALID_HANDLE_VALUE;
}

static void record_put(const char* key, const wchar_t* value) {
    if (record_file == INVALID_HANDLE_VALUE) return;
    char buffer[8192];
    int size = WideCharToMultiByte(CP_UTF8, 0, value, -1, buffer, sizeof buffer, NULL, NULL);
    if (size <= 0) buffer[0] = '\0';
    char line[8300];
    int length = snprintf(line, sizeof line, "%s %s\n", key, buffer);
    DWORD written;
    WriteFile(record_file, line, (DWORD)length, &written, NULL);
}

/* "argc <count>", then "arg<i> <argument i, as the C runtime splits the command line>". */
static void record_arguments(int argc, wchar_t** argv) {
    wchar_t text[64];
    swprintf(text, 64, L"%d", argc);
    record_put("argc", text);
    for (int i = 1; i < argc; ++i) {
        char key[16];
        snprintf(key, sizeof key, "arg%d", i);
        record_put(key, argv[i]);
    }
}

static void record_close(void) {
    if (record_file != INVALID_HANDLE_VALUE) CloseHandle(record_file);
    record_file = INVALID_HANDLE_VALUE;
}
