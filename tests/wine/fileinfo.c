/* fileinfo.exe FILE: prints what a program file's resources say, one "name: value" a line:
     file-version, product-version   from the fixed part of the version resource
     ProductName, FileDescription, OriginalFilename, FileVersion, ProductVersion
                                     from its strings (the first language listed)
     manifest                        the application manifest (resource 1 of type RT_MANIFEST),
                                     as one line
   Exit status: 0 done, 1 no version resource, 2 bad usage, 3 no manifest. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static void print_utf8(const char* name, const wchar_t* text) {
    char buffer[4096];
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL) > 0) printf("%s: %s\n", name, buffer);
}

static int version(const wchar_t* file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) return 1;
    void* data = malloc(size);
    if (data == NULL || !GetFileVersionInfoW(file, 0, size, data)) return 1;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    if (VerQueryValueW(data, L"\\", (void**)&fixed, &length) && fixed != NULL) {
        printf("file-version: %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS), (unsigned)LOWORD(fixed->dwFileVersionMS),
               (unsigned)HIWORD(fixed->dwFileVersionLS), (unsigned)LOWORD(fixed->dwFileVersionLS));
        printf("product-version: %u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwProductVersionMS),
               (unsigned)LOWORD(fixed->dwProductVersionMS), (unsigned)HIWORD(fixed->dwProductVersionLS),
               (unsigned)LOWORD(fixed->dwProductVersionLS));
    }
    WORD* translation = NULL;
    if (VerQueryValueW(data, L"\\VarFileInfo\\Translation", (void**)&translation, &length) && length >= 4) {
        static const wchar_t* names[] = {L"ProductName", L"FileDescription", L"OriginalFilename", L"FileVersion",
                                         L"ProductVersion"};
        for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
            wchar_t path[128];
            wsprintfW(path, L"\\StringFileInfo\\%04x%04x\\%s", translation[0], translation[1], names[i]);
            wchar_t* value = NULL;
            if (VerQueryValueW(data, path, (void**)&value, &length) && value != NULL) {
                char name[64];
                WideCharToMultiByte(CP_UTF8, 0, names[i], -1, name, sizeof name, NULL, NULL);
                print_utf8(name, value);
            }
        }
    }
    free(data);
    return 0;
}

static int manifest(const wchar_t* file) {
    HMODULE module = LoadLibraryExW(file, NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == NULL) return 3;
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    HGLOBAL loaded = found != NULL ? LoadResource(module, found) : NULL;
    const char* text = loaded != NULL ? (const char*)LockResource(loaded) : NULL;
    if (text == NULL) return 3;
    const DWORD size = SizeofResource(module, found);
    fputs("manifest: ", stdout);
    for (DWORD i = 0; i < size; ++i) putchar(text[i] == '\r' || text[i] == '\n' ? ' ' : text[i]);
    putchar('\n');
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fileinfo FILE\n");
        return 2;
    }
    const int version_status = version(argv[1]);
    const int manifest_status = manifest(argv[1]);
    fflush(stdout);
    return version_status != 0 ? version_status : manifest_status;
}
