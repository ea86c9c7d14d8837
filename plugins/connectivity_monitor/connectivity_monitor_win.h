/*
 * Declares the connectivity monitor's C registration entry, exported when its implementation macro
 * is defined, imported otherwise, and kept unmangled.
 */
#pragma once

#include "host/windows/engine_api.h"

#ifdef VELMORA_CONNECTIVITY_MONITOR_IMPLEMENTATION
#define VELMORA_CONNECTIVITY_MONITOR_API __declspec(dllexport)
#else
#define VELMORA_CONNECTIVITY_MONITOR_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

VELMORA_CONNECTIVITY_MONITOR_API void velmora_connectivity_monitor_register(
    VelmoraPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
