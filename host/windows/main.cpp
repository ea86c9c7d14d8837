/*
 * Runs the Windows host: uses the parent's console, or opens one under a debugger, initializes COM
 * for this thread, opens the window, and pumps messages until the loop ends.
 */
#include <objbase.h>
#include <windows.h>

#include <memory>

#include "host/windows/command_line.h"
#include "host/windows/debug_console.h"
#include "host/windows/host_window.h"
#include "host/windows/project_settings.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // Started from a console, output goes there; started under a debugger without one, the process
    // gets its own.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) {
        OpenDebugConsole();
    }
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    ProjectSettings project(L"data");
    project.SetEntrypointArguments(CommandLineArgumentsUtf8());

    auto window = std::make_unique<HostWindow>(project);
    if (!window->OpenWindow(L"Velmora", {10, 10}, {1280, 720})) {
        window.reset();
        return 1;
    }
    window->SetQuitWhenClosed(true);

    MSG message;
    // GetMessageW returns -1 on error, so the test ends the loop then, as well as on WM_QUIT.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    window.reset();
    return 0;
}
