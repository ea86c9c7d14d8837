#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "platform/launcher/url_launcher.h"
#include "platform/net/http_get.h"
#include "platform/prefs/preferences_store.h"
#include "src/core/services/app_settings.h"
#include "src/core/services/update_manifest.h"
#include "src/core/services/update_prompt.h"

struct UpdateCheckerServiceProbe;

// Asks the update server for the latest version and offers a newer one in a dialog: once per
// main shell without a word on failure (automatic), or on demand with a message for every
// outcome (manual).
class UpdateCheckerService {
  public:
    static constexpr const char* kDismissedVersionKey = "update_checker.dismissed_version.velmora";
    static constexpr const char* kVersionPath = "/api/velmora/version";

    static vnet::HttpLimits defaultLimits() {
        return vnet::HttpLimits{std::chrono::seconds(10), 64 * 1024};
    }

    UpdateCheckerService(AppSettings settings, std::shared_ptr<vprefs::PreferencesStore> prefs,
                         std::shared_ptr<vlaunch::UrlLauncher> launcher,
                         vnet::HttpLimits limits = defaultLimits());

    // The whole check, shown through the prompt while it exists. Finishes once the check is
    // over: no dialog, or the dialog closed and its download step done. Never fails.
    QFuture<void> checkForUpdates(UpdatePrompt* context, bool manual) const;

  private:
    friend struct UpdateCheckerServiceProbe;

    static QString _readCurrentVersion();
    QFuture<std::optional<UpdateManifest>> _fetchServerVersion() const;
    static std::optional<UpdateManifest> _manifestFrom(const vnet::HttpResponse& response);
    static int _compareVersions(const QString& a, const QString& b);
    static QList<qint64> _normalizeVersion(const QString& text);
    static std::optional<QString> _platformDownloadUrl(const UpdateManifest& manifest);
    void _download(UpdatePrompt* context, const UpdateManifest& manifest,
                   std::shared_ptr<void> done) const;

    AppSettings _settings;
    std::shared_ptr<vprefs::PreferencesStore> _prefs;
    std::shared_ptr<vlaunch::UrlLauncher> _launcher;
    vnet::HttpLimits _limits;
};
