/*
 * Fetches the announcement document from the cloud store, accepts it only when it is active and
 * complete, and keeps the last shown id in preferences. fetchActive settles to none rather than
 * failing: with no store, on a throwing request and on a failed or unreadable result. shouldShow
 * and markShown compare and store the id, so a given announcement shows once.
 */
#include "src/services/app_announcement_service.h"

#include <QCoreApplication>
#include <QPromise>

#include "platform/async/when_finished.h"

namespace {

// A field as trimmed text; none when it is missing; a composite makes the document unusable.
struct TextField {
    bool usable = true;
    std::optional<QString> text;
};

TextField textOf(const vcloud::Document& document, const char* name) {
    const auto it = document.constFind(QLatin1String(name));
    if (it == document.constEnd()) {
        return {};
    }
    // A composite value rejects the whole document, while a missing field only leaves that field
    // absent.
    if (it->kind == vcloud::FieldValue::Kind::Composite) {
        return {false, std::nullopt};
    }
    return {true, it->text.trimmed()};
}

}  // namespace

AppAnnouncementService::AppAnnouncementService(std::shared_ptr<vcloud::DocumentStore> documents,
                                               std::shared_ptr<vprefs::PreferencesStore> prefs)
    : documents_(std::move(documents)), prefs_(std::move(prefs)) {}

std::optional<AppAnnouncement> AppAnnouncementService::fromDocument(
    const vcloud::Document& document) {
    const auto active = document.constFind(QStringLiteral("active"));
    // Only a boolean true "active" passes; a missing field, another kind or false gives none.
    if (active == document.constEnd() || active->kind != vcloud::FieldValue::Kind::Boolean ||
        !active->boolean) {
        return std::nullopt;
    }
    const TextField id = textOf(document, "id");
    const TextField title = textOf(document, "title");
    const TextField body = textOf(document, "body");
    if (!id.usable || !title.usable || !body.usable) {
        return std::nullopt;
    }
    // The id and body must be present and non-empty after trimming. A missing title takes the
    // fixed default, but a present empty title stays empty.
    if (!id.text || id.text->isEmpty() || !body.text || body.text->isEmpty()) {
        return std::nullopt;
    }
    return AppAnnouncement{*id.text, title.text.value_or(QStringLiteral("تنبيه")), *body.text};
}

QFuture<std::optional<AppAnnouncement>> AppAnnouncementService::fetchActive() const {
    // With no store, the future is ready at once and holds none.
    if (!documents_) {
        return QtFuture::makeReadyFuture(std::optional<AppAnnouncement>());
    }
    auto promise = std::make_shared<QPromise<std::optional<AppAnnouncement>>>();
    promise->start();
    QFuture<std::optional<AppAnnouncement>> result = promise->future();
    QFuture<std::optional<vcloud::Document>> read;
    // getDocument itself may throw; that case also finishes the promise with none, at once.
    try {
        read = documents_->getDocument(QStringLiteral("app_config"),
                                       QStringLiteral("announcement"));
    } catch (...) {
        promise->addResult(std::nullopt);
        promise->finish();
        return result;
    }
    // The callback holds the promise by shared pointer, so the promise lives until the read
    // finishes.
    vasync::whenFinished(read, QCoreApplication::instance(),
                         [promise](const QFuture<std::optional<vcloud::Document>>& done) {
                             std::optional<AppAnnouncement> announcement;
                             try {
                                 if (const std::optional<vcloud::Document> doc = done.result()) {
                                     announcement = fromDocument(*doc);
                                 }
                             } catch (...) {
                                 // A failed read rethrows from result(), and that too becomes
                                 // none.
                                 announcement.reset();
                             }
                             promise->addResult(announcement);
                             promise->finish();
                         });
    return result;
}

bool AppAnnouncementService::shouldShow(const AppAnnouncement& announcement) const {
    // A missing stored id reads as empty, and fromDocument never yields an empty id, so the first
    // announcement always shows.
    return prefs_->getString(QLatin1String(kLastSeenKey)).value_or(QString()) != announcement.id;
}

void AppAnnouncementService::markShown(const QString& id) const {
    prefs_->setString(QLatin1String(kLastSeenKey), id);
}
