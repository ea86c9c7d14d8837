#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

#include "platform/cloud/cloud_options.h"

// The deployment's settings: "velmora.conf" (INI) in the configuration folder, read once and
// never written. Its values are never logged; only the support e-mail and phone are shown.
// A value that is missing or does not hold reads as absent, and its feature skips silently.
//
//   [update]  base_url
//   [cloud]   api_key, app_id, messaging_sender_id, project_id, storage_bucket,
//             document_store_url
//   [support] chat_link_base, number, email, phone
class AppSettings {
  public:
    static constexpr const char* kFileName = "velmora.conf";

    // No settings at all.
    AppSettings() = default;

    // The first "velmora.conf" of the configuration folders (the user's, then the system's);
    // none when there is none.
    static AppSettings load();
    static AppSettings fromFile(const QString& path);
    // Where load() looks first (the user's configuration folder).
    static QString userFilePath();

    // The update server's base: https with a host (or http to this machine), no query.
    std::optional<QUrl> updateBaseUrl() const;
    // The cloud options as written; CloudApp::create checks them.
    vcloud::CloudOptions cloudOptions() const;
    // The support chat link with the message in its "text" parameter: the link base (https
    // with a host) followed by the support number (digits), without a query for an empty
    // text; none without both.
    std::optional<QUrl> supportChatUrl(const QString& text) const;
    // Shown as written; empty when not set.
    QString supportEmail() const;
    QString supportPhone() const;

  private:
    QString value(const char* key) const;

    QHash<QString, QString> values_;
};
