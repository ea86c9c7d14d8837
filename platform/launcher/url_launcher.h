#pragma once

#include <QFuture>
#include <QUrl>
#include <memory>

#include "platform/providers/providers.h"

namespace vlaunch {

// The only links handed to the system's default handler: https with a host. A file:, a
// custom scheme or a bare word would start a local program or nothing sensible.
bool isLaunchableUrl(const QUrl& url);

// Opens links in the system's default handler. Both answers are true or false and never fail:
// a link that is not launchable answers false without being passed on.
class UrlLauncher {
  public:
    virtual ~UrlLauncher() = default;
    virtual QFuture<bool> canLaunch(const QUrl& url) = 0;
    virtual QFuture<bool> launch(const QUrl& url) = 0;
};

// Answers false to everything: the default until the application sets the plugin's client.
std::shared_ptr<UrlLauncher> unavailableUrlLauncher();

// A finished future with the answer.
QFuture<bool> answered(bool value);

}  // namespace vlaunch

inline const vprov::StateProvider<std::shared_ptr<vlaunch::UrlLauncher>> urlLauncherProvider(
    "urlLauncherProvider", [](vprov::Ref&) { return vlaunch::unavailableUrlLauncher(); });
