/*
 * Tests httpGet against a local scripted server. The cases cover TLS trust, non-success statuses,
 * the rule of which URLs may be fetched, how redirects are handled, the body size cap and the
 * total time limit. outcome() turns each future into one comparable string: the failure text, or
 * "<answered N>" for any HTTP status. That lets refusals and answers be checked the same way. The
 * loopback host check is compared against Qt Network's own address parsing.
 */
#include "platform/net/http_get.h"

#include <gmock/gmock.h>
#include <QElapsedTimer>
#include <QHostAddress>

#include "platform/net/url_rules.h"
#include "tests/platform/net/loopback_http_server.h"
#include "tests/support/async_wait.h"

namespace {

using testsupport::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

class HttpGetTest : public ::testing::Test {
  protected:
    // Runs once for the suite. After it, the Tls-mode server's localhost certificate passes
    // verification in every test here.
    static void SetUpTestSuite() { testsupport::trustTestCertificateAuthority(); }

    // The failure's text, or "<answered N>".
    static QString outcome(QFuture<vnet::HttpResponse> future) {
        try {
            // The second argument is the wait limit given to await. Any received status, even 500,
            // comes back as a response rather than an exception.
            const vnet::HttpResponse response = testsupport::await(future, 20000);
            return QStringLiteral("<answered %1>").arg(response.status);
        } catch (const vnet::HttpError& error) {
            return error.text();
        }
    }
};

TEST_F(HttpGetTest, TrustedServerAnswersWithStatusAndBody) {
    LoopbackHttpServer server;
    server.on(QStringLiteral("/v"), Response{200, R"({"version":"1.0.2"})"});
    const vnet::HttpResponse response =
        testsupport::await(vnet::httpGet(server.url(QStringLiteral("/v"))));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, QByteArray(R"({"version":"1.0.2"})"));
}

// 304 and 500 finish the future as responses. Only transport and policy problems become HttpError.
TEST_F(HttpGetTest, StatusesOutsideSuccessAreAnswersNotFailures) {
    LoopbackHttpServer server;
    server.on(QStringLiteral("/not-modified"), Response{304, {}});
    server.on(QStringLiteral("/broken"), Response{500, "oops"});
    EXPECT_EQ(outcome(vnet::httpGet(server.url(QStringLiteral("/not-modified")))),
              QStringLiteral("<answered 304>"));
    EXPECT_EQ(outcome(vnet::httpGet(server.url(QStringLiteral("/broken")))),
              QStringLiteral("<answered 500>"));
}

// A failed TLS handshake produces a failure text with no host or query in it. The server records
// no request target, because no request line is read.
TEST_F(HttpGetTest, UntrustedCertificateFailsWithoutNamingTheUrl) {
    LoopbackHttpServer server(LoopbackHttpServer::Mode::UntrustedTls);
    server.on(QStringLiteral("/v"), Response{200, "{}"});
    const QString text = outcome(vnet::httpGet(server.url(QStringLiteral("/v?key=secret"))));
    EXPECT_THAT(text.toStdString(), ::testing::StartsWith("HTTP GET failed: "));
    EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("localhost"))) << text.toStdString();
    EXPECT_TRUE(server.targets().isEmpty());
}

// Plain http is allowed only to loopback hosts. User credentials in the URL, or https without a
// host, make a URL unfetchable. httpGet refuses such a URL with a fixed message, without
// connecting.
TEST_F(HttpGetTest, OnlyHttpsOrLoopbackHttpIsFetched) {
    struct Case {
        const char* url;
        bool fetchable;
    };
    const Case cases[] = {
        {"https://updates.example.org/api", true},  {"http://127.0.0.1:8080/x", true},
        {"http://localhost/x", true},                {"http://[::1]:80/x", true},
        {"http://updates.example.org/api", false},   {"http://10.0.0.1/x", false},
        {"file:///C:/x.exe", false},                 {"ftp://example.org/x", false},
        {"https:///nohost", false},                  {"https://user:pw@example.org/", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vnet::isFetchableUrl(QUrl(QString::fromLatin1(c.url))), c.fetchable) << c.url;
    }
    EXPECT_EQ(outcome(vnet::httpGet(QUrl(QStringLiteral("http://updates.example.org/api")))),
              QStringLiteral("HTTP GET refused: only https, or http to this machine"));
}

