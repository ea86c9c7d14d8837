/*
 * Wraps a single boolean key of the shared preferences store: the getter falls back to false
 * through value_or, and the setter only ever writes true.
 */
#include "src/core/services/first_run_prefs.h"

FirstRunPrefs::FirstRunPrefs(std::shared_ptr<vprefs::PreferencesStore> store)
    : store_(std::move(store)) {}

bool FirstRunPrefs::hasPassedSplash() const {
    return store_->getBool(QLatin1String(kSplashPassedKey)).value_or(false);
}

void FirstRunPrefs::markSplashPassed() const {
    store_->setBool(QLatin1String(kSplashPassedKey), true);
}
