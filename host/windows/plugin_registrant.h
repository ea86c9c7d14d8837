#pragma once

#include "host/windows/engine_api.h"

// Registers the native plugins with the engine, each with the registrar of its name, in the
// order of plugins/plugin_names.h.
void RegisterPlugins(VelmoraEngineRef engine);
