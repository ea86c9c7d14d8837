#pragma once

#include <windows.h>

#include <string>

// A top-level window of the class "HOST_MAIN_WINDOW": created hidden, scaled to the DPI of its
// monitor, with one child window that fills its client area. A window object opens at most one
// window at a time.
class Win32Window {
  public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Origin and size in logical pixels (96 DPI). True when the window exists and
    // OnWindowCreated succeeded.
    bool OpenWindow(const std::wstring& title, const Point& origin, const Size& size);
    void CloseWindow();

    void AttachContent(HWND content);
    void SetQuitWhenClosed(bool quit_when_closed);
    void Reveal();
    RECT ClientArea() const;
    HWND WindowHandle() const { return window_handle_; }

    static int LiveCount();
    static bool ClassRegistered();

  protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnWindowCreated();
    virtual void OnWindowDestroying();

  private:
    static LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void FillClientArea() const;

    bool quit_on_close_ = false;
    HWND window_handle_ = nullptr;
    HWND child_content_ = nullptr;
};
