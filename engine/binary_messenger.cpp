/*
 * Routes byte messages by channel to one handler per channel and delivers them later from the
 * event loop, never inside send. Each delivery wraps the caller's reply so that it runs at most
 * once and only while the messenger exists. A missing or throwing handler gets an empty answer,
 * and exceptions from the reply itself are swallowed.
 */
#include "engine/binary_messenger.h"

#include <QPointer>
#include <memory>

namespace vengine {

BinaryMessenger::BinaryMessenger(QObject* parent) : QObject(parent) {}

// A null handler unregisters the channel; a non-null one replaces any handler already set for it.
void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    if (handler) {
        handlers_.insert(channel, std::move(handler));
    } else {
        handlers_.remove(channel);
    }
}

bool BinaryMessenger::hasMessageHandler(const QString& channel) const {
    return handlers_.contains(channel);
}

// Queued even on the messenger's own thread, so the handler never runs inside the caller's send.
void BinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReply reply) {
    QMetaObject::invokeMethod(
        this,
        [this, channel, message, reply = std::move(reply)] { deliver(channel, message, reply); },
        Qt::QueuedConnection);
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message,
                              const BinaryReply& reply) {
    // The handler may answer later; the answer is guarded so that it is given once and only
    // while the messenger lives.
    auto answered = std::make_shared<bool>(false);
    BinaryReply once = [self = QPointer<BinaryMessenger>(this), answered,
                        reply](const QByteArray& bytes) {
        if (*answered || !self) {
            return;
        }
        *answered = true;
        if (reply) {
            try {
                reply(bytes);
            } catch (...) {
            }
        }
    };
    const auto it = handlers_.constFind(channel);
    if (it == handlers_.constEnd()) {
        once({});
        return;
    }
    // Copied, so the handler stays alive even if it replaces or removes itself while it runs.
    const BinaryMessageHandler handler = it.value();
    try {
        handler(message, once);
    } catch (...) {
        // The empty answer is dropped if the handler replied before throwing.
        once({});
    }
}

}  // namespace vengine
