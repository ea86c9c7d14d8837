#include "src/services/app_announcement_service.h"

#include <gmock/gmock.h>
#include <QTemporaryDir>

#include "platform/cloud/cloud_app.h"
#include "src/data/remote/firebase/firebase_providers.h"
#include "tests/platform/net/loopback_http_server.h"
#include "tests/support/async_wait.h"

namespace {

using testsupport::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

const QString kApiKey = QStringLiteral("AIzaSyA-abcdefghijklmnopqrstuvwxyz01234");
const QString kDocumentPath =
    QStringLiteral("/v1/projects/camp-register/databases/(default)/documents/app_config/announcement");

vcloud::CloudOptions optionsFor(const QUrl& store) {
    return vcloud::CloudOptions{kApiKey, QStringLiteral("1:42:web:ab"), QStringLiteral("42"),
                                QStringLiteral("camp-register"), QStringLiteral("b.example"),
                                store};
}

QByteArray document(const QByteArray& fields) {
    return R"({"name":"projects/camp-register/databases/(default)/documents/app_config/announcement","fields":{)" +
           fields + "}}";
}

std::shared_ptr<vcloud::CloudApp> initializedApp(vprov::ProviderContainer& container) {
    auto subscription = container.listen(firebaseInitializationProvider, [](auto&, auto&) {});
    testsupport::waitUntil([&] { return container.read(firebaseInitializationProvider).isData(); });
    return container.read(firebaseInitializationProvider).value();
}

class AnnouncementTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testsupport::trustTestCertificateAuthority(); }

    AnnouncementTest()
        : prefs_(std::make_shared<vprefs::PreferencesStore>(dir_.filePath("prefs.json"))) {
        vcloud::CloudApp::deleteDefault();
    }
    ~AnnouncementTest() override { vcloud::CloudApp::deleteDefault(); }

    AppAnnouncementService service() {
        auto app = vcloud::CloudApp::create(optionsFor(server_.baseUrl()));
        return AppAnnouncementService(std::make_shared<vcloud::DocumentStore>(app), prefs_);
    }

    std::optional<AppAnnouncement> fetch(const Response& response) {
        server_.on(kDocumentPath, response);
        return testsupport::await(service().fetchActive(), 20000);
    }

    QTemporaryDir dir_;
    LoopbackHttpServer server_;
    std::shared_ptr<vprefs::PreferencesStore> prefs_;
};

TEST_F(AnnouncementTest, RequestsTheDocumentWithTheKey) {
    const auto got = fetch(Response{200, document(R"("active":{"booleanValue":true},"id":{"stringValue":"a1"},"title":{"stringValue":"T"},"body":{"stringValue":"B"})")});
    EXPECT_EQ(got, (AppAnnouncement{QStringLiteral("a1"), QStringLiteral("T"), QStringLiteral("B")}));
    EXPECT_EQ(server_.targets(), QStringList{kDocumentPath + QStringLiteral("?key=") + kApiKey});
}

