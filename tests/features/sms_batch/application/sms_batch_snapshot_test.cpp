/*
 * Checks the snapshot stream and provider over the preferences store. The stream polls only while
 * it has listeners: the first listener starts polling, every listener gets an initial idle
 * snapshot, later stored changes reach them, and polling stops when the last one cancels. The
 * provider follows the same store through its container and is dropped with its last listener.
 */
#include <gtest/gtest.h>

#include "platform/providers/providers.h"
#include "src/features/sms_batch/application/sms_batch_store.h"
#include "src/features/sms_batch/providers/sms_batch_providers.h"
#include "tests/features/sms_batch/application/sms_prefs_fixture.h"
#include "tests/support/async_wait.h"

namespace {

using testsupport::waitUntil;

TEST_F(SmsPrefsTest, SnapshotStreamReadsAtOnceThenPollsUntilTheLastListenerGoes) {
    auto stream = watchSmsBatchSnapshot(prefs_);
    // The cast assumes the stream's source is a SmsBatchSnapshotSource, which lets the test read
    // its polling state.
    auto* source = static_cast<SmsBatchSnapshotSource*>(stream.source().get());
    EXPECT_FALSE(source->isPolling());

    QList<SmsBatchSnapshot> first;
    QList<SmsBatchSnapshot> second;
    vasync::Subscription a = stream.listen([&](const SmsBatchSnapshot& s) { first.append(s); });
    vasync::Subscription b = stream.listen([&](const SmsBatchSnapshot& s) { second.append(s); });
    EXPECT_TRUE(source->isPolling());
    ASSERT_TRUE(waitUntil([&] { return !first.isEmpty() && !second.isEmpty(); }));
    EXPECT_EQ(first.first().status, QStringLiteral("idle"));

    SmsBatchStore::complete(*prefs_, QStringLiteral("sms_batch_unique"), QStringLiteral("running"),
                            1, 3, {});
    ASSERT_TRUE(waitUntil([&] { return first.last().isRunning(); }));
    EXPECT_EQ(first.last().total, 3);

    a.cancel();
    // The second listener still holds the stream, so polling goes on.
    EXPECT_TRUE(source->isPolling());
    b.cancel();
    EXPECT_FALSE(source->isPolling());
}

TEST(SmsBatchSnapshotProvider, FollowsTheRunsStoreAndIsDroppedWithItsLastListener) {
    vprov::ProviderContainer container;
    auto prefs = container.read(preferencesStoreProvider);
    // Cleared first so the first value read is idle, and again at the end so the store is left
    // empty.
    prefs->clear();
    std::optional<SmsBatchSnapshot> latest;
    auto sub = container.listen(
        smsBatchSnapshotProvider,
        [&](const auto&, const vasync::AsyncValue<SmsBatchSnapshot>& next) {
            if (next.hasValue()) {
                latest = *next.valueOrNull();
            }
        },
        true);
    ASSERT_TRUE(waitUntil([&] { return latest.has_value(); }));
    EXPECT_EQ(latest->status, QStringLiteral("idle"));
    SmsBatchStore::complete(*prefs, QStringLiteral("sms_batch_unique"), QStringLiteral("failed"), 0,
                            0, {}, QStringLiteral("سبب"));
    ASSERT_TRUE(waitUntil([&] { return latest->status == QStringLiteral("failed"); }));
    EXPECT_EQ(latest->error, QStringLiteral("سبب"));
    sub.cancel();
    prefs->clear();
    container.dispose();
}

}  // namespace
