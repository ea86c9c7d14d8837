#pragma once

#include <windows.h>

#include <QPointer>

class QWidget;
class QWindow;

namespace vengine {

// The native window the Windows host embeds: a plain child window of our own that holds the
// engine's view as Qt's child of a foreign window. The host reparents this window into its own
// and sizes it; Qt's window below it never changes parent behind Qt's back, and follows its size
// and focus. Until the host takes it, it lives in a hidden window of its own.
class NativeViewHost {
  public:
    NativeViewHost(int width, int height);
    ~NativeViewHost();
    NativeViewHost(const NativeViewHost&) = delete;
    NativeViewHost& operator=(const NativeViewHost&) = delete;

    // Null when the windows could not be made.
    HWND window() const { return holder_; }
    // Makes `view` a native child filling this window and shows it.
    void embed(QWidget* view);

  private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void fillWithView();
    HWND viewWindow() const;

    HWND parking_ = nullptr;
    HWND holder_ = nullptr;
    QWindow* foreign_ = nullptr;
    QPointer<QWidget> view_;
};

}  // namespace vengine
