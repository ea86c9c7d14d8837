/* The UI engine as the Windows host and the native plugins see it: the library velmora_engine.dll,
 * imported by name. Every call is made on the UI thread. */
#ifndef VELMORA_HOST_WINDOWS_ENGINE_API_H
#define VELMORA_HOST_WINDOWS_ENGINE_API_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef VELMORA_ENGINE_IMPLEMENTATION
#define VELMORA_ENGINE_API __declspec(dllexport)
#else
#define VELMORA_ENGINE_API __declspec(dllimport)
#endif

typedef struct VelmoraViewController* VelmoraViewControllerRef;
typedef struct VelmoraEngine* VelmoraEngineRef;
typedef struct VelmoraView* VelmoraViewRef;
typedef struct VelmoraPluginRegistrar* VelmoraPluginRegistrarRef;
typedef struct VelmoraMessenger* VelmoraMessengerRef;
typedef struct VelmoraReplyHandle* VelmoraReplyHandleRef;

/* The engine project: absolute paths inside the project folder, and the entry routine's
 * arguments as UTF-8 texts. The engine copies what it keeps. */
typedef struct {
    const wchar_t* assets_path;
    const wchar_t* icu_data_path;
    const wchar_t* app_module_path;
    const char* const* entrypoint_arguments;
    int entrypoint_argument_count;
} VelmoraEngineProject;

/* A controller of a view of the given size in physical pixels; never null, but its engine or its
 * view may be missing when they could not be made. */
VELMORA_ENGINE_API VelmoraViewControllerRef
velmora_view_controller_create(int width, int height, const VelmoraEngineProject* project);
VELMORA_ENGINE_API void velmora_view_controller_destroy(VelmoraViewControllerRef controller);
VELMORA_ENGINE_API VelmoraEngineRef
velmora_view_controller_engine(VelmoraViewControllerRef controller);
VELMORA_ENGINE_API VelmoraViewRef velmora_view_controller_view(VelmoraViewControllerRef controller);
/* Offers a message of the top-level window to the engine first: true when the engine handled
 * it, with the message's result in *result. */
VELMORA_ENGINE_API bool velmora_view_controller_handle_top_level_message(
    VelmoraViewControllerRef controller, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
    LRESULT* result);
VELMORA_ENGINE_API void velmora_view_controller_force_redraw(VelmoraViewControllerRef controller);

VELMORA_ENGINE_API HWND velmora_view_native_window(VelmoraViewRef view);

VELMORA_ENGINE_API void velmora_engine_reload_system_fonts(VelmoraEngineRef engine);
/* One registrar per plugin registration name, owned by the engine. */
VELMORA_ENGINE_API VelmoraPluginRegistrarRef
velmora_engine_registrar_for_plugin(VelmoraEngineRef engine, const char* plugin_name);
typedef void (*VelmoraFrameCallback)(void* user_data);
/* Called once, after the next frame the engine draws. */
VELMORA_ENGINE_API void velmora_engine_set_next_frame_callback(VelmoraEngineRef engine,
                                                               VelmoraFrameCallback callback,
                                                               void* user_data);

VELMORA_ENGINE_API UINT velmora_monitor_dpi(HMONITOR monitor);
/* After the process's standard streams were reopened on a new console. */
VELMORA_ENGINE_API void velmora_resync_output_streams(void);

/* Channels of a plugin. Messages and answers are bytes in the engine's standard message codec;
 * an empty one stands for "no value". */
VELMORA_ENGINE_API VelmoraMessengerRef
velmora_plugin_registrar_messenger(VelmoraPluginRegistrarRef registrar);
typedef void (*VelmoraMessageHandler)(VelmoraMessengerRef messenger, const uint8_t* message,
                                      size_t size, VelmoraReplyHandleRef reply, void* user_data);
/* A null handler removes the channel's handler. */
VELMORA_ENGINE_API void velmora_messenger_set_handler(VelmoraMessengerRef messenger,
                                                      const char* channel,
                                                      VelmoraMessageHandler handler,
                                                      void* user_data);
/* Answers a message, once; false when the handle was already used. */
VELMORA_ENGINE_API bool velmora_messenger_reply(VelmoraMessengerRef messenger,
                                                VelmoraReplyHandleRef reply, const uint8_t* answer,
                                                size_t size);
VELMORA_ENGINE_API bool velmora_messenger_send(VelmoraMessengerRef messenger, const char* channel,
                                               const uint8_t* message, size_t size);

#ifdef __cplusplus
}
#endif

#endif
