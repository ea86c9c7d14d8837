/*
 * Asks a URL launcher plugin over a binary messenger channel whether a URL can be launched, or to
 * launch it. Each request carries a method name and the fully encoded URL, encoded with the
 * standard message codec. The answer comes back as a future that always settles, with false
 * whenever there is no clear yes.
 */
#include "platform/launcher/channel_url_launcher.h"

#include <QPromise>
#include <QVariantMap>
#include <memory>

#include "engine/standard_message_codec.h"
#include "plugins/plugin_names.h"
#include "plugins/url_launcher/url_launcher_protocol.h"

namespace vlaunch {
namespace {

// Settles once: with the plugin's answer, or false when the reply is dropped unanswered.
class Answer {
  public:
    Answer() { promise_.start(); }
    // If the messenger drops the reply callback without calling it, the last shared reference goes
    // and this settles false, so the future never hangs.
    ~Answer() { settle(false); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

    QFuture<bool> future() { return promise_.future(); }
    void settle(bool value) {
        // Settling twice would add a second result to a finished promise, so later calls are
        // ignored.
        if (settled_) {
            return;
        }
        settled_ = true;
        promise_.addResult(value);
        promise_.finish();
    }

  private:
    QPromise<bool> promise_;
    bool settled_ = false;
};

}  // namespace

ChannelUrlLauncher::ChannelUrlLauncher(vengine::BinaryMessenger& messenger)
    : messenger_(&messenger) {}

QFuture<bool> ChannelUrlLauncher::canLaunch(const QUrl& url) {
    return ask(vplugins::url_launcher::kCanLaunchMethod, url);
}

QFuture<bool> ChannelUrlLauncher::launch(const QUrl& url) {
    return ask(vplugins::url_launcher::kLaunchMethod, url);
}

QFuture<bool> ChannelUrlLauncher::ask(const char* method, const QUrl& url) {
    // When isLaunchableUrl refuses the URL, or there is no messenger, the caller gets
    // answered(false) and nothing is sent.
    if (!isLaunchableUrl(url) || !messenger_) {
        return answered(false);
    }
    QVariantMap message;
    message.insert(QLatin1String(vplugins::url_launcher::kMethodKey), QLatin1String(method));
    message.insert(QLatin1String(vplugins::url_launcher::kUrlKey),
                   url.toString(QUrl::FullyEncoded));
    // The reply callback holds the Answer by shared pointer. Its lifetime therefore decides when
    // the destructor's false fallback runs.
    auto answer = std::make_shared<Answer>();
    QFuture<bool> future = answer->future();
    messenger_->send(QLatin1String(vplugins::kUrlLauncherChannel),
                     vengine::StandardMessageCodec::encode(message),
                     [answer](const QByteArray& reply) {
                         const QVariant value = vengine::StandardMessageCodec::decode(reply);
                         // Only a decoded Bool true counts as yes. An empty reply, an error or any
                         // other type settles false.
                         answer->settle(value.typeId() == QMetaType::Bool && value.toBool());
                     });
    return future;
}

}  // namespace vlaunch
