/*
 * Turns package bytes into text with strict UTF-8 decoding, failing with the entry's name, and
 * converts cell text to and from the "_xHHHH_" spelling. Both escape functions find runs with
 * escapeAt and return their input untouched when it holds no "_x".
 */
#include "platform/xlsx/utf8_text.h"

#include <QStringDecoder>

namespace vxlsx {

QString decodeUtf8Strict(const QByteArray& bytes, const QString& entryName) {
    // Stateless: a sequence cut off at the end is an error, not a state kept for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // Any malformed or truncated sequence sets hasError instead of yielding text, so the decoded
    // text is returned only for fully valid input.
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        throw XmlEncodingError(QStringLiteral("XML: invalid UTF-8 in ") + entryName);
    }
    return text;
}

namespace {

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether an escape run "_xHHHH_" starts at `at`.
bool escapeAt(QStringView text, qsizetype at) {
    // The length test comes first so the indexing below stays inside text; seven units are "_x",
    // four digits and "_".
    if (at + 7 > text.size() || text[at] != u'_' || text[at + 1] != u'x' || text[at + 6] != u'_') {
        return false;
    }
    return isHex(text[at + 2]) && isHex(text[at + 3]) && isHex(text[at + 4]) && isHex(text[at + 5]);
}

}  // namespace

QString escapeCellText(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) {
        return text;
    }
    QString out;
    out.reserve(text.size() + 14);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only the run's leading underscore gets the prefix, so "_x0041_" is written
        // "_x005F_x0041_".
        if (escapeAt(text, i)) {
            out += QLatin1String("_x005F");
        }
        out += text[i];
    }
    return out;
}

QString unescapeCellText(const QString& text) {
    if (!text.contains(QLatin1String("_x"))) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (escapeAt(text, i)) {
            // escapeAt has checked four hex digits, so the parse cannot fail: "_x0041_" gives 'A'
            // and skips all seven units. Reading "_x005F_x0041_" turns the first run into "_", and
            // the rest no longer starts a run, so "_x0041_" comes back unchanged.
            out += QChar(char16_t(QStringView(text).sliced(i + 2, 4).toUShort(nullptr, 16)));
            i += 7;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

}  // namespace vxlsx
