/* A stand-in ostrel.exe for the Wine cases of the update hand-over: records how it was started
   and ends with status 0. Appends to the file VELMORA_ARGV_LOG names, one UTF-8 line each:
     cmdline <the command line as the system gave it>
     argc <count>
     arg<i> <argument i, as the C runtime splits the command line>   (i from 1)
     exe <executable file name of the process whose id is argument 1, or "?">
     cwd <the working folder>
   and a last line "end". */
#include <stdlib.h>
#include <windows.h>

#include "argument_record.h"

static const wchar_t* file_name(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
        if (*p == L'\\' || *p == L'/') name = p + 1;
    return name;
}

int wmain(int argc, wchar_t** argv) {
    if (!record_open(L"VELMORA_ARGV_LOG")) return 0;
    record_put("cmdline", GetCommandLineW());
    record_arguments(argc, argv);

    wchar_t exe[MAX_PATH] = L"?";
    if (argc > 1) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)_wtoi(argv[1]));
        if (process != NULL) {
            DWORD size = MAX_PATH;
            if (!QueryFullProcessImageNameW(process, 0, exe, &size)) lstrcpyW(exe, L"?");
            CloseHandle(process);
        }
    }
    record_put("exe", file_name(exe));

    wchar_t cwd[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, cwd);
    record_put("cwd", cwd);
    record_put("end", L"");
    record_close();
    return 0;
}
