/* A stand-in ostrel.exe for the Wine cases of the update hand-over: records how it was started
   and ends with status 0. Appends to the file VELMORA_ARGV_LOG names, one UTF-8 line each:
     cmdline <the command line as the system gave it>
     argc <count>
     arg<i> <argument i, as the C runtime splits the command line>   (i from 1)
     exe <executable file name of the process whose id is argument 1, or "?">
     cwd <the working folder>
   and a last line "end". */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static HANDLE log_file = INVALID_HANDLE_VALUE;

static void put(const char* key, const wchar_t* value) {
    char buffer[4096];
    int size = WideCharToMultiByte(CP_UTF8, 0, value, -1, buffer, sizeof buffer, NULL, NULL);
    if (size <= 0) buffer[0] = '\0';
    char line[4200];
    int length = snprintf(line, sizeof line, "%s %s\n", key, buffer);
    DWORD written;
    WriteFile(log_file, line, (DWORD)length, &written, NULL);
}

static const wchar_t* file_name(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    return name;
}

int wmain(int argc, wchar_t** argv) {
    wchar_t path[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"VELMORA_ARGV_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    log_file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (log_file == INVALID_HANDLE_VALUE) return 0;

    put("cmdline", GetCommandLineW());
    wchar_t text[64];
    swprintf(text, 64, L"%d", argc);
    put("argc", text);
    for (int i = 1; i < argc; ++i) {
        char key[16];
        snprintf(key, sizeof key, "arg%d", i);
        put(key, argv[i]);
    }

    wchar_t exe[MAX_PATH] = L"?";
    if (argc > 1) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)_wtoi(argv[1]));
        if (process != NULL) {
            DWORD size = MAX_PATH;
            if (!QueryFullProcessImageNameW(process, 0, exe, &size)) lstrcpyW(exe, L"?");
            CloseHandle(process);
        }
    }
    put("exe", file_name(exe));

    wchar_t cwd[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, cwd);
    put("cwd", cwd);
    put("end", L"");
    CloseHandle(log_file);
    return 0;
}
