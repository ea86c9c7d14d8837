#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/prefs/preferences_store.h"

// The delegate's profile in the preferences store. Holds no values of its own, so every copy
// sees the same profile. The store is synchronous; a failed write throws
// vprefs::PreferencesError.
class AppProfilePrefs {
  public:
    static constexpr const char* kCampNameKey = "app_profile_prefs.camp_name";
    static constexpr const char* kDelegateNameKey = "app_profile_prefs.delegate_name";
    static constexpr const char* kMobileNameKey = "app_profile_prefs.mobile_name";

    explicit AppProfilePrefs(std::shared_ptr<vprefs::PreferencesStore> store);

    // The stored value trimmed; none when it is missing, blank or not a text.
    std::optional<QString> getCampName() const;
    std::optional<QString> getDelegateName() const;
    std::optional<QString> getMobileName() const;

    // Writes the three values trimmed, camp first; validates nothing.
    void saveProfile(const QString& campName, const QString& delegateName,
                     const QString& mobile) const;

    // All three values are present.
    bool hasProfile() const;

  private:
    std::optional<QString> trimmed(const char* key) const;

    std::shared_ptr<vprefs::PreferencesStore> store_;
};
