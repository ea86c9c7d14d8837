#pragma once

#include <QPointer>

#include "engine/binary_messenger.h"
#include "platform/launcher/url_launcher.h"

namespace vlaunch {

// The launcher as the native plugin serves it, over its channel. A link that is not launchable
// is answered false here, without a message; no answer (no plugin, messenger gone) is false.
class ChannelUrlLauncher final : public UrlLauncher {
  public:
    explicit ChannelUrlLauncher(vengine::BinaryMessenger& messenger);

    QFuture<bool> canLaunch(const QUrl& url) override;
    QFuture<bool> launch(const QUrl& url) override;

  private:
    QFuture<bool> ask(const char* method, const QUrl& url);

    QPointer<vengine::BinaryMessenger> messenger_;
};

}  // namespace vlaunch
