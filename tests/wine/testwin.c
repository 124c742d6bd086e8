/* testwin.exe TITLE LEFT TOP WIDTH HEIGHT CLICKLOG
   A top-level window standing in for a plug-in window: exactly that title and window
   rectangle, brought to the front. Writes "ready" to CLICKLOG once shown, then one line
   "click X Y" (screen coordinates) for every left button press it receives. */
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static HANDLE click_log = INVALID_HANDLE_VALUE;

static void log_line(const char* line) {
    DWORD written;
    WriteFile(click_log, line, (DWORD)strlen(line), &written, NULL);
    FlushFileBuffers(click_log);
}

static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_LBUTTONDOWN: {
            POINT point = {(short)LOWORD(lparam), (short)HIWORD(lparam)};
            ClientToScreen(window, &point);
            char line[64];
            snprintf(line, sizeof line, "click %ld %ld\n", (long)point.x, (long)point.y);
            log_line(line);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 7) {
        fprintf(stderr, "usage: testwin TITLE LEFT TOP WIDTH HEIGHT CLICKLOG\n");
        return 2;
    }
    const int left = _wtoi(argv[2]), top = _wtoi(argv[3]), width = _wtoi(argv[4]), height = _wtoi(argv[5]);
    click_log = CreateFileW(argv[6], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
    if (click_log == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "testwin: cannot open the click log (error %lu)\n", GetLastError());
        return 2;
    }

    WNDCLASSW window_class = {0};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = GetModuleHandleW(NULL);
    window_class.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    window_class.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    window_class.lpszClassName = L"VelmoraTestWindow";
    RegisterClassW(&window_class);

    /* A popup has no frame, so its window rectangle is exactly the one asked for. */
    HWND window = CreateWindowExW(0, window_class.lpszClassName, argv[1], WS_POPUP | WS_VISIBLE, left, top, width,
                                  height, NULL, NULL, window_class.hInstance, NULL);
    if (window == NULL) {
        fprintf(stderr, "testwin: CreateWindowExW failed (error %lu)\n", GetLastError());
        return 2;
    }
    UpdateWindow(window);
    SetForegroundWindow(window);

    RECT rect;
    GetWindowRect(window, &rect);
    if (rect.left != left || rect.top != top || rect.right - rect.left != width || rect.bottom - rect.top != height) {
        fprintf(stderr, "testwin: the window rectangle is %ld %ld %ld %ld\n", (long)rect.left, (long)rect.top,
                (long)rect.right, (long)rect.bottom);
        return 2;
    }
    log_line("ready\n");

    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
