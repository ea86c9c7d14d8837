/*
 * Tests the URL launcher plugin's message handling and the channel-based client that talks to it.
 * The plugin function answerMessage receives a method/url map and an opener callback. It is given
 * record, which appends the URL to a shared list and reports success, so the test can count what
 * would have been opened. The channel test registers the plugin on a BinaryMessenger and checks
 * the client's answers before and after.
 */
#include <gmock/gmock.h>
#include <QList>

#include "engine/binary_messenger.h"
#include "engine/plugin_registrar.h"
#include "platform/launcher/channel_url_launcher.h"
#include "plugins/url_launcher/url_launcher_linux.h"
#include "plugins/url_launcher/url_launcher_protocol.h"
#include "tests/support/async_wait.h"

namespace {

QList<QUrl>& opened() {
    // A function-local static, so the list is shared across tests. Each case clears it before use.
    static QList<QUrl> urls;
    return urls;
}

bool record(const QUrl& url) {
    opened().append(url);
    return true;
}

QVariantMap message(const char* method, const QString& url) {
    return {{QLatin1String(vplugins::url_launcher::kMethodKey), QLatin1String(method)},
            {QLatin1String(vplugins::url_launcher::kUrlKey), url}};
}

// canLaunch and launch give the same boolean for each URL. Only https URLs with a host pass.
// launch calls the opener once for an allowed URL and never for a refused one, which the count of
// opened URLs checks.
TEST(UrlLauncherPluginTest, OpensOnlyHttpsLinksWithAHost) {
    using vplugins::url_launcher::answerMessage;
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"https://dl.example.org/v.exe", true}, {"file:///C:/x.exe", false},
        {"http://dl.example.org/v.exe", false}, {"https:///v.exe", false},
        {"C:\\x.exe", false},                   {"javascript:alert(1)", false},
    };
    for (const Case& c : cases) {
        opened().clear();
        const QString url = QString::fromLatin1(c.url);
        EXPECT_EQ(answerMessage(message(vplugins::url_launcher::kCanLaunchMethod, url), &record),
                  QVariant(c.opens))
            << c.url;
        EXPECT_EQ(answerMessage(message(vplugins::url_launcher::kLaunchMethod, url), &record),
                  QVariant(c.opens))
            << c.url;
        EXPECT_EQ(opened().size(), c.opens ? 1 : 0) << c.url;
    }
    // An unknown method, and a message that is not a map, both answer false.
    EXPECT_EQ(answerMessage(message("delete", QStringLiteral("https://x.org")), &record),
              QVariant(false));
    EXPECT_EQ(answerMessage(QVariant(QStringLiteral("https://x.org")), &record), QVariant(false));
}

// The launcher holds only the messenger, so registering the plugin afterwards changes its answers
// without rebuilding it.
TEST(UrlLauncherPluginTest, ClientAsksThePluginOverItsChannel) {
    vengine::BinaryMessenger messenger;
    vengine::PluginRegistrar registrar(QStringLiteral("url_launcher"), messenger, nullptr);
    vlaunch::ChannelUrlLauncher launcher(messenger);
    // Without the plugin nothing answers: false.
    EXPECT_FALSE(testsupport::await(launcher.canLaunch(QUrl(QStringLiteral("https://x.org")))));
    registerUrlLauncherPlugin(registrar);
    EXPECT_TRUE(testsupport::await(launcher.canLaunch(QUrl(QStringLiteral("https://x.org")))));
    EXPECT_FALSE(testsupport::await(launcher.canLaunch(QUrl(QStringLiteral("file:///C:/x.exe")))));
    // launch refuses the file URL through the channel as well, matching the plugin's rule above.
    EXPECT_FALSE(testsupport::await(launcher.launch(QUrl(QStringLiteral("file:///C:/x.exe")))));
}

}  // namespace
