/*
 * Tests that the title bar theme follows the AppsUseLightTheme registry value. The
 * window-attribute call is swapped for RecordCall, which logs each call into g_calls. The fixture
 * installs the recorder in SetUp and puts the previous call back in TearDown, while light_theme_
 * holds the registry value that each case sets or removes. One test drives ApplyTitleBarTheme
 * directly, and two go through a real Win32Window as it opens and as the colours change.
 */
#include "host/windows/title_bar_theme.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/windows/win32_window.h"
#include "tests/host/windows/registry_value.h"

namespace {

struct AttributeCall {
    HWND window;
    DWORD attribute;
    DWORD size;
    BOOL value;
};

std::vector<AttributeCall> g_calls;

HRESULT RecordCall(HWND window, DWORD attribute, const void* value, DWORD size) {
    // The value pointer is read as a BOOL, so the recorder relies on every call passing a BOOL;
    // the size is kept so tests can check that too.
    g_calls.push_back({window, attribute, size, *static_cast<const BOOL*>(value)});
    return S_OK;
}

class TitleBarThemeTest : public testing::Test {
  protected:
    void SetUp() override {
        // Cleared so that calls left by an earlier test are not counted here.
        g_calls.clear();
        previous_ = SetWindowAttributeCallForTesting(RecordCall);
    }
    void TearDown() override { SetWindowAttributeCallForTesting(previous_); }

    ScopedRegistryValue light_theme_{
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", L"AppsUseLightTheme"};
    SetWindowAttributeCall previous_ = nullptr;
};

struct ThemeCase {
    const char* name;
    std::optional<DWORD> light;
    std::optional<BOOL> dark;
};

TEST_F(TitleBarThemeTest, DarkExactlyWhenAppsUseTheDarkTheme) {
    // A value of 0 expects TRUE, and 1 or any other value such as 2 expects FALSE; a removed value
    // expects no call at all, which the nullopt in dark stands for.
    const ThemeCase cases[] = {
        {"dark apps", 0, TRUE},
        {"light apps", 1, FALSE},
        {"any other value", 2, FALSE},
        {"no value", std::nullopt, std::nullopt},
    };
    // An arbitrary handle number; the recorder only stores it, so the test checks that it is
    // passed through unchanged.
    HWND window = reinterpret_cast<HWND>(0x1234);
    for (const ThemeCase& c : cases) {
        // Cleared per case so each case sees only the call its own registry value caused.
        g_calls.clear();
        if (c.light) {
            ASSERT_TRUE(light_theme_.Set(*c.light));
        } else {
            light_theme_.Remove();
        }
        ApplyTitleBarTheme(window);
        if (!c.dark) {
            EXPECT_TRUE(g_calls.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(g_calls.size(), 1u) << c.name;
        EXPECT_EQ(g_calls[0].window, window);
        EXPECT_EQ(g_calls[0].attribute, 20u);
        EXPECT_EQ(g_calls[0].size, sizeof(BOOL));
        EXPECT_EQ(g_calls[0].value, *c.dark) << c.name;
    }
}

TEST_F(TitleBarThemeTest, AppliedWhenTheWindowOpensAndAgainWhenTheColoursChange) {
    ASSERT_TRUE(light_theme_.Set(1));
    Win32Window window;
    ASSERT_TRUE(window.OpenWindow(L"theme", {10, 10}, {300, 200}));
    // Opening the window applies the theme once; the value 1 set above gives FALSE.
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].window, window.WindowHandle());
    EXPECT_EQ(g_calls[0].value, FALSE);

    ASSERT_TRUE(light_theme_.Set(0));
    // The colour-change message makes the window read the value again; 0 now gives TRUE in a
    // second call.
    SendMessageW(window.WindowHandle(), WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[1].value, TRUE);
}

TEST_F(TitleBarThemeTest, TheSystemCallIsAcceptedWhereTheManagerDoesNothing) {
    // No recorder is installed here, so nothing is logged; TearDown still restores previous_.
    SetWindowAttributeCallForTesting(nullptr);
    ASSERT_TRUE(light_theme_.Set(0));
    Win32Window window;
    // Wine's window manager takes attribute 20 and does nothing; the window still opens.
    EXPECT_TRUE(window.OpenWindow(L"theme", {10, 10}, {300, 200}));
}

}  // namespace
