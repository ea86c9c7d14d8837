#pragma once

#include "platform/providers/providers.h"
#include "src/core/services/app_settings.h"

// The deployment's settings, read at the first use and kept for the run.
inline const vprov::Provider<AppSettings> appSettingsProvider(
    "appSettingsProvider", [](vprov::Ref&) { return AppSettings::load(); });
