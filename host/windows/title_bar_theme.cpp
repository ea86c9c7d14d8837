/*
 * Reads the user's app theme from the registry and sets the window's dark-mode attribute through a
 * replaceable call. The call is held in a function-local static, so a test's replacement lasts
 * until it is swapped back.
 */
#include "host/windows/title_bar_theme.h"

#include <dwmapi.h>

namespace {

constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t* kLightThemeValue = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE, not in every SDK's headers.
constexpr DWORD kUseImmersiveDarkMode = 20;

HRESULT SystemSetWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size) {
    return DwmSetWindowAttribute(window, attribute, value, size);
}

SetWindowAttributeCall& CurrentCall() {
    static SetWindowAttributeCall call = SystemSetWindowAttribute;
    return call;
}

}  // namespace

void ApplyTitleBarTheme(HWND window) {
    DWORD light = 0;
    DWORD size = sizeof(light);
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD,
                     nullptr, &light, &size) != ERROR_SUCCESS) {
        // If the key or value is missing, or is not stored as a DWORD, the read fails and the
        // attribute is left unset.
        return;
    }
    const BOOL dark = light == 0 ? TRUE : FALSE;
    CurrentCall()(window, kUseImmersiveDarkMode, &dark, sizeof(dark));
}

SetWindowAttributeCall SetWindowAttributeCallForTesting(SetWindowAttributeCall call) {
    SetWindowAttributeCall previous = CurrentCall();
    // A null argument falls back to the system call, so CurrentCall never holds null.
    CurrentCall() = call ? call : SystemSetWindowAttribute;
    return previous;
}
