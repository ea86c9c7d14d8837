/*
 * Declares the URL launcher's C registration entry; the implementation macro picks export over
 * import.
 */
#pragma once

#include "host/windows/engine_api.h"

#ifdef VELMORA_URL_LAUNCHER_IMPLEMENTATION
#define VELMORA_URL_LAUNCHER_API __declspec(dllexport)
#else
#define VELMORA_URL_LAUNCHER_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

VELMORA_URL_LAUNCHER_API void velmora_url_launcher_register(VelmoraPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
