/*
 * Declares the permission handler's C registration entry, exported when its implementation macro
 * is defined, imported otherwise, and kept unmangled.
 */
#pragma once

#include "host/windows/engine_api.h"

#ifdef VELMORA_PERMISSION_HANDLER_IMPLEMENTATION
#define VELMORA_PERMISSION_HANDLER_API __declspec(dllexport)
#else
#define VELMORA_PERMISSION_HANDLER_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

VELMORA_PERMISSION_HANDLER_API void velmora_permission_handler_register(
    VelmoraPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
