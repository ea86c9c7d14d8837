#include "platform/xlsx/utf8_text.h"

#include <QStringDecoder>

namespace vxlsx {

QString decodeUtf8Strict(const QByteArray& bytes, const QString& entryName) {
    // Stateless: a sequence cut off at the end is an error, not a state kept for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw XmlEncodingError(QStringLiteral("XML: invalid UTF-8 in ") + entryName);
    }
    return text;
}

}  // namespace vxlsx
