/*
 * Registers the preferences store and the two preference wrappers as providers. Both wrappers read
 * preferencesStoreProvider, so they work on the same store object and see each other's writes.
 */
#pragma once

#include <memory>

#include "platform/prefs/preferences_store.h"
#include "platform/providers/providers.h"
#include "src/core/services/app_profile_prefs.h"
#include "src/core/services/first_run_prefs.h"

// The run's one preferences store, in the application-support folder.
inline const vprov::Provider<std::shared_ptr<vprefs::PreferencesStore>> preferencesStoreProvider(
    "preferencesStoreProvider",
    [](vprov::Ref&) { return std::make_shared<vprefs::PreferencesStore>(); });

// The wrapper holds only the shared pointer, so any copy the provider hands out still reads the
// live store.
inline const vprov::Provider<AppProfilePrefs> appProfilePrefsProvider(
    "appProfilePrefsProvider",
    [](vprov::Ref& ref) { return AppProfilePrefs(ref.read(preferencesStoreProvider)); });

inline const vprov::Provider<FirstRunPrefs> firstRunPrefsProvider(
    "firstRunPrefsProvider",
    [](vprov::Ref& ref) { return FirstRunPrefs(ref.read(preferencesStoreProvider)); });