// The loopback check reads addresses without the network library; Qt Network's own reading of
// the same hosts is the reference, for hosts as a URL gives them and as typed.
TEST_F(HttpGetTest, LoopbackHostsAreTheOnesTheNetworkLibraryCallsLoopback) {
    const char* hosts[] = {
        "127.0.0.1", "127.1", "0x7f.0.0.1", "0177.0.0.1", "2130706433", "127.255.255.254",
        "127.000.000.001", " 127.0.0.1", "127.0.0.1 ", "::1", "0:0:0:0:0:0:0:1", "::0:1",
        "::ffff:127.0.0.1", "::ffff:7f00:1", "0:0:0:0:0:ffff:7f00:0001", "localhost",
        "LocalHost", "128.0.0.1", "126.255.255.255", "1.2.3.4", "0.0.0.0", "::", "fe80::1",
        "::127.0.0.1", "::ffff:128.0.0.1", "127.0.0.256", "999.0.0.1", "127.0.0.1.",
        "localhost.", "127.0.0.1.example.org", "x127.0.0.1", "local host", "", "[::1]",
        "::1%lo", "::ffff:127.0.0.1%eth0", "fe80::1%eth0", "127.0.0.1%lo", "localhost%lo",
    };
    // Loopback according to Qt: the name localhost in any letter case, or an address QHostAddress
    // parses and calls loopback.
    const auto reference = [](const QString& host) {
        const QHostAddress address(host);
        return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
               (!address.isNull() && address.isLoopback());
    };
    for (const char* host : hosts) {
        const QString typed = QString::fromLatin1(host);
        EXPECT_EQ(vnet::isLoopbackHost(typed), reference(typed)) << host;
        // A host containing ':' is wrapped in brackets to form a valid URL, so "::1" becomes
        // "[::1]" and QUrl::host() gives back "::1". A host already starting with '[' is left as
        // typed.
        const QString inUrl = typed.contains(QLatin1Char(':')) && !typed.startsWith(QLatin1Char('['))
                                  ? QLatin1Char('[') + typed + QLatin1Char(']')
                                  : typed;
        const QString fromUrl = QUrl(QStringLiteral("http://") + inUrl + QStringLiteral("/x")).host();
        EXPECT_EQ(vnet::isLoopbackHost(fromUrl), reference(fromUrl)) << host;
    }
}

// The redirect target is plain http on loopback, which would be fetchable on its own. Coming from
// https it still fails, and the plain server never sees the request.
TEST_F(HttpGetTest, RedirectFromHttpsToHttpFails) {
    LoopbackHttpServer plain(LoopbackHttpServer::Mode::Plain);
    plain.on(QStringLiteral("/v"), Response{200, "{}"});
    LoopbackHttpServer server;
    server.on(QStringLiteral("/v"),
              Response{302, {}, {{"Location", plain.url(QStringLiteral("/v")).toEncoded()}}});
    EXPECT_THAT(outcome(vnet::httpGet(server.url(QStringLiteral("/v")))).toStdString(),
                ::testing::StartsWith("HTTP GET failed: "));
    EXPECT_TRUE(plain.targets().isEmpty());
}

// A refused target is refused before its request goes out: the server behind it never sees
// the redirected GET. Both targets would reach this server if they were followed; the check and
// the redirected request raced, so it is tried many times.
TEST_F(HttpGetTest, ARefusedRedirectIsNeverSent) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        SCOPED_TRACE(attempt);
        LoopbackHttpServer server(LoopbackHttpServer::Mode::Plain);
        QUrl refused = server.url(QStringLiteral("/second"));
        // Even attempts add a user name and odd attempts use the host "localhost.". The ASSERT
        // confirms each is refused before it is used as a redirect target.
        if (attempt % 2 == 0) {
            refused.setUserName(QStringLiteral("user"));
        } else {
            refused.setHost(QStringLiteral("localhost."));
        }
        ASSERT_FALSE(vnet::isFetchableUrl(refused));
        server.on(QStringLiteral("/first"), Response{302, {}, {{"Location", refused.toEncoded()}}});
        server.on(QStringLiteral("/second"), Response{200, "{}"});
        EXPECT_EQ(outcome(vnet::httpGet(server.url(QStringLiteral("/first")))),
                  QStringLiteral("HTTP GET failed: redirect to a URL that is not fetchable"));
        // Time for a request that went out anyway to arrive.
        testsupport::drainEvents(20);
        // Only the first request may reach the server. A second target here would mean the refused
        // redirect was sent.
        EXPECT_EQ(server.targets(), QStringList{QStringLiteral("/first")});
    }
}

