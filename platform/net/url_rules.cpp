#include "platform/net/url_rules.h"

#include <QRegularExpression>
#include <QUrl>

namespace vnet {

bool isLoopbackHost(const QString& host) {
    // A URL keeps an IP address in one canonical form ("127.1", "0x7f.0.0.1" and "0:0::1" become
    // "127.0.0.1" and "::1", a name is lower-cased), so the loopback ranges are plain text tests
    // and the check needs no network library. What is no address ("127.0.0.256") stays a name.
    if (host.contains(QLatin1Char('['))) {
        return false;
    }
    // An IPv6 address may name its interface ("::1%lo"): the address alone says loopback or not.
    QString address = host.trimmed();
    const qsizetype zone = address.indexOf(QLatin1Char('%'));
    if (zone >= 0 && address.left(zone).contains(QLatin1Char(':'))) {
        address.truncate(zone);
    }
    QUrl url;
    url.setHost(address);
    const QString canonical = url.host();
    static const QRegularExpression loopbackV4(QStringLiteral(
        "\\A(?:::ffff:)?127(?:\\.(?:25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}\\z"));
    return canonical == QLatin1String("localhost") || canonical == QLatin1String("::1") ||
           loopbackV4.match(canonical).hasMatch();
}

bool isFetchableUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) {
        return true;
    }
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

}  // namespace vnet
