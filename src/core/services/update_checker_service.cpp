/*
 * Checks a server manifest for a newer version and guides the user through it. _fetchServerVersion
 * builds the manifest URL from the settings and resolves to a manifest or none. checkForUpdates
 * compares that manifest with the built-in version, consults the dismissed version in preferences
 * and asks the UpdatePrompt, and _download hands the link to the URL launcher. Failures end as
 * none or as a snack message, not as an exception. The returned future finishes through a shared
 * CheckDone held by every pending step, so it completes when the last continuation ends or is
 * dropped.
 */
#include "src/core/services/update_checker_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>

#include "platform/async/when_finished.h"
#include "velmora_identity.h"

namespace {

// Finishes the check's future when the last step holding it lets go: at its end, or when the
// screen went away and its continuation with it.
class CheckDone {
  public:
    // Starting in the constructor means the future is already running when it is handed out.
    CheckDone() { promise_.start(); }
    // Finishing in the destructor ties completion to lifetime: the check ends wherever the last
    // shared_ptr is released.
    ~CheckDone() { promise_.finish(); }
    // QPromise cannot be copied, so this type is shared through shared_ptr instead.
    CheckDone(const CheckDone&) = delete;
    CheckDone& operator=(const CheckDone&) = delete;
    QFuture<void> future() { return promise_.future(); }

  private:
    QPromise<void> promise_;
};

// A manifest value as text: a string or scalar as written; none for missing or null; a map or
// array has no text.
struct ManifestText {
    // usable is false only for arrays and objects; a missing or null value keeps usable true with
    // no text.
    bool usable = true;
    std::optional<QString> text;
};

ManifestText textOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Undefined:
        case QJsonValue::Null:
            // An empty brace leaves usable true and text empty: a missing or null value is absent,
            // not wrong.
            return {};
        case QJsonValue::String:
            return {true, value.toString().trimmed()};
        case QJsonValue::Bool:
            // A boolean becomes "true" or "false", which _normalizeVersion reads as the single
            // number 0.
            return {true, value.toBool() ? QStringLiteral("true") : QStringLiteral("false")};
        case QJsonValue::Double:
            // The shortest decimal that reads back as the same number: 1.1, not
            // 1.1000000000000001, which would compare as a later version.
            return {true, QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest)};
        default:
            // Arrays and objects end up here.
            return {false, std::nullopt};
    }
}

}  // namespace

// The settings are taken by value and the store and launcher are shared, so a copy of the service
// carries everything it needs.
UpdateCheckerService::UpdateCheckerService(AppSettings settings,
                                           std::shared_ptr<vprefs::PreferencesStore> prefs,
                                           std::shared_ptr<vlaunch::UrlLauncher> launcher,
                                           vnet::HttpLimits limits)
    : _settings(std::move(settings)),
      _prefs(std::move(prefs)),
      _launcher(std::move(launcher)),
      _limits(limits) {}

// Build metadata after '+' is dropped: "1.4.2+37" becomes "1.4.2". An empty result falls back to
// "0.0.0", so any server version above zero compares newer.
QString UpdateCheckerService::_readCurrentVersion() {
    QString version = QString::fromUtf8(velmora::kFullVersion);
    const qsizetype plus = version.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        version.truncate(plus);
    }
    version = version.trimmed();
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

QFuture<std::optional<UpdateManifest>> UpdateCheckerService::_fetchServerVersion() const {
    const std::optional<QUrl> base = _settings.updateBaseUrl();
    // Without a usable base URL no request is made; the future is ready with none, which a manual
    // check reports as unreadable.
    if (!base) {
        return QtFuture::makeReadyFuture(std::optional<UpdateManifest>());
    }
    QUrl url = *base;
    QString path = url.path();
    // Trailing slashes are cut so that a base path ending in '/' and one without it give the same
    // final URL.
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    url.setPath(path + QLatin1String(kVersionPath));

    // The promise is shared so the lambda owns it; it is finished exactly once there, with none on
    // any failure.
    auto promise = std::make_shared<QPromise<std::optional<UpdateManifest>>>();
    promise->start();
    QFuture<std::optional<UpdateManifest>> result = promise->future();
    // The application object is the context, not a screen, so the fetch completes even after the
    // caller's screen is gone.
    vasync::whenFinished(vnet::httpGet(url, _limits), QCoreApplication::instance(),
                         [promise](const QFuture<vnet::HttpResponse>& done) {
                             std::optional<UpdateManifest> manifest;
                             try {
                                 // done.result() can rethrow the request's exception; that
                                 // exception, like any other thrown here, becomes none.
                                 manifest = _manifestFrom(done.result());
                             } catch (...) {
                                 manifest.reset();
                             }
                             promise->addResult(manifest);
                             promise->finish();
                         });
    return result;
}

std::optional<UpdateManifest> UpdateCheckerService::_manifestFrom(
    const vnet::HttpResponse& response) {
    // Any status outside 2xx, redirects included, counts as no manifest.
    if (response.status < 200 || response.status > 299) {
        return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(response.body, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = json.object();
    const ManifestText version = textOf(object.value(QLatin1String("version")));
    // A version that is empty, missing, an array or an object gives none. A JSON number 1.2 is
    // accepted as the text "1.2".
    if (!version.usable || !version.text || version.text->isEmpty()) {
        return std::nullopt;
    }
    UpdateManifest manifest;
    manifest.version = *version.text;
    // Notes and link are texts or absent; another kind makes the answer unusable.
    for (auto [key, target] : {std::pair{"notes", &manifest.notes},
                               std::pair{"windowsLatestUrl", &manifest.downloadUrl}}) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isString()) {
            *target = value.toString().trimmed();
        } else if (!value.isUndefined() && !value.isNull()) {
            return std::nullopt;
        }
    }
    return manifest;
}