// The relative Location "/b" resolves against the current URL, and the 307 carries an absolute
// loopback URL. All three hops are recorded in order.
TEST_F(HttpGetTest, ARedirectBetweenLoopbackPathsIsFollowed) {
    LoopbackHttpServer server(LoopbackHttpServer::Mode::Plain);
    server.on(QStringLiteral("/a"),
              Response{302, {}, {{"Location", QByteArray("/b")}}});
    server.on(QStringLiteral("/b"),
              Response{307, {}, {{"Location", server.url(QStringLiteral("/c")).toEncoded()}}});
    server.on(QStringLiteral("/c"), Response{200, "here"});
    const vnet::HttpResponse response =
        testsupport::await(vnet::httpGet(server.url(QStringLiteral("/a"))));
    EXPECT_EQ(response.body, QByteArray("here"));
    EXPECT_EQ(server.targets(),
              (QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")}));
}

TEST_F(HttpGetTest, RedirectToAnotherTrustedPathIsFollowed) {
    LoopbackHttpServer server;
    server.on(QStringLiteral("/old"),
              Response{301, {}, {{"Location", server.url(QStringLiteral("/new")).toEncoded()}}});
    server.on(QStringLiteral("/new"), Response{200, "moved"});
    const vnet::HttpResponse response =
        testsupport::await(vnet::httpGet(server.url(QStringLiteral("/old"))));
    EXPECT_EQ(response.body, QByteArray("moved"));
}

// With a 1000-byte cap, a 5000-byte body fails whether Content-Length announces it or the body
// ends at connection close. A body of exactly 1000 bytes is accepted, so the cap is inclusive.
TEST_F(HttpGetTest, BodyOverTheCapFailsWithAndWithoutContentLength) {
    const QByteArray big(5000, 'x');
    LoopbackHttpServer server;
    server.on(QStringLiteral("/sized"), Response{200, big});
    server.on(QStringLiteral("/unsized"), Response{200, big, {}, true});
    server.on(QStringLiteral("/exact"), Response{200, QByteArray(1000, 'y')});
    // The first field is the total time limit and the second is the body cap in bytes.
    const vnet::HttpLimits limits{std::chrono::seconds(10), 1000};
    const QString tooLarge = QStringLiteral("HTTP GET failed: body larger than 1000 bytes");
    EXPECT_EQ(outcome(vnet::httpGet(server.url(QStringLiteral("/sized")), limits)), tooLarge);
    EXPECT_EQ(outcome(vnet::httpGet(server.url(QStringLiteral("/unsized")), limits)), tooLarge);
    EXPECT_EQ(outcome(vnet::httpGet(server.url(QStringLiteral("/exact")), limits)),
              QStringLiteral("<answered 200>"));
}

TEST_F(HttpGetTest, DrippingServerIsCutAtTheTotalLimit) {
    LoopbackHttpServer server;
    // A byte every 50 ms: never silent long enough for a transfer timeout, 10 s in all.
    server.on(QStringLiteral("/drip"), Response{200, QByteArray(200, 'd'), {}, false, 50});
    // At one byte every 50 ms, the 600 ms limit lets only about a dozen of the 200 bytes out.
    // Fewer than 200 sent and under 5000 ms elapsed show the transfer was cut rather than
    // finished.
    const vnet::HttpLimits limits{std::chrono::milliseconds(600), 64 * 1024};
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(outcome(vnet::httpGet(server.url(QStringLiteral("/drip")), limits)),
              QStringLiteral("HTTP GET failed: no complete answer within 600 ms"));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_LT(server.bytesSent(), 200);
}

}  // namespace
