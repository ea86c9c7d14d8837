/*
 * Tests the messaging stack from the bottom up. StandardMessageCodec turns a QVariant into bytes
 * and back. BinaryMessenger routes byte messages to one handler per channel name and carries a
 * single reply back to the sender. MessageChannel puts the codec over a messenger, so handlers and
 * senders work in QVariants. Deliveries and replies arrive on later event-loop turns, so the cases
 * wait with the testsupport helpers instead of checking right after send.
 */
#include <gmock/gmock.h>
#include <QVariantMap>
#include <stdexcept>

#include "engine/binary_messenger.h"
#include "engine/message_channel.h"
#include "engine/standard_message_codec.h"
#include "tests/support/async_wait.h"

namespace vengine {
namespace {

// Each parameter is encoded and decoded again, and the result must equal the original. The values
// cover a bool, a 64-bit integer too large in magnitude for a double to hold exactly, a double,
// Arabic text, bytes containing a NUL, a list with an invalid entry, and a map.
class CodecRoundTrip : public ::testing::TestWithParam<QVariant> {};

TEST_P(CodecRoundTrip, DecodesWhatItEncoded) {
    const QByteArray bytes = StandardMessageCodec::encode(GetParam());
    EXPECT_FALSE(bytes.isEmpty());
    EXPECT_EQ(StandardMessageCodec::decode(bytes), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Values, CodecRoundTrip,
    ::testing::Values(QVariant(true), QVariant(qint64(-9007199254740993LL)), QVariant(2.5),
                      QVariant(QStringLiteral("مخيم عائدون")), QVariant(QByteArray("\0\1", 2)),
                      QVariant(QVariantList{1, QStringLiteral("x"), QVariant()}),
                      QVariant(QVariantMap{{QStringLiteral("url"), QStringLiteral("https://a")},
                                           {QStringLiteral("n"), 3}})));

// An invalid QVariant encodes to no bytes, and no bytes decode to an invalid QVariant. Input that
// is not exactly one whole encoded value also decodes to invalid: one byte short, one byte too
// many, or bytes that are no encoding at all.
TEST(StandardMessageCodec, NoValueIsTheEmptyMessageAndBrokenBytesDecodeToNoValue) {
    EXPECT_TRUE(StandardMessageCodec::encode(QVariant()).isEmpty());
    EXPECT_FALSE(StandardMessageCodec::decode(QByteArray()).isValid());
    const QByteArray whole = StandardMessageCodec::encode(QStringLiteral("نص طويل"));
    EXPECT_FALSE(StandardMessageCodec::decode(whole.left(whole.size() - 1)).isValid());
    EXPECT_FALSE(StandardMessageCodec::decode(whole + QByteArray("x")).isValid());
    EXPECT_FALSE(StandardMessageCodec::decode(QByteArray("\xff\xff\xff\xff", 4)).isValid());
}

// The handler runs on a later turn, not inside send. It calls reply twice, but only the first
// reply reaches the sender. The extra drainEvents gives a second reply time to arrive, so the
// final check on replies means something.
TEST(BinaryMessenger, DeliversOnALaterTurnAndRepliesOnce) {
    BinaryMessenger messenger;
    QByteArray seen;
    messenger.setMessageHandler(QStringLiteral("c"), [&](const QByteArray& m, BinaryReply reply) {
        seen = m;
        reply("first");
        reply("second");
    });
    QList<QByteArray> replies;
    messenger.send(QStringLiteral("c"), "hello", [&](const QByteArray& r) { replies.append(r); });
    EXPECT_TRUE(seen.isEmpty()) << "not delivered inside send";
    EXPECT_TRUE(testsupport::waitUntil([&] { return !replies.isEmpty(); }));
    testsupport::drainEvents(10);
    EXPECT_EQ(seen, QByteArray("hello"));
    EXPECT_EQ(replies, QList<QByteArray>{QByteArray("first")});
}

// Three channels, each expected to produce exactly one empty reply: one never had a handler, one
// has a handler that throws, and one had its handler cleared with nullptr. The wait ends only when
// all three have answered.
TEST(BinaryMessenger, MissingRemovedOrThrowingHandlerAnswersEmpty) {
    BinaryMessenger messenger;
    messenger.setMessageHandler(QStringLiteral("throws"), [](const QByteArray&, BinaryReply) {
        throw std::runtime_error("boom");
    });
    messenger.setMessageHandler(QStringLiteral("removed"),
                                [](const QByteArray&, BinaryReply reply) { reply("x"); });
    messenger.setMessageHandler(QStringLiteral("removed"), nullptr);
    EXPECT_FALSE(messenger.hasMessageHandler(QStringLiteral("removed")));

    int answered = 0;
    for (const char* channel : {"none", "throws", "removed"}) {
        messenger.send(QString::fromLatin1(channel), "m", [&](const QByteArray& r) {
            EXPECT_TRUE(r.isEmpty()) << channel;
            ++answered;
        });
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return answered == 3; }));
}

// The handler copies the reply callback out of the messenger's reach. Calling that copy after the
// messenger is destroyed must not reach the sender's callback.
TEST(BinaryMessenger, LateReplyAfterTheMessengerIsGoneIsDropped) {
    BinaryReply kept;
    bool replied = false;
    {
        BinaryMessenger messenger;
        messenger.setMessageHandler(QStringLiteral("c"),
                                    [&](const QByteArray&, BinaryReply reply) { kept = reply; });
        messenger.send(QStringLiteral("c"), "m", [&](const QByteArray&) { replied = true; });
        EXPECT_TRUE(testsupport::waitUntil([&] { return static_cast<bool>(kept); }));
    }
    kept("late");
    EXPECT_FALSE(replied);
}

// The handler is set through one temporary channel object and stays registered on the messenger
// after that object is gone. A second channel object with the same name sends the list, and the
// sum 1 + 2 + 39 = 42 comes back as the reply.
TEST(MessageChannel, CarriesValuesBothWays) {
    BinaryMessenger messenger;
    MessageChannel(messenger, QStringLiteral("sum")).setMessageHandler([](const QVariant& m) {
        int total = 0;
        for (const QVariant& v : m.toList()) {
            total += v.toInt();
        }
        return QVariant(total);
    });
    QVariant reply;
    MessageChannel(messenger, QStringLiteral("sum"))
        .send(QVariantList{1, 2, 39}, [&](const QVariant& r) { reply = r; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return reply.isValid(); }));
    EXPECT_EQ(reply.toInt(), 42);
}

}  // namespace
}  // namespace vengine