// Each '.'-separated piece contributes its first run of digits: "2.10.0-beta3" gives [2, 10, 0]. A
// piece with no digits, or one too large for qint64, counts as 0.
QList<qint64> UpdateCheckerService::_normalizeVersion(const QString& text) {
    QString release = text;
    const qsizetype plus = release.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        release.truncate(plus);
    }
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QList<qint64> numbers;
    for (const QString& piece : release.trimmed().split(QLatin1Char('.'))) {
        const QRegularExpressionMatch match = digits.match(piece);
        bool fits = false;
        const qint64 number = match.hasMatch() ? match.captured().toLongLong(&fits) : 0;
        numbers.append(fits ? number : 0);
    }
    return numbers;
}

int UpdateCheckerService::_compareVersions(const QString& a, const QString& b) {
    const QList<qint64> left = _normalizeVersion(a);
    const QList<qint64> right = _normalizeVersion(b);
    // The shorter list is padded with zeros, so "1.2" equals "1.2.0" and "1.10" beats "1.9"
    // numerically.
    const qsizetype length = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 x = i < left.size() ? left[i] : 0;
        const qint64 y = i < right.size() ? right[i] : 0;
        if (x != y) {
            return x > y ? 1 : -1;
        }
    }
    return 0;
}

// A link made only of whitespace counts as missing.
std::optional<QString> UpdateCheckerService::_platformDownloadUrl(const UpdateManifest& manifest) {
    if (manifest.downloadUrl.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return manifest.downloadUrl.trimmed();
}

QFuture<void> UpdateCheckerService::checkForUpdates(UpdatePrompt* context, bool manual) const {
    // done is created first so the early return still yields a future; with no context, done is
    // dropped on return and the future finishes at once.
    auto done = std::make_shared<CheckDone>();
    QFuture<void> finished = done->future();
    if (!context) {
        return finished;
    }
    const QString current = _readCurrentVersion();
    // The service may go before the check ends: the steps hold copies of what they need.
    const UpdateCheckerService self = *this;
    // The QPointer goes null if the prompt is destroyed, and each continuation checks it before
    // touching the prompt.
    QPointer<UpdatePrompt> prompt(context);
    vasync::whenFinished(
        _fetchServerVersion(), context,
        [self, prompt, manual, current, done](const QFuture<std::optional<UpdateManifest>>& f) {
            // If the prompt is gone, the check ends quietly; returning drops this copy of done.
            if (!prompt) {
                return;
            }
            const std::optional<UpdateManifest> manifest = f.result();
            if (!manifest) {
                // Automatic checks stay silent on failure; only a manual check reports it.
                if (manual) {
                    prompt->showSnack(QStringLiteral("تعذر قراءة معلومات التحديث من السيرفر."));
                }
                return;
            }
            // An equal or older server version offers nothing: server "1.4" against current
            // "1.4.0" compares as 0.
            if (_compareVersions(manifest->version, current) <= 0) {
                if (manual) {
                    prompt->showSnack(QStringLiteral("أنت على آخر إصدار."));
                }
                return;
            }
            const std::optional<QString> dismissed =
                self._prefs->getString(QLatin1String(kDismissedVersionKey));
            // A dismissed version is skipped only by automatic checks. The match is exact text, so
            // dismissing "1.5" does not hide "1.5.0".
            if (!manual && dismissed == manifest->version) {
                return;
            }
            vasync::whenFinished(
                prompt->showUpdateDialog(*manifest), prompt.data(),
                [self, prompt, manifest = *manifest, done](const QFuture<UpdatePrompt::Choice>& c) {
                    // A dialog future with no result is treated as no choice at all.
                    if (!prompt || c.resultCount() == 0) {
                        return;
                    }
                    // Later remembers this version; any other choice goes on to the download.
                    if (c.result() == UpdatePrompt::Choice::Later) {
                        try {
                            self._prefs->setString(QLatin1String(kDismissedVersionKey),
                                                   manifest.version);
                        } catch (const std::exception&) {
                            // Not remembered: the next automatic check offers it again.
                        }
                        return;
                    }
                    // done is passed along so the check's future stays open until the launch step
                    // finishes.
                    self._download(prompt, manifest, done);
                });
        });
    return finished;
}

void UpdateCheckerService::_download(UpdatePrompt* context, const UpdateManifest& manifest,
                                     std::shared_ptr<void> done) const {
    const std::optional<QString> link = _platformDownloadUrl(manifest);
    // An empty link is first noticed here, after the user has chosen to update, and ends with a
    // message.
    if (!link) {
        context->showSnack(QStringLiteral("لا يوجد رابط تنزيل لهذه المنصة."));
        return;
    }
    // Only an https link with a host goes to the system: a link from the network naming a
    // local file or program must not start it.
    const QUrl url(*link, QUrl::StrictMode);
    if (!vlaunch::isLaunchableUrl(url)) {
        context->showSnack(QStringLiteral("رابط التحديث غير صالح."));
        return;
    }
    // The launch can outlive the prompt, so the QPointer guards the failure message.
    QPointer<UpdatePrompt> prompt(context);
    vasync::whenFinished(_launcher->launch(url), context,
                         [prompt, done](const QFuture<bool>& opened) {
                             // A launch future with no result and one that yields false are both
                             // reported as failure.
                             if (prompt && !(opened.resultCount() > 0 && opened.result())) {
                                 prompt->showSnack(QStringLiteral("تعذر فتح رابط التحديث."));
                             }
                         });
}
