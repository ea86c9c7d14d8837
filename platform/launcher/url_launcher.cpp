/*
 * Supplies the launcher that answers false to every question, the https-with-host test for links,
 * and answered(), which returns a future that already holds its result.
 */
#include "platform/launcher/url_launcher.h"

#include <QPromise>

namespace vlaunch {
namespace {

class UnavailableUrlLauncher final : public UrlLauncher {
  public:
    QFuture<bool> canLaunch(const QUrl&) override { return answered(false); }
    QFuture<bool> launch(const QUrl&) override { return answered(false); }
};

}  // namespace

bool isLaunchableUrl(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

std::shared_ptr<UrlLauncher> unavailableUrlLauncher() {
    return std::make_shared<UnavailableUrlLauncher>();
}

QFuture<bool> answered(bool value) {
    QPromise<bool> promise;
    promise.start();
    promise.addResult(value);
    promise.finish();
    return promise.future();
}

}  // namespace vlaunch
