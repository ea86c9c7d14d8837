// The engine as the Windows host and the native plugins see it (host/windows/engine_api.h),
// over the Qt engine: one application object for as long as a view controller lives, the view
// embedded as Qt's child of a native window the host takes, and the plugins' channels carried
// by the engine's messenger.
#define VELMORA_ENGINE_IMPLEMENTATION
#include "host/windows/engine_api.h"

// Needs windows.h first.
#include <shellscalingapi.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/project_settings.h"
#include "engine/view_controller.h"
#include "engine/windows/bundled_fonts.h"
#include "engine/windows/native_view_host.h"
#include "engine/windows/start_mark.h"

// One answer slot handed to a plugin's handler. `used` makes velmora_messenger_reply refuse a
// second answer.
struct VelmoraReplyHandle {
    vengine::BinaryReply reply;
    bool used = false;
};

struct VelmoraMessenger {
    // Null once the engine's messenger is destroyed; set_handler and send check it.
    QPointer<vengine::BinaryMessenger> messenger;
    // A handle stays valid after its answer, so that a second answer is refused rather than
    // undefined; the oldest answered ones go once there are many.
    std::deque<std::unique_ptr<VelmoraReplyHandle>> handles;
};

struct VelmoraPluginRegistrar {
    // Every registrar of one engine points at that engine's single VelmoraMessenger.
    VelmoraMessenger* messenger = nullptr;
};

struct VelmoraEngine {
    // Not owned: the ViewController owns the Engine.
    vengine::Engine* engine = nullptr;
    QString projectPath;
    VelmoraMessenger messenger;
    std::map<std::string, std::unique_ptr<VelmoraPluginRegistrar>> registrars;
};

struct VelmoraView {
    HWND window = nullptr;
};

struct VelmoraViewController {
    ~VelmoraViewController() {
        // The engine and its handlers go before what they point into.
        controller.reset();
    }

    // Declared first, so it is destroyed last, after the controller has deleted the view embedded
    // in its window.
    std::unique_ptr<vengine::NativeViewHost> host;
    std::unique_ptr<vengine::ViewController> controller;
    std::unique_ptr<VelmoraEngine> engine;
    std::unique_ptr<VelmoraView> view;
};

namespace {

// Answered handles are dropped only while more than this many are held.
constexpr size_t kAnsweredHandlesKept = 256;

// The process's application object, made with the first controller and gone with the last.
std::unique_ptr<vengine::Application> application;
// Counts every controller created, including those with no engine, because create increments it
// before any check.
int liveControllers = 0;

// True when it made the application object, which then takes the bundled fonts.
bool ensureApplication() {
    if (application) {
        return false;
    }
    // Static, because the application object keeps referring to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "velmora";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<vengine::Application>(argc, argv);
    return true;
}

QString fromWide(const wchar_t* text) {
    return text ? QString::fromWCharArray(text) : QString();
}

void dropAnsweredHandles(VelmoraMessenger& messenger) {
    // Pruning stops at the first unanswered handle. With 300 handles and an unanswered one at the
    // front, none is dropped.
    while (messenger.handles.size() > kAnsweredHandlesKept && messenger.handles.front()->used) {
        messenger.handles.pop_front();
    }
}

void makeEngineAndView(VelmoraViewController& c, int width, int height,
                       const VelmoraEngineProject& project) {
    const bool newApplication = ensureApplication();
    const QString modulePath = QDir::cleanPath(fromWide(project.app_module_path));
    // The project folder is the module's own folder: C:/app/data/app.dll gives C:/app/data.
    vengine::ProjectSettings settings(QFileInfo(modulePath).absolutePath());
    settings.setAppModulePath(modulePath);
    QStringList arguments;
    // A count of zero or less gives no arguments.
    for (int i = 0; i < project.entrypoint_argument_count; ++i) {
        arguments << QString::fromUtf8(project.entrypoint_arguments[i]);
    }
    settings.setEntrypointArguments(arguments);
    // Fonts are added once for each application object, so they are added again if the application
    // is made anew.
    if (newApplication) {
        vengine::addBundledFonts(settings.projectPath());
    }

    c.host = std::make_unique<vengine::NativeViewHost>(width, height);
    // On this path the controller keeps a host but no view and no engine.
    if (!c.host->window()) {
        std::fprintf(stderr, "velmora: the engine's view window could not be made\n");
        return;
    }
    vengine::NativeViewHost* host = c.host.get();
    // No Qt parent: the placing callback embeds the view in the host's native window before the
    // module builds its root.
    c.controller = std::make_unique<vengine::ViewController>(
        width, height, settings, nullptr, [host](vengine::EngineView* view) { host->embed(view); });
    if (c.controller->view()) {
        c.view = std::make_unique<VelmoraView>();
        c.view->window = host->window();
        vengine::installStartMark(c.controller->view(), host->window());
    }
    // The view can exist while the engine failed. The engine's error then goes to stderr.
    if (vengine::Engine* engine = c.controller->engine()) {
        c.engine = std::make_unique<VelmoraEngine>();
        c.engine->engine = engine;
        c.engine->projectPath = settings.projectPath();
        c.engine->messenger.messenger = &engine->messenger();
    } else {
        std::fprintf(stderr, "velmora: %s\n", qPrintable(c.controller->errorString()));
    }
}

}  // namespace

