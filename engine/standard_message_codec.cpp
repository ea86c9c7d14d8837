/*
 * Encodes and decodes channel values with QDataStream at one fixed stream version, so the format
 * does not follow the running Qt's default version.
 */
#include "engine/standard_message_codec.h"

#include <QDataStream>
#include <QIODevice>

namespace vengine {

namespace {
constexpr QDataStream::Version kVersion = QDataStream::Qt_6_4;
}

QByteArray StandardMessageCodec::encode(const QVariant& value) {
    if (!value.isValid()) {
        // An invalid value becomes an empty message, which decode turns back into an invalid
        // value.
        return {};
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kVersion);
    out << value;
    return bytes;
}

QVariant StandardMessageCodec::decode(const QByteArray& message) {
    if (message.isEmpty()) {
        return {};
    }
    QDataStream in(message);
    in.setVersion(kVersion);
    QVariant value;
    in >> value;
    // A short read or trailing bytes both count as malformed.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return {};
    }
    return value;
}

}  // namespace vengine
