/*
 * Answers the URL launcher's channel on Linux. Each decoded message goes through answerMessage,
 * which needs a map whose url is https with a host. It then answers canLaunch with true and launch
 * with the result of opening the URL through the given function. The registered handler passes the
 * desktop opener.
 */
#include "plugins/url_launcher/url_launcher_linux.h"

#include <QDesktopServices>
#include <QVariantMap>

#include "engine/message_channel.h"
#include "engine/plugin_registrar.h"
#include "plugins/plugin_names.h"
#include "plugins/url_launcher/url_launcher_protocol.h"

namespace vplugins::url_launcher {
namespace {

bool openInDesktop(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool isHttpsWithHost(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

}  // namespace

QVariant answerMessage(const QVariant& message, bool (*open)(const QUrl&)) {
    if (message.typeId() != QMetaType::QVariantMap) {
        return false;
    }
    const QVariantMap map = message.toMap();
    const QString method = map.value(QLatin1String(kMethodKey)).toString();
    // A missing url key reads as empty text, which has no https scheme and so ends in false.
    const QUrl url(map.value(QLatin1String(kUrlKey)).toString(), QUrl::StrictMode);
    // The link is checked before the method, so even canLaunch answers false for a link the
    // launcher would not open.
    if (!isHttpsWithHost(url)) {
        return false;
    }
    if (method == QLatin1String(kCanLaunchMethod)) {
        return true;
    }
    if (method == QLatin1String(kLaunchMethod)) {
        // Only here is the opener called, and its bool becomes the answer.
        return open(url);
    }
    return false;
}

}  // namespace vplugins::url_launcher

void registerUrlLauncherPlugin(vengine::PluginRegistrar& registrar) {
    vengine::MessageChannel channel(registrar.messenger(),
                                    QLatin1String(vplugins::kUrlLauncherChannel));
    channel.setMessageHandler([](const QVariant& message) {
        return vplugins::url_launcher::answerMessage(message,
                                                     &vplugins::url_launcher::openInDesktop);
    });
}