TEST_F(AnnouncementTest, TypedFieldsReadAsTheRulesSay) {
    struct Case {
        const char* fields;
        std::optional<AppAnnouncement> expected;
    };
    const QString alert = QStringLiteral("تنبيه");
    const Case cases[] = {
        {R"("active":{"stringValue":"true"},"id":{"stringValue":"a"},"body":{"stringValue":"b"})",
         std::nullopt},
        {R"("active":{"booleanValue":false},"id":{"stringValue":"a"},"body":{"stringValue":"b"})",
         std::nullopt},
        {R"("id":{"stringValue":"a"},"body":{"stringValue":"b"})", std::nullopt},
        {R"("active":{"booleanValue":true},"id":{"stringValue":" a "},"body":{"stringValue":" b "})",
         AppAnnouncement{QStringLiteral("a"), alert, QStringLiteral("b")}},
        {R"("active":{"booleanValue":true},"id":{"integerValue":"7"},"title":{"nullValue":null},"body":{"doubleValue":2.5})",
         AppAnnouncement{QStringLiteral("7"), alert, QStringLiteral("2.5")}},
        {R"("active":{"booleanValue":true},"id":{"doubleValue":2},"title":{"doubleValue":0.3},"body":{"doubleValue":1.1})",
         AppAnnouncement{QStringLiteral("2"), QStringLiteral("0.3"), QStringLiteral("1.1")}},
        {R"("active":{"booleanValue":true},"id":{"nullValue":null},"body":{"stringValue":"b"})",
         std::nullopt},
        {R"("active":{"booleanValue":true},"id":{"stringValue":"  "},"body":{"stringValue":"b"})",
         std::nullopt},
        {R"("active":{"booleanValue":true},"id":{"stringValue":"a"},"body":{"stringValue":""})",
         std::nullopt},
        {R"("active":{"booleanValue":true},"id":{"stringValue":"a"},"title":{"mapValue":{}},"body":{"stringValue":"b"})",
         std::nullopt},
        {R"("active":{"booleanValue":true},"id":{"arrayValue":{"values":[]}},"body":{"stringValue":"b"})",
         std::nullopt},
        {R"("active":{"booleanValue":true},"id":{"stringValue":"a"},"title":{"booleanValue":true},"body":{"stringValue":"b"})",
         AppAnnouncement{QStringLiteral("a"), QStringLiteral("true"), QStringLiteral("b")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fetch(Response{200, document(c.fields)}), c.expected) << c.fields;
    }
}

TEST_F(AnnouncementTest, RefusedMissingOrBrokenAnswersGiveNone) {
    for (const Response& response :
         {Response{404, R"({"error":{"code":404}})"}, Response{403, R"({"error":{"code":403}})"},
          Response{500, "x"}, Response{200, "not json"}, Response{200, R"({"fields":[1]})"},
          Response{200, QByteArray(300 * 1024, ' ')}}) {
        EXPECT_EQ(fetch(response), std::nullopt) << response.status;
    }
}

TEST_F(AnnouncementTest, EachIdIsShownOnce) {
    AppAnnouncementService announcements = service();
    const AppAnnouncement first{QStringLiteral("a1"), QStringLiteral("T"), QStringLiteral("B")};
    EXPECT_TRUE(announcements.shouldShow(first));
    announcements.markShown(first.id);
    EXPECT_FALSE(announcements.shouldShow(first));
    EXPECT_FALSE(announcements.shouldShow(
        AppAnnouncement{QStringLiteral("a1"), QStringLiteral("T"), QStringLiteral("new body")}));
    const AppAnnouncement second{QStringLiteral("a2"), QStringLiteral("T"), QStringLiteral("B")};
    EXPECT_TRUE(announcements.shouldShow(second));
    announcements.markShown(second.id);
    EXPECT_FALSE(announcements.shouldShow(second));
    EXPECT_EQ(prefs_->getString(QStringLiteral("last_seen_announcement_id")),
              QStringLiteral("a2"));
}

TEST_F(AnnouncementTest, WithoutACloudAppThereIsNoAnnouncement) {
    EXPECT_EQ(testsupport::await(AppAnnouncementService(nullptr, prefs_).fetchActive()),
              std::nullopt);
    vprov::ProviderContainer container;
    EXPECT_EQ(container.read(firestoreProvider), nullptr);
    EXPECT_EQ(initializedApp(container), nullptr);
    container.dispose();
}

TEST_F(AnnouncementTest, CloudAppIsMadeOnlyFromOptionsThatHold) {
    const vcloud::CloudOptions good = optionsFor(QUrl(QStringLiteral("https://store.example.org")));
    EXPECT_NE(vcloud::CloudApp::create(good), nullptr);
    auto broken = [&](auto change) {
        vcloud::CloudOptions options = good;
        change(options);
        return vcloud::CloudApp::create(options);
    };
    EXPECT_EQ(broken([](auto& o) { o.apiKey.chop(1); }), nullptr);
    EXPECT_EQ(broken([](auto& o) { o.apiKey[3] = QLatin1Char('!'); }), nullptr);
    EXPECT_EQ(broken([](auto& o) { o.messagingSenderId = QStringLiteral("4x"); }), nullptr);
    EXPECT_EQ(broken([](auto& o) { o.appId.clear(); }), nullptr);
    EXPECT_EQ(broken([](auto& o) { o.projectId = QStringLiteral(" "); }), nullptr);
    EXPECT_EQ(broken([](auto& o) { o.documentStoreUrl = QUrl(QStringLiteral("http://x.org")); }),
              nullptr);

    EXPECT_FALSE(vcloud::CloudApp::initializeDefault(vcloud::CloudOptions{}));
    EXPECT_TRUE(vcloud::CloudApp::initializeDefault(good));
    vprov::ProviderContainer container;
    EXPECT_NE(container.read(firestoreProvider), nullptr);
    EXPECT_EQ(initializedApp(container), vcloud::CloudApp::defaultApp());
    container.dispose();
}

}  // namespace
