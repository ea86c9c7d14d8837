/*
 * Puts StandardMessageCodec over the byte messenger, so both directions of a named channel carry
 * QVariants. send encodes the message and decodes the reply; a handler gets the decoded message,
 * and its result is encoded as the answer.
 */
#include "engine/message_channel.h"

#include "engine/standard_message_codec.h"

namespace vengine {

MessageChannel::MessageChannel(BinaryMessenger& messenger, QString name)
    : messenger_(messenger), name_(std::move(name)) {}

void MessageChannel::send(const QVariant& message,
                          std::function<void(const QVariant& reply)> reply) {
    BinaryReply binaryReply;
    // Without a reply callback an empty BinaryReply goes on, and any answer is dropped.
    if (reply) {
        binaryReply = [reply = std::move(reply)](const QByteArray& bytes) {
            reply(StandardMessageCodec::decode(bytes));
        };
    }
    messenger_.send(name_, StandardMessageCodec::encode(message), std::move(binaryReply));
}

void MessageChannel::setMessageHandler(std::function<QVariant(const QVariant& message)> handler) {
    if (!handler) {
        messenger_.setMessageHandler(name_, nullptr);
        return;
    }
    messenger_.setMessageHandler(
        name_, [handler = std::move(handler)](const QByteArray& message, const BinaryReply& reply) {
            // A throwing handler lets the exception reach the messenger, which then answers empty.
            reply(StandardMessageCodec::encode(handler(StandardMessageCodec::decode(message))));
        });
}

}  // namespace vengine
