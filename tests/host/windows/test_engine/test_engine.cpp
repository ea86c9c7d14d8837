// A stand-in for the UI engine, in plain Win32: a child window that paints, a log of every call
// in order (the file named by VELMORA_TEST_ENGINE_LOG), and scenarios run after the first frame
// (the comma-separated steps of VELMORA_TEST_ENGINE_SCENARIO):
//   refuse-engine, refuse-view  the controller comes without an engine / a view
//   claim-dpi                   the top-level hook handles WM_DPICHANGED itself
//   dpi-changed                 sends WM_DPICHANGED with the rectangle (100, 120)-(900, 720)
//   colorization                sends WM_DWMCOLORIZATIONCOLORCHANGED
//   font-change                 sends WM_FONTCHANGE
//   channels                    sends one message to each plugin channel and logs the answer
//   close                       posts WM_CLOSE to the top-level window
// With VELMORA_START_MARK set, the first paint of the view once the window is visible writes
// the performance counter to that file and closes the window.
#include <windows.h>
// Needs windows.h first.
#include <shellscalingapi.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/windows/engine_api.h"
#include "plugins/codec/plain_message_codec.h"
#include "plugins/plugin_names.h"
#include "plugins/url_launcher/url_launcher_protocol.h"

// One reply slot per delivered message. used is set by the first reply only, which lets Deliver
// tell a handler that answered from one that did not.
struct VelmoraReplyHandle {
    bool used = false;
    std::vector<uint8_t> answer;
};

// Maps each channel name to its handler and user data. One messenger serves every plugin, and
// setting a channel again replaces the earlier entry.
struct VelmoraMessenger {
    struct Entry {
        VelmoraMessageHandler handler;
        void* user_data;
    };
    std::map<std::string, Entry> handlers;
};

// Every registrar points at its engine's single messenger, so handlers from different plugins
// share one channel table.
struct VelmoraPluginRegistrar {
    std::string name;
    VelmoraMessenger* messenger;
};

// frame_callback runs at most once per registration, because DrawFrame clears it before calling
// it.
struct VelmoraEngine {
    VelmoraMessenger messenger;
    std::map<std::string, std::unique_ptr<VelmoraPluginRegistrar>> registrars;
    VelmoraFrameCallback frame_callback = nullptr;
    void* frame_user_data = nullptr;
};

struct VelmoraView {
    HWND window = nullptr;
};

// engine or view stays null under refuse-engine or refuse-view. steps holds the scenario,
// frame_drawn records that the first frame queued it, and marked records that the start mark check
// has run.
struct VelmoraViewController {
    std::unique_ptr<VelmoraEngine> engine;
    std::unique_ptr<VelmoraView> view;
    std::vector<std::string> steps;
    bool frame_drawn = false;
    bool marked = false;
};

