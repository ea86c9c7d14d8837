#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace vengine {

using BinaryReply = std::function<void(const QByteArray& reply)>;
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

// Named channels between the app module and the native plugins. A message is delivered on a
// later turn of the event loop, never inside send; a channel without a handler, and a handler
// that throws, answer with an empty reply. A reply given after the messenger is gone is dropped.
// UI thread only.
class BinaryMessenger : public QObject {
    Q_OBJECT
  public:
    explicit BinaryMessenger(QObject* parent = nullptr);

    // A null handler removes the channel's handler.
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler);
    bool hasMessageHandler(const QString& channel) const;

    // `reply` is called at most once, on the UI thread.
    void send(const QString& channel, const QByteArray& message, BinaryReply reply = {});

  private:
    void deliver(const QString& channel, const QByteArray& message, const BinaryReply& reply);

    QHash<QString, BinaryMessageHandler> handlers_;
};

}  // namespace vengine
