/* wininput.exe: the test's hands on the Windows desktop.
     keys VK1 VK2 ...            press the virtual keys in order, then release them in reverse
     down VK1 VK2 ...            press the virtual keys in order and leave them down
     up VK1 VK2 ...              release the virtual keys in order
     altgr VK                    AltGr+VK as Windows reports AltGr: a left Ctrl with the time
                                 stamp of the right Alt that follows it, on press and release
     closebox CAPTION [BUTTON]   wait for the message box with that caption, print its text,
                                 press BUTTON (default IDOK) and wait until the box is gone
     foreground TITLE            bring the window with exactly that title to the front
     title TITLE NEW             give the window with exactly that title the title NEW
     pointer X Y                 move the mouse pointer to the screen point (X, Y)
     front                       print the foreground window's title
     pid EXE                     wait for a process with that executable name, print its id
   Waits end after WININPUT_TIMEOUT_MS (default 30000). Exit status: 0 done, 1 not found in
   time, 2 bad usage, 3 the box stayed open, 4 SendInput refused. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
#include <tlhelp32.h>

static DWORD timeout_ms(void) {
    wchar_t value[32];
    DWORD length = GetEnvironmentVariableW(L"WININPUT_TIMEOUT_MS", value, 32);
    return length > 0 && length < 32 ? (DWORD)_wtoi(value) : 30000;
}

static void print_utf8(const wchar_t* text) {
    char buffer[4096];
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, NULL, NULL);
    if (size > 0) printf("%s\n", buffer);
    fflush(stdout);
}

static int is_extended(WORD vk) {
    switch (vk) {
        case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END: case VK_PRIOR:
        case VK_NEXT: case VK_INSERT: case VK_DELETE: case VK_RCONTROL: case VK_RMENU: case VK_DIVIDE:
        case VK_NUMLOCK: case VK_LWIN: case VK_RWIN: case VK_APPS:
            return 1;
    }
    return 0;
}

static void key_input(INPUT* input, WORD vk, int up) {
    ZeroMemory(input, sizeof *input);
    input->type = INPUT_KEYBOARD;
    input->ki.wVk = vk;
    input->ki.wScan = (WORD)MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    input->ki.dwFlags = (is_extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0) | (up ? KEYEVENTF_KEYUP : 0);
}

static int keys(int count, wchar_t** codes) {
    if (count == 0 || count > 16) return 2;
    INPUT inputs[32];
    for (int i = 0; i < count; ++i) {
        int vk = _wtoi(codes[i]);
        if (vk <= 0 || vk > 254) return 2;
        key_input(&inputs[i], (WORD)vk, 0);
        key_input(&inputs[2 * count - 1 - i], (WORD)vk, 1);
    }
    UINT sent = SendInput((UINT)(2 * count), inputs, sizeof(INPUT));
    return sent == (UINT)(2 * count) ? 0 : 4;
}

/* One direction only: a key held down across calls, as a modifier is while other keys come. */
static int press_or_release(int count, wchar_t** codes, int up) {
    if (count == 0 || count > 16) return 2;
    INPUT inputs[16];
    for (int i = 0; i < count; ++i) {
        int vk = _wtoi(codes[i]);
        if (vk <= 0 || vk > 254) return 2;
        key_input(&inputs[i], (WORD)vk, up);
    }
    return SendInput((UINT)count, inputs, sizeof(INPUT)) == (UINT)count ? 0 : 4;
}

static int altgr(const wchar_t* code) {
    const int vk = _wtoi(code);
    if (vk <= 0 || vk > 254) return 2;
    INPUT press[4];
    const DWORD pressed = GetTickCount();
    key_input(&press[0], VK_LCONTROL, 0);
    key_input(&press[1], VK_RMENU, 0);
    press[0].ki.time = press[1].ki.time = pressed;
    key_input(&press[2], (WORD)vk, 0);
    key_input(&press[3], (WORD)vk, 1);
    if (SendInput(4, press, sizeof(INPUT)) != 4) return 4;
    INPUT release[2];
    const DWORD released = GetTickCount() + 1;
    key_input(&release[0], VK_LCONTROL, 1);
    key_input(&release[1], VK_RMENU, 1);
    release[0].ki.time = release[1].ki.time = released;
    return SendInput(2, release, sizeof(INPUT)) == 2 ? 0 : 4;
}

