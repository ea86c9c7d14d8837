/*
 * Builds two native windows of one private class: a hidden popup that parks a visible child, the
 * holder, until the holder is reparented elsewhere. embed wraps the holder as a foreign QWindow
 * and makes the widget's native window its Qt child. From then on, the shared window procedure
 * resizes the view whenever the holder is resized and passes focus on to it. The holder stores a
 * pointer to its NativeViewHost in GWLP_USERDATA, which the procedure reads back. The destructor
 * unparents the view, deletes the wrapper, and clears that pointer before destroying the windows.
 */
#include "engine/windows/native_view_host.h"

#include <QWidget>
#include <QWindow>

namespace vengine {

namespace {

constexpr const wchar_t* kClassName = L"VELMORA_ENGINE_VIEW";

// Finds the module that holds this code from the address of this very function, without taking a
// reference that would need releasing; the class is registered under that instance.
HINSTANCE moduleInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&moduleInstance), &module);
    return module;
}

// A class already registered under the name counts as success, so any number of hosts share one
// registration.
bool registerClass(WNDPROC procedure) {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExW(moduleInstance(), kClassName, &existing)) {
        return true;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = moduleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExW(&windowClass) != 0;
}

}  // namespace

NativeViewHost::NativeViewHost(int width, int height) {
    if (!registerClass(&NativeViewHost::procedure)) {
        return;
    }
    // The hidden popup gives the holder a parent: a WS_CHILD window cannot be created without one.
    parking_ = CreateWindowExW(0, kClassName, L"", WS_POPUP, 0, 0, width, height, nullptr,
                               nullptr, moduleInstance(), nullptr);
    if (!parking_) {
        return;
    }
    holder_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              width, height, parking_, nullptr, moduleInstance(), nullptr);
    if (holder_) {
        // Only the holder gets the back pointer, so the procedure treats the parking window as a
        // plain default window.
        SetWindowLongPtrW(holder_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

NativeViewHost::~NativeViewHost() {
    // The view goes first (its owner deletes it); a view still here would lose its parent window.
    if (view_ && view_->windowHandle()) {
        view_->windowHandle()->setParent(nullptr);
    }
    delete foreign_;
    if (holder_) {
        // Cleared before destruction, so messages sent while the holder is being destroyed fall
        // through to DefWindowProcW instead of reaching a host that is going away.
        SetWindowLongPtrW(holder_, GWLP_USERDATA, 0);
        DestroyWindow(holder_);
    }
    if (parking_) {
        DestroyWindow(parking_);
    }
}

void NativeViewHost::embed(QWidget* view) {
    if (!holder_ || !view) {
        return;
    }
    view_ = view;
    foreign_ = QWindow::fromWinId(reinterpret_cast<WId>(holder_));
    view->setAttribute(Qt::WA_NativeWindow);
    // winId creates the native window now, so windowHandle below is not null.
    view->winId();
    if (QWindow* handle = view->windowHandle()) {
        handle->setParent(foreign_);
    }
    // Qt's own idea of the geometry first, so that showing does not put back an older one; then
    // the native size, exact to the pixel.
    RECT area{};
    GetClientRect(holder_, &area);
    // Example: a 1500x900 client area at ratio 1.5 gives a Qt geometry of 1000x600; a ratio of
    // zero or less counts as 1.
    const qreal ratio = view->devicePixelRatioF() > 0 ? view->devicePixelRatioF() : 1.0;
    view->setGeometry(0, 0, qRound((area.right - area.left) / ratio),
                      qRound((area.bottom - area.top) / ratio));
    view->show();
    fillWithView();
}

HWND NativeViewHost::viewWindow() const {
    return view_ ? reinterpret_cast<HWND>(view_->winId()) : nullptr;
}

void NativeViewHost::fillWithView() {
    // Does nothing before embed or once the widget is gone, since view_ is a QPointer and then
    // reads null.
    HWND view = viewWindow();
    if (!view) {
        return;
    }
    RECT area{};
    GetClientRect(holder_, &area);
    // Physical pixels straight from the holder's client area, keeping the z-order and not
    // activating the view.
    SetWindowPos(view, nullptr, 0, 0, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK NativeViewHost::procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
    auto* self = reinterpret_cast<NativeViewHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The parking window carries no pointer; comparing with holder_ also rejects any other window
    // of the class.
    if (self && window == self->holder_) {
        switch (message) {
            case WM_SIZE:
                self->fillWithView();
                return 0;
            case WM_SETFOCUS:
                if (HWND view = self->viewWindow()) {
                    // Focus given to the holder moves on to the view, so keyboard input reaches
                    // it.
                    SetFocus(view);
                }
                return 0;
            case WM_ERASEBKGND:
                // The view covers every pixel.
                return 1;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace vengine