namespace {

constexpr const wchar_t* kViewClass = L"VELMORA_TEST_VIEW";
// Private messages posted to the view window: one draws a frame and one runs the scenario.
constexpr UINT kDrawFrame = WM_APP + 1;
constexpr UINT kRunScenario = WM_APP + 2;

std::string Narrow(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    // The first call asks for the UTF-8 size and the second fills a buffer of exactly that size.
    // Empty input returns early because a zero source length makes WideCharToMultiByte fail.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

std::wstring Variable(const wchar_t* name) {
    wchar_t buffer[1024];
    // The result is empty both when the variable is unset and when it needs 1024 characters or
    // more, since GetEnvironmentVariableW then returns the size it would need.
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    return length > 0 && length < 1024 ? std::wstring(buffer, length) : std::wstring();
}

// Opens the log in append mode for each line and closes it again, so lines stay in call order and
// are on disk even if the process ends abruptly. With no log variable set, nothing is written.
void Log(const std::string& line) {
    const std::wstring path = Variable(L"VELMORA_TEST_ENGINE_LOG");
    if (path.empty()) {
        return;
    }
    if (FILE* file = _wfopen(path.c_str(), L"ab")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

// Empty parts are dropped, so "close,,dpi-changed," gives two steps and an empty variable gives
// none.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string part =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return parts;
}

// Matches whole steps only, so a step "claim-dpi-x" does not switch on claim-dpi.
bool Has(const VelmoraViewController* controller, const char* step) {
    for (const std::string& s : controller->steps) {
        if (s == step) {
            return true;
        }
    }
    return false;
}

// Formats a rectangle as left,top,widthxheight; the dpi-changed rectangle (100, 120)-(900, 720)
// logs as 100,120,800x600.
std::string Rect(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

// Returns FALSE at the first window of the host class, which ends the enumeration with that window
// stored.
BOOL CALLBACK FindHostWindow(HWND window, LPARAM found) {
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) && std::wstring(name) == L"HOST_MAIN_WINDOW") {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Only windows of the calling thread are searched, so this finds the host only on its own thread
// and returns null before the host window exists.
HWND HostWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindHostWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The top-level window's frame and client area and the view's size, as one log field.
std::string Geometry(const VelmoraViewController* controller) {
    // create calls this with a null controller before any view exists, so only the top-level part
    // is logged then; without a host the field is window=none.
    HWND host = HostWindow();
    if (!host) {
        return "window=none";
    }
    RECT frame{};
    RECT client{};
    GetWindowRect(host, &frame);
    GetClientRect(host, &client);
    std::string text = "window=" + Rect(frame) + " client=" + Rect(client) +
                       " visible=" + (IsWindowVisible(host) ? "1" : "0");
    if (controller && controller->view) {
        RECT view{};
        GetWindowRect(controller->view->window, &view);
        text += " view=" + Rect(view) +
                " parent=" + (GetParent(controller->view->window) == host ? "host" : "other");
    }
    return text;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    // An empty answer logs as "-" so the log field is never blank.
    return text.empty() ? "-" : text;
}

// Only these messages get a name; the hook logs nothing for any other message.
std::string MessageName(UINT message) {
    switch (message) {
        case WM_SIZE:
            return "WM_SIZE";
        case WM_DPICHANGED:
            return "WM_DPICHANGED";
        case WM_FONTCHANGE:
            return "WM_FONTCHANGE";
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            return "WM_DWMCOLORIZATIONCOLORCHANGED";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_DESTROY:
            return "WM_DESTROY";
        default:
            return {};
    }
}

// Calls the handler synchronously with a reply slot on the stack, so only a reply made during the
// call is logged. Without one the answer logs as none, and an unregistered channel logs
// no-handler.
void Deliver(VelmoraEngine* engine, const char* channel, const std::vector<uint8_t>& message) {
    auto it = engine->messenger.handlers.find(channel);
    if (it == engine->messenger.handlers.end()) {
        Log(std::string("answer ") + channel + " no-handler");
        return;
    }
    VelmoraReplyHandle reply;
    it->second.handler(&engine->messenger, message.data(), message.size(), &reply,
                       it->second.user_data);
    Log(std::string("answer ") + channel + " " + (reply.used ? Hex(reply.answer) : "none"));
}

// Builds the two-entry method and url map, copying the method name char by char into UTF-16 units.
std::vector<uint8_t> LauncherMessage(const char* method, const char16_t* url) {
    vplugins::PlainMap map;
    std::u16string name;
    for (const char* c = method; *c; ++c) {
        name.push_back(static_cast<char16_t>(*c));
    }
    map[u"method"] = vplugins::PlainValue{name};
    map[u"url"] = vplugins::PlainValue{std::u16string(url)};
    return vplugins::EncodePlainValue(vplugins::PlainValue{map});
}

// Runs the steps in order. Steps with no branch here, such as refuse-engine or claim-dpi, are only
// logged. close returns at once, so any later step never runs.
void RunScenario(VelmoraViewController* controller) {
    HWND host = HostWindow();
    for (const std::string& step : controller->steps) {
        Log("step " + step);
        if (step == "dpi-changed") {
            RECT suggested{100, 120, 900, 720};
            // The message is sent, not posted, so the host has handled it before the after-dpi
            // line is logged. WPARAM carries 144 as both the x and y DPI.
            SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(144, 144),
                         reinterpret_cast<LPARAM>(&suggested));
            Log("after-dpi " + Geometry(controller));
        } else if (step == "colorization") {
            SendMessageW(host, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
        } else if (step == "font-change") {
            SendMessageW(host, WM_FONTCHANGE, 0, 0);
        } else if (step == "channels") {
            VelmoraEngine* engine = controller->engine.get();
            // Two channels get empty messages, and the url launcher gets canLaunch queries for an
            // https and an http URL. Each answer is logged in hex.
            Deliver(engine, vplugins::kConnectivityMonitorChannel, {});
            Deliver(engine, vplugins::kPermissionHandlerChannel, {});
            Deliver(engine, vplugins::kUrlLauncherChannel,
                    LauncherMessage(vplugins::url_launcher::kCanLaunchMethod,
                                    u"https://example.org/x"));
            Deliver(
                engine, vplugins::kUrlLauncherChannel,
                LauncherMessage(vplugins::url_launcher::kCanLaunchMethod, u"http://example.org/x"));
        } else if (step == "close") {
            PostMessageW(host, WM_CLOSE, 0, 0);
            return;
        }
    }
}

// Clearing frame_callback before the call lets the callback register a new one for the next frame
// without that one being wiped afterwards.
void DrawFrame(VelmoraViewController* controller) {
    VelmoraEngine* engine = controller->engine.get();
    const bool first = !controller->frame_drawn;
    controller->frame_drawn = true;
    Log("frame " + Geometry(controller));
    if (engine->frame_callback) {
        VelmoraFrameCallback callback = engine->frame_callback;
        engine->frame_callback = nullptr;
        callback(engine->frame_user_data);
        Log("after-frame-callback " + Geometry(controller));
    }
    // Only the first frame queues the scenario, so later redraws never rerun it. The scenario runs
    // when the posted message is reached, after this frame's callback.
    if (first) {
        PostMessageW(controller->view->window, kRunScenario, 0, 0);
    }
}

void Paint(HWND window, VelmoraViewController* controller) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT area;
    GetClientRect(window, &area);
    // Each brush is deleted right after its fill. The view shows a 6-pixel border around an inner
    // rectangle that carries the client size as text.
    HBRUSH edge = CreateSolidBrush(RGB(0xE6, 0x51, 0x00));
    FillRect(dc, &area, edge);
    DeleteObject(edge);
    RECT inner{area.left + 6, area.top + 6, area.right - 6, area.bottom - 6};
    HBRUSH fill = CreateSolidBrush(RGB(0x21, 0x96, 0xF3));
    FillRect(dc, &inner, fill);
    DeleteObject(fill);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    const std::wstring text =
        L"test engine view " + std::to_wstring(area.right) + L" x " + std::to_wstring(area.bottom);
    DrawTextW(dc, text.c_str(), -1, &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    EndPaint(window, &paint);

    HWND host = HostWindow();
    // The mark check runs at most once, on the first paint after the host window is visible.
    // marked is set even when no mark file is named, so later paints skip the check.
    if (controller && !controller->marked && host && IsWindowVisible(host)) {
        controller->marked = true;
        const std::wstring mark = Variable(L"VELMORA_START_MARK");
        if (!mark.empty()) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            if (FILE* file = _wfopen(mark.c_str(), L"wb")) {
                std::fprintf(file, "%lld\n", static_cast<long long>(now.QuadPart));
                std::fclose(file);
            }
            // Closing right after writing the mark ends the run as soon as the first visible paint
            // is measured.
            PostMessageW(host, WM_CLOSE, 0, 0);
        }
    }
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The controller pointer is stored only after CreateWindowExW returns, so messages sent during
    // creation see null; the custom messages check for that.
    auto* controller =
        reinterpret_cast<VelmoraViewController*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_PAINT:
            Paint(window, controller);
            return 0;
        case kDrawFrame:
            if (controller) {
                DrawFrame(controller);
            }
            return 0;
        case kRunScenario:
            if (controller) {
                RunScenario(controller);
            }
            return 0;
        default:
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

void RegisterViewClass() {
    // Registers once per process. If registration fails, the flag stays false and the next call
    // tries again.
    static bool registered = false;
    if (registered) {
        return;
    }
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = ViewProc;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = kViewClass;
    registered = RegisterClassW(&window_class) != 0;
}

}  // namespace

extern "C" {

VelmoraViewControllerRef velmora_view_controller_create(int width, int height,
                                                        const VelmoraEngineProject* project) {
    auto* controller = new VelmoraViewController();
    // The scenario is read once at creation, so changing the variable later has no effect.
    controller->steps = Split(Narrow(Variable(L"VELMORA_TEST_ENGINE_SCENARIO")));
    std::string arguments;
    // Joins the arguments with '|' for the log, so arguments a and b log as args=a|b.
    for (int i = 0; i < project->entrypoint_argument_count; ++i) {
        if (i > 0) {
            arguments += '|';
        }
        arguments += project->entrypoint_arguments[i];
    }
    Log("create " + std::to_string(width) + "x" + std::to_string(height) + " " + Geometry(nullptr) +
        " assets=" + Narrow(project->assets_path) + " icu=" + Narrow(project->icu_data_path) +
        " module=" + Narrow(project->app_module_path) + " args=" + arguments);
    // A refusal only skips creating that object. The controller is still returned, and the engine
    // or view query then logs none and returns null.
    if (!Has(controller, "refuse-engine")) {
        controller->engine = std::make_unique<VelmoraEngine>();
    }
    if (!Has(controller, "refuse-view")) {
        RegisterViewClass();
        // Created as a message-only window (parent HWND_MESSAGE) at the requested size. It shows
        // up as parent=host in Geometry only once something else reparents it into the host.
        HWND window =
            CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                            HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (window) {
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
            controller->view = std::make_unique<VelmoraView>();
            controller->view->window = window;
        }
    }
    return controller;
}

void velmora_view_controller_destroy(VelmoraViewControllerRef controller) {
    // Logs the geometry before destroying the view, so the last line shows the view as it was.
    // Deleting the controller also frees the engine and view it owns.
    Log("destroy " + Geometry(controller));
    if (controller->view) {
        DestroyWindow(controller->view->window);
    }
    delete controller;
}

VelmoraEngineRef velmora_view_controller_engine(VelmoraViewControllerRef controller) {
    Log(std::string("engine ") + (controller->engine ? "yes" : "none"));
    return controller->engine.get();
}

VelmoraViewRef velmora_view_controller_view(VelmoraViewControllerRef controller) {
    Log(std::string("view ") + (controller->view ? "yes" : "none"));
    return controller->view.get();
}

// Claims only WM_DPICHANGED, and only under claim-dpi, setting the result to 0. Returning false
// for everything else leaves the message to the host.
bool velmora_view_controller_handle_top_level_message(VelmoraViewControllerRef controller, HWND,
                                                      UINT message, WPARAM, LPARAM,
                                                      LRESULT* result) {
    const std::string name = MessageName(message);
    const bool claim = message == WM_DPICHANGED && Has(controller, "claim-dpi");
    if (!name.empty()) {
        Log("hook " + name + (claim ? " handled" : ""));
    }
    if (claim) {
        *result = 0;
    }
    return claim;
}

// Invalidates the view and queues a frame, so the frame callback runs later from the message loop,
// not inside this call.
void velmora_view_controller_force_redraw(VelmoraViewControllerRef controller) {
    Log("force_redraw");
    if (controller->view) {
        InvalidateRect(controller->view->window, nullptr, FALSE);
        PostMessageW(controller->view->window, kDrawFrame, 0, 0);
    }
}

HWND velmora_view_native_window(VelmoraViewRef view) {
    Log("native_window");
    return view->window;
}

void velmora_engine_reload_system_fonts(VelmoraEngineRef) {
    Log("reload_system_fonts");
}

// Repeated calls with the same plugin name return the same registrar, created on first use.
VelmoraPluginRegistrarRef velmora_engine_registrar_for_plugin(VelmoraEngineRef engine,
                                                              const char* plugin_name) {
    Log(std::string("registrar ") + plugin_name);
    std::unique_ptr<VelmoraPluginRegistrar>& registrar = engine->registrars[plugin_name];
    if (!registrar) {
        registrar = std::make_unique<VelmoraPluginRegistrar>();
        registrar->name = plugin_name;
        registrar->messenger = &engine->messenger;
    }
    return registrar.get();
}

// Replaces any callback that has not run yet, so only the latest one is called at the next frame.
void velmora_engine_set_next_frame_callback(VelmoraEngineRef engine, VelmoraFrameCallback callback,
                                            void* user_data) {
    Log("next_frame_callback");
    engine->frame_callback = callback;
    engine->frame_user_data = user_data;
}

// Uses GetDpiForMonitor from Shcore.dll when it can. If the DLL or the function is missing, or the
// call fails, it falls back to the screen device context's horizontal DPI. Only the x value is
// returned.
UINT velmora_monitor_dpi(HMONITOR monitor) {
    UINT dpi_x = 0;
    UINT dpi_y = 0;
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*);
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto get = reinterpret_cast<GetDpiForMonitorFn>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        if (!get || FAILED(get(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) {
            dpi_x = 0;
        }
        FreeLibrary(shcore);
    }
    if (dpi_x == 0) {
        HDC screen = GetDC(nullptr);
        dpi_x = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    Log("monitor_dpi " + std::to_string(dpi_x));
    return dpi_x;
}

void velmora_resync_output_streams(void) {
    Log("resync_output_streams");
}

VelmoraMessengerRef velmora_plugin_registrar_messenger(VelmoraPluginRegistrarRef registrar) {
    Log("messenger " + registrar->name);
    return registrar->messenger;
}

// A null handler removes the channel, so a later Deliver on it logs no-handler.
void velmora_messenger_set_handler(VelmoraMessengerRef messenger, const char* channel,
                                   VelmoraMessageHandler handler, void* user_data) {
    Log(std::string("set_handler ") + channel + (handler ? "" : " removed"));
    if (handler) {
        messenger->handlers[channel] = {handler, user_data};
    } else {
        messenger->handlers.erase(channel);
    }
}

// A second reply to the same handle is refused with false, and the first answer is kept.
bool velmora_messenger_reply(VelmoraMessengerRef, VelmoraReplyHandleRef reply,
                             const uint8_t* answer, size_t size) {
    if (reply->used) {
        return false;
    }
    reply->used = true;
    reply->answer.assign(answer, answer + size);
    return true;
}

// Only the channel and size are logged. The payload is never read and the send always reports
// success.
bool velmora_messenger_send(VelmoraMessengerRef, const char* channel, const uint8_t*, size_t size) {
    Log(std::string("send ") + channel + " " + std::to_string(size));
    return true;
}

}  // extern "C"
