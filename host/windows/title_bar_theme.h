#pragma once

#include <windows.h>

// The title bar follows the user's app theme: dark exactly when "AppsUseLightTheme" is 0; left
// as the system draws it when the value cannot be read.
void ApplyTitleBarTheme(HWND window);

// The Desktop Window Manager call that sets a window attribute, replaceable by tests; returns the
// one it replaces. A null call restores the system's.
using SetWindowAttributeCall = HRESULT (*)(HWND window, DWORD attribute, const void* value,
                                           DWORD size);
SetWindowAttributeCall SetWindowAttributeCallForTesting(SetWindowAttributeCall call);
