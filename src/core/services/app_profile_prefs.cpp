/*
 * Reads and writes the delegate's camp, delegate and mobile names through a shared preferences
 * store. Each getter goes through the trimmed helper, so a value made only of spaces counts as
 * missing, and hasProfile is simply all three getters succeeding.
 */
#include "src/core/services/app_profile_prefs.h"

AppProfilePrefs::AppProfilePrefs(std::shared_ptr<vprefs::PreferencesStore> store)
    : store_(std::move(store)) {}

std::optional<QString> AppProfilePrefs::getCampName() const {
    return trimmed(kCampNameKey);
}

std::optional<QString> AppProfilePrefs::getDelegateName() const {
    return trimmed(kDelegateNameKey);
}

std::optional<QString> AppProfilePrefs::getMobileName() const {
    return trimmed(kMobileNameKey);
}

void AppProfilePrefs::saveProfile(const QString& campName, const QString& delegateName,
                                  const QString& mobile) const {
    // These are three separate writes in this order; a throw from a later one leaves the earlier
    // ones already stored.
    store_->setString(QLatin1String(kCampNameKey), campName.trimmed());
    store_->setString(QLatin1String(kDelegateNameKey), delegateName.trimmed());
    store_->setString(QLatin1String(kMobileNameKey), mobile.trimmed());
}

bool AppProfilePrefs::hasProfile() const {
    return getCampName() && getDelegateName() && getMobileName();
}

// Missing and blank values both give none: "  " trims to "" and is dropped, while " camp " comes
// back as "camp".
std::optional<QString> AppProfilePrefs::trimmed(const char* key) const {
    const std::optional<QString> value = store_->getString(QLatin1String(key));
    if (!value) {
        return std::nullopt;
    }
    QString text = value->trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}
