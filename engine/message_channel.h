#pragma once

#include <QString>
#include <QVariant>
#include <functional>

#include "engine/binary_messenger.h"

namespace vengine {

// A named channel whose messages are QVariants in the standard codec. The messenger must
// outlive the channel object (a handler, once set, stays with the messenger).
class MessageChannel {
  public:
    MessageChannel(BinaryMessenger& messenger, QString name);

    const QString& name() const { return name_; }

    // `reply` receives the decoded answer (invalid when there was none).
    void send(const QVariant& message, std::function<void(const QVariant& reply)> reply = {});

    // The handler's result is the answer; a null handler removes it.
    void setMessageHandler(std::function<QVariant(const QVariant& message)> handler);

  private:
    BinaryMessenger& messenger_;
    QString name_;
};

}  // namespace vengine
