/*
 * Creates and runs one top-level window per object. OpenWindow registers the shared class when
 * needed, fits a DPI-scaled rectangle into the monitor's work area, and creates the window with
 * this object as its creation parameter. HostWindowProc binds the object at WM_NCCREATE and
 * forwards later messages to the virtual HandleMessage. A process-wide live count and a registered
 * flag let the class be unregistered once the last object closes.
 */
#include "host/windows/win32_window.h"

#include "host/window_fit.h"
#include "host/windows/engine_api.h"
#include "host/windows/title_bar_theme.h"

namespace {

constexpr const wchar_t* kWindowClassName = L"HOST_MAIN_WINDOW";
constexpr int kIconResource = 101;
constexpr double kBaseDpi = 96.0;

// Shared by every Win32Window: live_count counts objects constructed and not yet destroyed, and
// registered tells whether the class currently exists.
struct WindowClassState {
    int live_count = 0;
    bool registered = false;
};

WindowClassState& ClassState() {
    static WindowClassState state;
    return state;
}

// Truncates toward zero: 1280 logical pixels at scale 1.5 give 1920, and 101 at 1.25 gives 126.
int Scaled(int logical, double scale) {
    return static_cast<int>(logical * scale);
}

// The window's outer rectangle, its frame included, kept inside the monitor's work area (the
// screen without the taskbar); as asked when the monitor cannot be read.
WindowRect InsideWorkArea(HMONITOR monitor, const WindowRect& wanted) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) {
        return wanted;
    }
    const RECT& work = info.rcWork;
    return FitIntoWorkArea(wanted, {static_cast<int>(work.left), static_cast<int>(work.top),
                                    static_cast<int>(work.right - work.left),
                                    static_cast<int>(work.bottom - work.top)});
}

using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);

void EnableNonClientScaling(HWND window) {
    // The function is looked up at run time, so a User32 without EnableNonClientDpiScaling only
    // skips the call.
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32) {
        return;
    }
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) {
        enable(window);
    }
    FreeLibrary(user32);
}

}  // namespace

Win32Window::Win32Window() {
    // The destructor decrements before calling CloseWindow, so the last object's teardown sees
    // zero and unregisters the class.
    ++ClassState().live_count;
}

Win32Window::~Win32Window() {
    --ClassState().live_count;
    CloseWindow();
}

int Win32Window::LiveCount() {
    return ClassState().live_count;
}

bool Win32Window::ClassRegistered() {
    return ClassState().registered;
}

bool Win32Window::OpenWindow(const std::wstring& title, const Point& origin, const Size& size) {
    // Reopening first destroys any window this object already has, which keeps one window per
    // object.
    CloseWindow();
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WindowClassState& state = ClassState();
    if (!state.registered) {
        WNDCLASSW window_class{};
        window_class.style = CS_HREDRAW | CS_VREDRAW;
        window_class.lpfnWndProc = HostWindowProc;
        window_class.hInstance = instance;
        window_class.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResource));
        window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class.lpszClassName = kWindowClassName;
        // A class left behind by a failed unregistration is still usable.
        state.registered =
            RegisterClassW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    // The monitor is picked from the origin as given, in logical pixels, before any scaling. Its
    // DPI divided by 96 gives the scale, so 144 DPI gives 1.5.
    HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = velmora_monitor_dpi(monitor) / kBaseDpi;
    // Origin and size are both scaled, so a logical origin of (100, 50) at scale 1.5 asks for
    // (150, 75) before the work-area fit.
    const WindowRect placed = InsideWorkArea(
        monitor, {Scaled(origin.x, scale), Scaled(origin.y, scale), Scaled(size.width, scale),
                  Scaled(size.height, scale)});

    // Passing this as the creation parameter lets HostWindowProc set window_handle_ during
    // WM_NCCREATE, before CreateWindowExW returns. Without WS_VISIBLE the window stays hidden
    // until Reveal.
    HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, placed.x,
                                  placed.y, placed.width, placed.height, nullptr, nullptr, instance,
                                  this);
    if (!window) {
        return false;
    }
    ApplyTitleBarTheme(window);
    return OnWindowCreated();
}

void Win32Window::CloseWindow() {
    // The hook runs before the handle is cleared, so a subclass still sees its window.
    OnWindowDestroying();
    if (window_handle_) {
        HWND window = window_handle_;
        window_handle_ = nullptr;
        // Destroyed on purpose: its last messages no longer reach this object, so a window
        // replaced by OpenWindow or closed by the destructor never posts the quit message.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
    child_content_ = nullptr;
    WindowClassState& state = ClassState();
    // The class is unregistered only when no object is alive, as in the last destructor's call. A
    // failed unregistration keeps the flag set, so a later OpenWindow reuses the class.
    if (state.live_count == 0 && state.registered) {
        if (UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr))) {
            state.registered = false;
        }
    }
}

void Win32Window::AttachContent(HWND content) {
    child_content_ = content;
    // Reparenting makes the content a child window. FillClientArea sizes it to the client area,
    // and later WM_SIZE messages keep it that size.
    SetParent(content, window_handle_);
    FillClientArea();
    SetFocus(content);
}

void Win32Window::SetQuitWhenClosed(bool quit_when_closed) {
    quit_on_close_ = quit_when_closed;
}

void Win32Window::Reveal() {
    ShowWindow(window_handle_, SW_SHOWNORMAL);
}

RECT Win32Window::ClientArea() const {
    RECT area{};
    GetClientRect(window_handle_, &area);
    return area;
}

void Win32Window::FillClientArea() const {
    const RECT area = ClientArea();
    MoveWindow(child_content_, area.left, area.top, area.right - area.left, area.bottom - area.top,
               TRUE);
}

LRESULT CALLBACK Win32Window::HostWindowProc(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* object = static_cast<Win32Window*>(create->lpCreateParams);
        // Stores the object passed to CreateWindowExW, so every later message of this window
        // reaches HandleMessage.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        EnableNonClientScaling(window);
        object->window_handle_ = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // The value is null before WM_NCCREATE and after CloseWindow clears it, so those messages get
    // default handling only.
    auto* object = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (object) {
        return object->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // Cleared first so that CloseWindow does not destroy the window again; CloseWindow
            // still runs the hook and drops the content handle.
            window_handle_ = nullptr;
            CloseWindow();
            // Reached only when the window is destroyed from outside, because CloseWindow detaches
            // the object before it calls DestroyWindow.
            if (quit_on_close_) {
                PostQuitMessage(0);
            }
            return 0;
        case WM_DPICHANGED: {
            // lParam points to the rectangle the system suggests for the new DPI; it is applied as
            // is, without changing Z order or activation.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            if (!suggested) {
                return 0;
            }
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            if (child_content_) {
                FillClientArea();
            }
            return 0;
        case WM_ACTIVATE:
            if (child_content_) {
                SetFocus(child_content_);
            }
            return 0;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            // Rereads the theme value and reapplies it to the title bar.
            ApplyTitleBarTheme(window);
            return 0;
        default:
            // The message's own window: after WM_DESTROY the object's handle is already cleared,
            // and WM_NCDESTROY still needs its default handling.
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Window::OnWindowCreated() {
    return true;
}

void Win32Window::OnWindowDestroying() {}