static int closebox(const wchar_t* caption, WPARAM button) {
    const DWORD start = GetTickCount();
    HWND box;
    while ((box = FindWindowW(L"#32770", caption)) == NULL) {
        if (GetTickCount() - start > timeout_ms()) return 1;
        Sleep(20);
    }
    /* The text of a message box is its static control 0xFFFF. */
    wchar_t text[1024] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    print_utf8(text);
    PostMessageW(box, WM_COMMAND, button, 0);
    while (IsWindow(box)) {
        if (GetTickCount() - start > timeout_ms()) return 3;
        Sleep(20);
    }
    return 0;
}

static int foreground(const wchar_t* title) {
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowW(NULL, title);
        if (window != NULL) {
            if (GetForegroundWindow() == window) return 0;
            SetForegroundWindow(window);
        }
        if (GetTickCount() - start > timeout_ms()) return 1;
        Sleep(20);
    }
}

static int retitle(const wchar_t* title, const wchar_t* new_title) {
    const DWORD start = GetTickCount();
    HWND window;
    while ((window = FindWindowW(NULL, title)) == NULL) {
        if (GetTickCount() - start > timeout_ms()) return 1;
        Sleep(20);
    }
    return SetWindowTextW(window, new_title) ? 0 : 1;
}

static int pointer(const wchar_t* x, const wchar_t* y) {
    POINT at;
    if (!SetCursorPos(_wtoi(x), _wtoi(y)) || !GetCursorPos(&at)) return 4;
    return at.x == _wtoi(x) && at.y == _wtoi(y) ? 0 : 4;
}

static int front(void) {
    wchar_t title[1024] = L"";
    HWND window = GetForegroundWindow();
    if (window != NULL) GetWindowTextW(window, title, 1024);
    print_utf8(title);
    return 0;
}

static int pid_of(const wchar_t* executable) {
    const DWORD start = GetTickCount();
    for (;;) {
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snapshot != INVALID_HANDLE_VALUE) {
            PROCESSENTRY32W entry;
            entry.dwSize = sizeof entry;
            for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
                if (_wcsicmp(entry.szExeFile, executable) == 0) {
                    CloseHandle(snapshot);
                    printf("%lu\n", (unsigned long)entry.th32ProcessID);
                    fflush(stdout);
                    return 0;
                }
            }
            CloseHandle(snapshot);
        }
        if (GetTickCount() - start > timeout_ms()) return 1;
        Sleep(20);
    }
}

int wmain(int argc, wchar_t** argv) {
    if (argc >= 2 && wcscmp(argv[1], L"keys") == 0) return keys(argc - 2, argv + 2);
    if (argc >= 2 && wcscmp(argv[1], L"down") == 0) return press_or_release(argc - 2, argv + 2, 0);
    if (argc >= 2 && wcscmp(argv[1], L"up") == 0) return press_or_release(argc - 2, argv + 2, 1);
    if (argc == 3 && wcscmp(argv[1], L"altgr") == 0) return altgr(argv[2]);
    if ((argc == 3 || argc == 4) && wcscmp(argv[1], L"closebox") == 0)
        return closebox(argv[2], argc == 4 ? (WPARAM)_wtoi(argv[3]) : IDOK);
    if (argc == 3 && wcscmp(argv[1], L"foreground") == 0) return foreground(argv[2]);
    if (argc == 4 && wcscmp(argv[1], L"title") == 0) return retitle(argv[2], argv[3]);
    if (argc == 4 && wcscmp(argv[1], L"pointer") == 0) return pointer(argv[2], argv[3]);
    if (argc == 2 && wcscmp(argv[1], L"front") == 0) return front();
    if (argc == 3 && wcscmp(argv[1], L"pid") == 0) return pid_of(argv[2]);
    fprintf(stderr, "usage: wininput keys VK... | down VK... | up VK... | altgr VK | closebox CAPTION [BUTTON] |\n"
                    "       foreground TITLE | title TITLE NEW | pointer X Y | front | pid EXE\n");
    return 2;
}
