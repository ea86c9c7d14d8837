#pragma once

#include <QList>
#include <QUrl>

#include "platform/launcher/url_launcher.h"

namespace testsupport {

// Stands in for the system's handler: records what it is asked to open and answers as told.
class RecordingUrlLauncher final : public vlaunch::UrlLauncher {
  public:
    QFuture<bool> canLaunch(const QUrl& url) override {
        return vlaunch::answered(vlaunch::isLaunchableUrl(url) && answer);
    }
    QFuture<bool> launch(const QUrl& url) override {
        launched.append(url);
        return vlaunch::answered(answer);
    }

    QList<QUrl> launched;
    bool answer = true;
};

}  // namespace testsupport
