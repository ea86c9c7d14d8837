#pragma once

#include <memory>

#include "platform/prefs/preferences_store.h"

// The first-run flag: set once the start (or onboarding) screen has been passed; never cleared
// by the application.
class FirstRunPrefs {
  public:
    static constexpr const char* kSplashPassedKey = "first_run_prefs.splash_passed";

    explicit FirstRunPrefs(std::shared_ptr<vprefs::PreferencesStore> store);

    // False when unset or not a flag.
    bool hasPassedSplash() const;
    // Throws vprefs::PreferencesError when the write fails.
    void markSplashPassed() const;

  private:
    std::shared_ptr<vprefs::PreferencesStore> store_;
};
