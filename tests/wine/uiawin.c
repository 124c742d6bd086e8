/* uiawin.exe TITLE LOG
   A plug-in window of standard controls for the UI Automation cases: exactly that title, at
   (100, 50), 600 by 400, brought to the front. Its controls, in order:
     "Load" button, "Voice" group box, "Poly" and "Mono" radio buttons, "Volume" trackbar (0 to
     100 at 40, line size 3, page size 20), "Articulation" combo box, "Save" button, "Patch"
     label, and the patch name's edit box holding "Grand Piano".
   Writes to LOG "ready" once shown, then one line for each of these:
     focus NAME       a control got the keyboard focus
     click NAME       a button was clicked ("Load" also replaces the edit box by the static
                      text "Warm Pad", so that the patch name is read once from a Text pattern
                      and once from a name)
     select NAME      a radio button was clicked, and is now the checked one
     dropdown NAME    the combo box's list opened
     slider N         the trackbar was set to N
     title TEXT       the window's title was changed */
#include <stdio.h>
/* windows.h first: the others build on it. */
/* clang-format off */
#include <windows.h>
#include <commctrl.h>
/* clang-format on */

enum { id_load = 101, id_voice, id_poly, id_mono, id_volume, id_articulation, id_save, id_label, id_patch };

static HANDLE log_file = INVALID_HANDLE_VALUE;
static HWND main_window;

static void log_line(const char* format, const wchar_t* text) {
    char utf8[512] = "";
    if (text != NULL) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, NULL, NULL);
    char line[600];
    snprintf(line, sizeof line, format, utf8);
    lstrcatA(line, "\n");
    DWORD written;
    WriteFile(log_file, line, (DWORD)lstrlenA(line), &written, NULL);
    FlushFileBuffers(log_file);
}

static const wchar_t* name_of(HWND control) {
    switch (GetDlgCtrlID(control)) {
        case id_load:
            return L"Load";
        case id_poly:
            return L"Poly";
        case id_mono:
            return L"Mono";
        case id_articulation:
            return L"Articulation";
        case id_volume:
            return L"Volume";
        case id_save:
            return L"Save";
        case id_patch:
            return L"Patch";
    }
    return L"?";
}

/* Every control is subclassed to report its focus; the trackbar also reports its positions and
   ignores the keyboard, so that it moves by UI Automation alone. */
static LRESULT CALLBACK control_proc(HWND control, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROC original = (WNDPROC)GetWindowLongPtrW(control, GWLP_USERDATA);
    switch (message) {
        case WM_SETFOCUS:
            log_line("focus %s", name_of(control));
            break;
        case TBM_SETPOS: {
            wchar_t position[16];
            wsprintfW(position, L"%ld", (long)lparam);
            log_line("slider %s", position);
            break;
        }
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            if (GetDlgCtrlID(control) == id_volume) return 0;
            break;
    }
    return CallWindowProcW(original, control, message, wparam, lparam);
}

static HWND add_control(const wchar_t* window_class, const wchar_t* text, DWORD style, int id, int x, int y,
                        int width, int height) {
    HWND control = CreateWindowExW(0, window_class, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                                   main_window, (HMENU)(INT_PTR)id, GetModuleHandleW(NULL), NULL);
    if (control == NULL) {
        fprintf(stderr, "uiawin: cannot make the control %d (error %lu)\n", id, GetLastError());
        ExitProcess(2);
    }
    SetWindowLongPtrW(control, GWLP_USERDATA,
                      SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)control_proc));
    return control;
}

static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_COMMAND: {
            HWND control = (HWND)lparam;
            const int id = LOWORD(wparam), code = HIWORD(wparam);
            if (code == BN_CLICKED && (id == id_load || id == id_save)) {
                log_line("click %s", name_of(control));
                if (id == id_load) {
                    DestroyWindow(GetDlgItem(window, id_patch));
                    add_control(L"Static", L"Warm Pad", SS_LEFT, id_patch, 130, 220, 300, 20);
                }
            } else if (code == BN_CLICKED && (id == id_poly || id == id_mono)) {
                CheckRadioButton(window, id_poly, id_mono, id);
                log_line("select %s", name_of(control));
            } else if (code == CBN_DROPDOWN) {
                log_line("dropdown %s", name_of(control));
            }
            return 0;
        }
        case WM_SETTEXT:
            log_line("title %s", (const wchar_t*)lparam);
            break;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: uiawin TITLE LOG\n");
        return 2;
    }
    log_file = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    if (log_file == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "uiawin: cannot open the log (error %lu)\n", GetLastError());
        return 2;
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    WNDCLASSW window_class = {0};
    window_class.lpfnWndProc = window_proc;
    window_class.hInstance = GetModuleHandleW(NULL);
    window_class.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    window_class.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    window_class.lpszClassName = L"VelmoraControlsWindow";
    RegisterClassW(&window_class);
    main_window = CreateWindowExW(0, window_class.lpszClassName, argv[1], WS_POPUP | WS_CLIPCHILDREN, 100, 50,
                                  600, 400, NULL, NULL, window_class.hInstance, NULL);
    if (main_window == NULL) {
        fprintf(stderr, "uiawin: CreateWindowExW failed (error %lu)\n", GetLastError());
        return 2;
    }

    add_control(L"Button", L"Load", BS_PUSHBUTTON | WS_TABSTOP, id_load, 20, 20, 100, 30);
    add_control(L"Button", L"Voice", BS_GROUPBOX, id_voice, 20, 60, 200, 90);
    add_control(L"Button", L"Poly", BS_RADIOBUTTON | WS_GROUP | WS_TABSTOP, id_poly, 40, 85, 150, 25);
    add_control(L"Button", L"Mono", BS_RADIOBUTTON, id_mono, 40, 115, 150, 25);
    HWND volume = add_control(TRACKBAR_CLASSW, L"Volume", TBS_HORZ | WS_TABSTOP, id_volume, 240, 20, 300, 40);
    SendMessageW(volume, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
    SendMessageW(volume, TBM_SETLINESIZE, 0, 3);
    SendMessageW(volume, TBM_SETPAGESIZE, 0, 20);
    /* Set before the log is written to, through the original procedure: no "slider" line. */
    CallWindowProcW((WNDPROC)GetWindowLongPtrW(volume, GWLP_USERDATA), volume, TBM_SETPOS, TRUE, 40);
    HWND articulation = add_control(L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP,
                                    id_articulation, 240, 80, 200, 120);
    SendMessageW(articulation, CB_ADDSTRING, 0, (LPARAM)L"Sustain");
    SendMessageW(articulation, CB_ADDSTRING, 0, (LPARAM)L"Staccato");
    SendMessageW(articulation, CB_SETCURSEL, 0, 0);
    add_control(L"Button", L"Save", BS_PUSHBUTTON | WS_TABSTOP, id_save, 20, 170, 100, 30);
    add_control(L"Static", L"Patch", SS_LEFT, id_label, 20, 220, 100, 20);
    add_control(L"Edit", L"Grand Piano", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, id_patch, 130, 218, 300,
                24);

    ShowWindow(main_window, SW_SHOW);
    UpdateWindow(main_window);
    SetForegroundWindow(main_window);
    log_line("ready", NULL);

    MSG message;
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
