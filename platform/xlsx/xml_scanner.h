#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

namespace vxlsx {

// A pull scanner for the large parts of a package (worksheets, shared strings): well-formed XML
// 1.0 without a DTD, read straight from the entry's UTF-8 bytes, so that no text of the whole part
// is built and a cell costs no allocation beyond its value. Elements are compared by local name
// (after any prefix); namespaces are not resolved. The bytes must outlive the scanner.
// Malformed input throws XlsxFormatError, bytes that are not UTF-8 XmlEncodingError.
class XmlScanner {
  public:
    enum class Token { StartElement, EndElement, Text, End };

    XmlScanner(QByteArrayView bytes, QString partName);

    Token next();
    // Skips the rest of the current start element's content, ending on its end.
    void skipElement();

    // Of the current start or end element.
    QByteArrayView localName() const { return localName_; }
    // Elements open around the current token (a start element counts itself; after its end it
    // no longer does).
    int depth() const { return int(open_.size()); }

    // The raw value of an unprefixed attribute of the current start element; found says whether
    // it is there. Entities are left as written (see decode).
    QByteArrayView attribute(QByteArrayView localName, bool* found = nullptr) const;

    // The current text token, raw, and whether it needs no decoding (no entity, no CR).
    QByteArrayView text() const { return text_; }
    bool textIsPlain() const { return textPlain_; }
    // Appends raw text or an attribute value to `out` as UTF-8 with its entities resolved and
    // line ends normalised; CDATA content is taken as it stands.
    void appendDecoded(QByteArrayView raw, QByteArray& out) const;
    void appendText(QByteArray& out) const;

    const QString& partName() const { return partName_; }
    [[noreturn]] void fail(const char* what) const;
    [[noreturn]] void failAt(const char* position, const QString& what) const;

  private:
    struct Attribute {
        QByteArrayView name;  // local name; empty for a prefixed attribute
        QByteArrayView value;
    };

    void readMarkup();
    void readStartTag();
    void readEndTag();
    void skipUntil(const char* terminator, const char* what);
    void checkEntities(QByteArrayView raw) const;
    QByteArrayView readName();
    static QByteArrayView localOf(QByteArrayView qualified);

    const char* begin_;
    const char* end_;
    const char* at_;
    QString partName_;
    QVector<QByteArrayView> open_;  // qualified names of the open elements
    QVector<Attribute> attributes_;
    QByteArrayView localName_;
    QByteArrayView text_;
    bool textPlain_ = true;
    bool textCdata_ = false;
    bool pendingEnd_ = false;  // an empty-element tag: its end comes next
    bool seenRoot_ = false;
};

}  // namespace vxlsx
