/*
 * Stores each sample text under the pending-payload key and checks what a consume returns. A JSON
 * object comes back as a map, and anything else comes back as nothing. A second consume must
 * always find nothing.
 */
#include "src/services/push_messaging_service.h"

#include <gmock/gmock.h>
#include <QTemporaryDir>

namespace {

TEST(PushPayloadTest, APendingPayloadIsConsumedOnce) {
    QTemporaryDir dir;
    vprefs::PreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
    const QString key = QStringLiteral("push.pending_payload");
    struct Case {
        const char* payload;
        std::optional<QVariantMap> expected;
    };
    // JSON numbers come back as doubles, so 2 reads as 2.0. Text keeps its case. Malformed text, a
    // top-level array and empty text each give nullopt.
    const Case cases[] = {
        {R"({"type":"update","n":2})", QVariantMap{{"type", "update"}, {"n", 2.0}}},
        {R"({"type":"Update"})", QVariantMap{{"type", "Update"}}},
        {"{not json", std::nullopt},
        {R"(["update"])", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        prefs.setString(key, QString::fromUtf8(c.payload));
        EXPECT_EQ(PushMessagingService::consumePendingPayload(prefs), c.expected) << c.payload;
        // After a consume the key must be gone unless the stored text was empty. The empty case
        // passes either way.
        EXPECT_FALSE(prefs.containsKey(key) && !QString::fromUtf8(c.payload).isEmpty())
            << c.payload;
        EXPECT_EQ(PushMessagingService::consumePendingPayload(prefs), std::nullopt);
    }
}

}  // namespace
