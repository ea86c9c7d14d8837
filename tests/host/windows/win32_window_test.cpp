/*
 * Tests Win32Window against real windows. It checks that the window class lives as long as
 * LiveCount counts window objects, and that opening gives a hidden, titled window that replaces
 * any earlier one. It also checks that closing posts WM_QUIT only when the quit flag is set, that
 * OnWindowCreated can refuse creation, and that attached content tracks the client area through a
 * DPI change. QuitPosted drains the thread's queue to see whether a quit was posted, and two small
 * subclasses override the creation and destruction hooks.
 */
#include "host/windows/win32_window.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Asks the system whether the class name is registered for this module, independently of the
// object's own ClassRegistered flag.
bool ClassExists() {
    WNDCLASSW info{};
    return GetClassInfoW(GetModuleHandleW(nullptr), L"HOST_MAIN_WINDOW", &info) != 0;
}

// Removes and dispatches each queued message until a WM_QUIT, then returns true with its exit code
// in code; returns false once the queue is empty. Messages are dispatched so that window
// procedures still see them.
bool QuitPosted(int* code = nullptr) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            if (code) {
                *code = static_cast<int>(message.wParam);
            }
            return true;
        }
        DispatchMessageW(&message);
    }
    return false;
}

class RefusingWindow : public Win32Window {
  protected:
    // Returning false from this hook makes OpenWindow fail.
    bool OnWindowCreated() override { return false; }
};

class CountingWindow : public Win32Window {
  public:
    int destroying = 0;

  protected:
    void OnWindowDestroying() override { ++destroying; }
};

TEST(Win32WindowTest, TheClassLivesAsLongAsTheLastWindowObject) {
    // Requires that no window objects are left over from earlier tests, because the class lifetime
    // is counted across all of them.
    ASSERT_EQ(Win32Window::LiveCount(), 0);
    auto first = std::make_unique<Win32Window>();
    auto second = std::make_unique<Win32Window>();
    EXPECT_EQ(Win32Window::LiveCount(), 2);
    ASSERT_TRUE(first->OpenWindow(L"first", {10, 10}, {300, 200}));
    EXPECT_TRUE(Win32Window::ClassRegistered());
    EXPECT_TRUE(ClassExists());

    // The second object is still alive, so the class stays registered and second can still open.
    first.reset();
    EXPECT_EQ(Win32Window::LiveCount(), 1);
    EXPECT_TRUE(ClassExists());
    ASSERT_TRUE(second->OpenWindow(L"second", {10, 10}, {300, 200}));

    // The last object going unregisters the class, which ClassExists confirms with the system.
    second.reset();
    EXPECT_EQ(Win32Window::LiveCount(), 0);
    EXPECT_FALSE(Win32Window::ClassRegistered());
    EXPECT_FALSE(ClassExists());

    // Registered again by the next window object.
    Win32Window third;
    EXPECT_TRUE(third.OpenWindow(L"third", {10, 10}, {300, 200}));
    EXPECT_TRUE(ClassExists());
}

TEST(Win32WindowTest, OpensHiddenWithTheTitleAndAtMostOneWindow) {
    Win32Window window;
    window.SetQuitWhenClosed(true);
    // The window starts hidden and only shows after Reveal.
    ASSERT_TRUE(window.OpenWindow(L"Velmora", {10, 10}, {300, 200}));
    HWND first = window.WindowHandle();
    EXPECT_FALSE(IsWindowVisible(first));
    wchar_t title[32] = {};
    GetWindowTextW(first, title, 32);
    EXPECT_STREQ(title, L"Velmora");

    // Opening again destroys the first handle and makes a new one, so the object holds at most one
    // window.
    ASSERT_TRUE(window.OpenWindow(L"Velmora", {10, 10}, {300, 200}));
    EXPECT_FALSE(IsWindow(first));
    EXPECT_NE(window.WindowHandle(), first);
    // Replacing the window is not closing the program.
    EXPECT_FALSE(QuitPosted());

    window.Reveal();
    EXPECT_TRUE(IsWindowVisible(window.WindowHandle()));
}

TEST(Win32WindowTest, ClosedByTheUserPostsQuitWithStatusZero) {
    CountingWindow window;
    window.SetQuitWhenClosed(true);
    ASSERT_TRUE(window.OpenWindow(L"Velmora", {10, 10}, {300, 200}));
    // Opening closes what the object held before.
    EXPECT_EQ(window.destroying, 1);
    // Reset so that only the close below is counted.
    window.destroying = 0;
    // Destroying the handle from outside clears WindowHandle and runs the destroying hook once, as
    // a user close would.
    DestroyWindow(window.WindowHandle());
    EXPECT_EQ(window.WindowHandle(), nullptr);
    EXPECT_EQ(window.destroying, 1);
    int code = -1;
    // With the flag set, the close posts a quit whose code is 0.
    EXPECT_TRUE(QuitPosted(&code));
    EXPECT_EQ(code, 0);
}

TEST(Win32WindowTest, WithoutTheFlagClosingPostsNoQuit) {
    Win32Window window;
    ASSERT_TRUE(window.OpenWindow(L"Velmora", {10, 10}, {300, 200}));
    DestroyWindow(window.WindowHandle());
    EXPECT_FALSE(QuitPosted());
}

TEST(Win32WindowTest, FailsWhenCreationIsRefused) {
    RefusingWindow window;
    EXPECT_FALSE(window.OpenWindow(L"Velmora", {10, 10}, {300, 200}));
}

TEST(Win32WindowTest, ContentFillsTheClientAreaAndFollowsItsSize) {
    Win32Window window;
    ASSERT_TRUE(window.OpenWindow(L"Velmora", {10, 10}, {400, 300}));
    // Created under HWND_MESSAGE so that AttachContent has to reparent it, which the GetParent
    // check confirms.
    HWND content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                   HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(content, nullptr);
    window.AttachContent(content);
    EXPECT_EQ(GetParent(content), window.WindowHandle());

    // Client rects start at zero, so right and bottom are the width and height.
    auto size_of = [](HWND w) {
        RECT r{};
        GetClientRect(w, &r);
        return std::make_pair(r.right, r.bottom);
    };
    EXPECT_EQ(size_of(content), size_of(window.WindowHandle()));

    // A suggested frame of 600 by 500 at (50, 60), which the window is expected to take exactly.
    RECT suggested{50, 60, 650, 560};
    SendMessageW(window.WindowHandle(), WM_DPICHANGED, MAKEWPARAM(120, 120),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT frame{};
    GetWindowRect(window.WindowHandle(), &frame);
    EXPECT_EQ(frame.left, 50);
    EXPECT_EQ(frame.top, 60);
    EXPECT_EQ(frame.right - frame.left, 600);
    EXPECT_EQ(frame.bottom - frame.top, 500);
    EXPECT_EQ(size_of(content), size_of(window.WindowHandle()));
}

}  // namespace
