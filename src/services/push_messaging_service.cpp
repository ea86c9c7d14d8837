/*
 * Takes a one-shot JSON payload left in the preferences and turns it into a variant map.
 */
#include "src/services/push_messaging_service.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<QVariantMap> PushMessagingService::consumePendingPayload(
    vprefs::PreferencesStore& prefs) {
    try {
        const QString key = QLatin1String(kPendingPayloadKey);
        const std::optional<QString> payload = prefs.getString(key);
        if (!payload || payload->isEmpty()) {
            return std::nullopt;
        }
        // Removed before parsing, so a payload that fails to parse is not read again on the next
        // call.
        prefs.remove(key);
        QJsonParseError error{};
        const QJsonDocument json = QJsonDocument::fromJson(payload->toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !json.isObject()) {
            return std::nullopt;
        }
        return json.object().toVariantMap();
    } catch (...) {
        return std::nullopt;
    }
}
