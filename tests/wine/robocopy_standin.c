/* A stand-in robocopy.exe for the Wine cases of the update script: Wine's robocopy is a stub that
   copies nothing, and the interpreter looks for a command in the current folder before PATH, so a
   case puts this one into Ostrel's working folder.

   robocopy SOURCE DESTINATION /MOVE /E: moves every file and folder of SOURCE into DESTINATION
   (made, with its parents, when missing), over files of the same name, through wide names; SOURCE
   itself stays, emptied. Other switches are refused with status 16.

   Appends to the file VELMORA_ROBOCOPY_LOG names, one UTF-8 line each:
     argc <count>
     arg<i> <argument i, as the C runtime splits the command line>   (i from 1)
     cwd <the working folder>
     moved <path below SOURCE>    (one line for each file moved)
   and a last line "end <exit status>". Exit status as robocopy's: 0 nothing moved, 1 files
   moved, 8 a failure, 16 a usage error. */
#include <wchar.h>
#include <windows.h>

#include "argument_record.h"

static int join(wchar_t* out, size_t size, const wchar_t* folder, const wchar_t* name) {
    int length = swprintf(out, size, L"%ls\\%ls", folder, name);
    return length > 0 && (size_t)length < size;
}

/* Makes the folder and every missing parent. */
static int make_folders(const wchar_t* folder) {
    wchar_t path[4096];
    if (wcslen(folder) >= 4096) return 0;
    wcscpy(path, folder);
    for (wchar_t* p = path; *p; ++p) {
        if ((*p != L'\\' && *p != L'/') || p == path || p[-1] == L':') continue;
        wchar_t kept = *p;
        *p = L'\0';
        CreateDirectoryW(path, NULL);
        *p = kept;
    }
    return CreateDirectoryW(path, NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

static int moved = 0;

/* Moves the content of FROM into TO; RELATIVE names FROM below the source, for the log. */
static int move_content(const wchar_t* from, const wchar_t* to, const wchar_t* relative) {
    if (!make_folders(to)) return 0;
    wchar_t pattern[4096];
    if (!join(pattern, 4096, from, L"*")) return 0;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    int ok = 1;
    do {
        if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
        wchar_t source[4096], destination[4096], name[4096];
        if (!join(source, 4096, from, entry.cFileName) || !join(destination, 4096, to, entry.cFileName)) {
            ok = 0;
            continue;
        }
        if (*relative)
            join(name, 4096, relative, entry.cFileName);
        else
            wcscpy(name, entry.cFileName);
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ok = move_content(source, destination, name) && RemoveDirectoryW(source) && ok;
        } else if (MoveFileExW(source, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
            record_put("moved", name);
            ++moved;
        } else {
            ok = 0;
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return ok;
}

static int finish(int status) {
    wchar_t text[16];
    swprintf(text, 16, L"%d", status);
    record_put("end", text);
    record_close();
    return status;
}

int wmain(int argc, wchar_t** argv) {
    record_open(L"VELMORA_ROBOCOPY_LOG");
    record_arguments(argc, argv);
    wchar_t cwd[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, cwd);
    record_put("cwd", cwd);

    if (argc != 5 || _wcsicmp(argv[3], L"/MOVE") != 0 || _wcsicmp(argv[4], L"/E") != 0) return finish(16);
    if (!move_content(argv[1], argv[2], L"")) return finish(8);
    return finish(moved > 0 ? 1 : 0);
}
