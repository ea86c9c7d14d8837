// The reference of the Windows start-up benchmark: the least a Win32 program does to show a
// window of the host's size, at the host's place, and paint it once. With VELMORA_START_MARK set
// it writes the performance counter at its first paint to that file and closes.
#include <windows.h>

#include <cstdio>

namespace {

bool g_marked = false;

void Mark(HWND window) {
    wchar_t path[1024];
    const DWORD length = GetEnvironmentVariableW(L"VELMORA_START_MARK", path, 1024);
    if (length == 0 || length >= 1024) {
        return;
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (FILE* file = _wfopen(path, L"wb")) {
        std::fprintf(file, "%lld\n", static_cast<long long>(now.QuadPart));
        std::fclose(file);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT area;
            GetClientRect(window, &area);
            HBRUSH fill = CreateSolidBrush(RGB(0x21, 0x96, 0xF3));
            FillRect(dc, &area, fill);
            DeleteObject(fill);
            EndPaint(window, &paint);
            if (!g_marked && IsWindowVisible(window)) {
                g_marked = true;
                Mark(window);
            }
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
    WNDCLASSW window_class{};
    window_class.style = CS_HREDRAW | CS_VREDRAW;
    window_class.lpfnWndProc = WindowProc;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = L"MINIMAL_WINDOW";
    RegisterClassW(&window_class);
    HWND window = CreateWindowExW(0, L"MINIMAL_WINDOW", L"Velmora", WS_OVERLAPPEDWINDOW, 10, 10,
                                  1280, 720, nullptr, nullptr, instance, nullptr);
    if (!window) {
        return 1;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
