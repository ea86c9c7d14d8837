#pragma once

#include <QFuture>
#include <memory>
#include <optional>

#include "platform/cloud/document_store.h"
#include "platform/prefs/preferences_store.h"
#include "src/services/app_announcement.h"

// The announcement of the cloud document "app_config"/"announcement", shown once per id.
class AppAnnouncementService {
  public:
    static constexpr const char* kLastSeenKey = "last_seen_announcement_id";

    // `documents` may be null (no cloud app): then there is never an announcement.
    AppAnnouncementService(std::shared_ptr<vcloud::DocumentStore> documents,
                           std::shared_ptr<vprefs::PreferencesStore> prefs);

    // The active announcement, or none: also on every failure, which is never reported.
    QFuture<std::optional<AppAnnouncement>> fetchActive() const;
    // The stored last seen id (missing: empty) differs from the announcement's.
    bool shouldShow(const AppAnnouncement& announcement) const;
    // Throws vprefs::PreferencesError when the write fails.
    void markShown(const QString& id) const;

    // The announcement a document holds, by the field rules; none when it holds none.
    static std::optional<AppAnnouncement> fromDocument(const vcloud::Document& document);

  private:
    std::shared_ptr<vcloud::DocumentStore> documents_;
    std::shared_ptr<vprefs::PreferencesStore> prefs_;
};
