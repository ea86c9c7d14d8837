/*
 * Creates the engine and its view once the native window exists, passing the project's paths and
 * arguments through the C interface, and releases them when the window is destroyed. The view's
 * native window becomes the window's content. The window is revealed from the engine's next-frame
 * callback, which the forced redraw asks for. Every top-level message is offered to the engine
 * first.
 */
#include "host/windows/host_window.h"

#include <string>
#include <vector>

#include "host/windows/plugin_registrant.h"

HostWindow::HostWindow(const ProjectSettings& project) : project_(project) {}

HostWindow::~HostWindow() {
    controller_.reset();
}

bool HostWindow::OnWindowCreated() {
    if (!Win32Window::OnWindowCreated()) {
        return false;
    }
    const RECT area = ClientArea();
    const std::wstring assets = project_.AssetsPath();
    const std::wstring icu_data = project_.IcuDataPath();
    const std::wstring app_module = project_.AppModulePath();
    // Pointers into the project's strings; with no arguments the count is 0.
    std::vector<const char*> arguments;
    for (const std::string& argument : project_.EntrypointArguments()) {
        arguments.push_back(argument.c_str());
    }
    const VelmoraEngineProject project{assets.c_str(), icu_data.c_str(), app_module.c_str(),
                                       arguments.data(), static_cast<int>(arguments.size())};
    // The one held before goes first: two engines never share the window.
    controller_.reset();
    controller_.reset(
        velmora_view_controller_create(area.right - area.left, area.bottom - area.top, &project));
    // Create never returns null according to its interface; only a missing engine or view below
    // means failure.
    if (!controller_) {
        return false;
    }
    VelmoraEngineRef engine = velmora_view_controller_engine(controller_.get());
    VelmoraViewRef view = velmora_view_controller_view(controller_.get());
    if (!engine || !view) {
        return false;
    }
    RegisterPlugins(engine);
    AttachContent(velmora_view_native_window(view));
    // this comes back as the user data of RevealAfterFrame, which runs once, after the frame the
    // redraw below requests.
    velmora_engine_set_next_frame_callback(engine, &HostWindow::RevealAfterFrame, this);
    velmora_view_controller_force_redraw(controller_.get());
    return true;
}

void HostWindow::OnWindowDestroying() {
    controller_.reset();
}

void HostWindow::RevealAfterFrame(void* window) {
    static_cast<HostWindow*>(window)->Reveal();
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (controller_) {
        LRESULT result = 0;
        if (velmora_view_controller_handle_top_level_message(controller_.get(), window, message,
                                                             wparam, lparam, &result)) {
            return result;
        }
        // A font change that the engine leaves unhandled still makes it reload system fonts, and
        // the message then goes on to the base handler.
        if (message == WM_FONTCHANGE) {
            if (VelmoraEngineRef engine = velmora_view_controller_engine(controller_.get())) {
                velmora_engine_reload_system_fonts(engine);
            }
        }
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}
