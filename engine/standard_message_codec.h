#pragma once

#include <QByteArray>
#include <QVariant>

namespace vengine {

// The one binary encoding of channel messages: a QVariant in QDataStream's Qt 6.4 format. An
// empty message stands for "no value" (an invalid QVariant), both ways.
class StandardMessageCodec {
  public:
    static QByteArray encode(const QVariant& value);
    // Bytes that are not a complete encoded value decode to an invalid QVariant.
    static QVariant decode(const QByteArray& message);
};

}  // namespace vengine