extern "C" {

VelmoraViewControllerRef velmora_view_controller_create(int width, int height,
                                                        const VelmoraEngineProject* project) {
    auto* controller = new VelmoraViewController;
    // A controller is returned even without a project, so every create needs a matching destroy to
    // keep the count right.
    ++liveControllers;
    if (!project || !project->app_module_path) {
        return controller;
    }
    // Nothing may cross the C boundary. After a failure, the view and engine handles are reset,
    // and the controller and host stay.
    try {
        makeEngineAndView(*controller, width, height, *project);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velmora: %s\n", error.what());
        controller->engine.reset();
        controller->view.reset();
    } catch (...) {
        controller->engine.reset();
        controller->view.reset();
    }
    return controller;
}

void velmora_view_controller_destroy(VelmoraViewControllerRef controller) {
    if (!controller) {
        return;
    }
    delete controller;
    // The last controller takes the application object with it, after its own widgets are gone.
    if (--liveControllers == 0) {
        application.reset();
    }
}

VelmoraEngineRef velmora_view_controller_engine(VelmoraViewControllerRef controller) {
    return controller ? controller->engine.get() : nullptr;
}

VelmoraViewRef velmora_view_controller_view(VelmoraViewControllerRef controller) {
    return controller ? controller->view.get() : nullptr;
}

// Always false: the message is left to the host.
bool velmora_view_controller_handle_top_level_message(VelmoraViewControllerRef, HWND, UINT,
                                                      WPARAM, LPARAM, LRESULT*) {
    // Qt's own windows get their messages from the system; the host's window needs nothing more
    // of the engine.
    return false;
}

// Does nothing when the controller has no engine.
void velmora_view_controller_force_redraw(VelmoraViewControllerRef controller) {
    if (controller && controller->engine) {
        try {
            controller->engine->engine->forceRedraw();
        } catch (...) {
        }
    }
}

HWND velmora_view_native_window(VelmoraViewRef view) {
    return view ? view->window : nullptr;
}

void velmora_engine_reload_system_fonts(VelmoraEngineRef engine) {
    if (engine) {
        try {
            vengine::reloadFonts(engine->projectPath);
        } catch (...) {
        }
    }
}

VelmoraPluginRegistrarRef velmora_engine_registrar_for_plugin(VelmoraEngineRef engine,
                                                              const char* plugin_name) {
    if (!engine || !plugin_name) {
        return nullptr;
    }
    try {
        // operator[] inserts a null entry on the first request, which is filled below. The C
        // registrar is made even if the engine's own registrar throws.
        auto& registrar = engine->registrars[plugin_name];
        if (!registrar) {
            try {
                engine->engine->registrarForPlugin(QString::fromUtf8(plugin_name));
            } catch (...) {
            }
            registrar = std::make_unique<VelmoraPluginRegistrar>();
            registrar->messenger = &engine->messenger;
        }
        return registrar.get();
    } catch (...) {
        return nullptr;
    }
}

void velmora_engine_set_next_frame_callback(VelmoraEngineRef engine, VelmoraFrameCallback callback,
                                            void* user_data) {
    if (!engine || !callback) {
        return;
    }
    try {
        // The C callback and its user_data are copied into the functor and called once, after the
        // next frame.
        engine->engine->setNextFrameCallback([callback, user_data] { callback(user_data); });
    } catch (...) {
    }
}

UINT velmora_monitor_dpi(HMONITOR monitor) {
    UINT x = 0;
    UINT y = 0;
    // A zero DPI is treated as a failure, like a failed call or a null monitor; these fall back to
    // the default screen DPI.
    if (monitor && SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x > 0) {
        return x;
    }
    return USER_DEFAULT_SCREEN_DPI;
}

void velmora_resync_output_streams(void) {
    // The C streams were reopened on the console: the C++ ones, which write through them, only
    // need their failure state of the time without a console cleared.
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
    std::wcout.clear();
    std::wcerr.clear();
    std::wclog.clear();
}

VelmoraMessengerRef velmora_plugin_registrar_messenger(VelmoraPluginRegistrarRef registrar) {
    return registrar ? registrar->messenger : nullptr;
}

void velmora_messenger_set_handler(VelmoraMessengerRef messenger, const char* channel,
                                   VelmoraMessageHandler handler, void* user_data) {
    // Refused when the engine's messenger is already gone.
    if (!messenger || !messenger->messenger || !channel) {
        return;
    }
    try {
        const QString name = QString::fromUtf8(channel);
        if (!handler) {
            // An empty function removes the channel's handler.
            messenger->messenger->setMessageHandler(name, {});
            return;
        }
        messenger->messenger->setMessageHandler(
            name, [messenger, handler, user_data](const QByteArray& message,
                                                  vengine::BinaryReply reply) {
                // Pruning before each new handle keeps the deque bounded by the unanswered handles
                // plus the number kept.
                dropAnsweredHandles(*messenger);
                // Each message gets its own heap handle. Its address stays fixed while the deque
                // grows, and the handle stays valid until it is pruned after being answered.
                messenger->handles.push_back(std::make_unique<VelmoraReplyHandle>());
                VelmoraReplyHandle* handle = messenger->handles.back().get();
                handle->reply = std::move(reply);
                handler(messenger, reinterpret_cast<const uint8_t*>(message.constData()),
                        static_cast<size_t>(message.size()), handle, user_data);
            });
    } catch (...) {
    }
}

bool velmora_messenger_reply(VelmoraMessengerRef messenger, VelmoraReplyHandleRef reply,
                             const uint8_t* answer, size_t size) {
    // A null handle and one already answered are refused.
    if (!messenger || !reply || reply->used) {
        return false;
    }
    // The handle is marked before the call, so a reply that throws still counts as answered.
    reply->used = true;
    try {
        if (reply->reply) {
            // A null answer gives an empty message whatever the size. An empty message stands for
            // no value.
            reply->reply(QByteArray(reinterpret_cast<const char*>(answer),
                                    answer ? static_cast<qsizetype>(size) : 0));
        }
    } catch (...) {
    }
    return true;
}

bool velmora_messenger_send(VelmoraMessengerRef messenger, const char* channel,
                            const uint8_t* message, size_t size) {
    if (!messenger || !messenger->messenger || !channel) {
        return false;
    }
    try {
        // Sent without a reply callback, so any answer to a plugin's own message is dropped.
        messenger->messenger->send(
            QString::fromUtf8(channel),
            QByteArray(reinterpret_cast<const char*>(message),
                       message ? static_cast<qsizetype>(size) : 0));
    } catch (...) {
        // False only when sending throws. True means the message was queued, not that it was
        // delivered.
        return false;
    }
    return true;
}

}  // extern "C"
