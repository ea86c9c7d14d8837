/*
 * A pull parser over one XML part held in memory. next() returns one token at a time, and the
 * names, attributes and text it exposes are views into the input, replaced by the following token.
 * The constructor validates all bytes as strict UTF-8 and XML 1.0 characters once, so later steps
 * work on bytes only. A stack of open element names checks end tags, the single root and the
 * nesting depth. Entities in text and attribute values are checked when read but decoded only
 * through appendText. DTDs are refused, so only the five predefined entities and character
 * references exist.
 */
#include "platform/xlsx/xml_scanner.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/xlsx/utf8_text.h"
#include "platform/xlsx/xlsx_reader.h"

namespace vxlsx {

namespace {

// Far beyond any part of a package; keeps a hostile part from growing the stack of open elements.
constexpr qsizetype kMaxDepth = 1024;

// Exactly the four whitespace characters XML allows.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A name runs until one of these bytes; the name's own characters are not validated.
bool endsName(char c) {
    return isSpace(c) || c == '/' || c == '>' || c == '=' || c == '<' || c == '"' || c == '\'';
}

// XML 1.0's Char range: no other control characters, no surrogates, and no U+FFFE or U+FFFF.
bool isXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// at stays -1 when every byte is acceptable.
struct Invalid {
    qsizetype at = -1;
    bool encoding = false;  // not UTF-8, as opposed to a character XML does not allow
};

// Strict UTF-8 and XML 1.0 characters in one pass, eight ASCII bytes at a time.
Invalid findInvalid(const uchar* p, qsizetype n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    qsizetype i = 0;
    while (i < n) {
        // Fast path: a word passes only when all eight bytes are in 0x20..0x7F. Subtracting 0x20
        // from each byte sets the high bit of any byte below 0x20, for example 0x0A becomes 0xEA,
        // and ~word drops bytes that had it already. Tab, LF and CR therefore send a word to the
        // byte-by-byte path, which allows them.
        if (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            // No byte at or above 0x80 and none below 0x20.
            if ((word & kHigh) == 0 && ((word - kOnes * 0x20) & ~word & kHigh) == 0) {
                i += 8;
                continue;
            }
        }
        const uchar c = p[i];
        if (c < 0x80) {
            if (c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) {
                return {i, false};
            }
            ++i;
            continue;
        }
        // length is the sequence's size; low and high bound its second byte.
        int length = 0;
        uchar low = 0x80;
        uchar high = 0xBF;
        // 0xC0 and 0xC1 would be overlong two-byte forms, and 0xF5 and above lie past U+10FFFF, so
        // they fall to the encoding error below. So do stray continuation bytes 0x80..0xBF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            // After 0xE0 a second byte below 0xA0 would be overlong. After 0xED one above 0x9F
            // would encode a surrogate (U+D800..U+DFFF).
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            // After 0xF0 a second byte below 0x90 would be overlong. After 0xF4 one above 0x8F
            // would exceed U+10FFFF.
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return {i, true};
        }
        // The bound is checked before any continuation byte is read, so a sequence cut off at the
        // end of the input is an encoding error.
        if (i + length > n || p[i + 1] < low || p[i + 1] > high) {
            return {i, true};
        }
        for (int k = 2; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                return {i, true};
            }
        }
        // These bytes are valid UTF-8, so this is reported as a character error, not an encoding
        // error.
        if (c == 0xEF && p[i + 1] == 0xBF && p[i + 2] >= 0xBE) {
            return {i, false};  // U+FFFE, U+FFFF
        }
        i += length;
    }
    return {};
}

// Callers pass only values from entityValue, which are at most 0x10FFFF. For example, 0xE9 becomes
// C3 A9.
void appendUtf8(QByteArray& out, uint32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        out.append(char(0xC0 | (c >> 6)));
        out.append(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.append(char(0xE0 | (c >> 12)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    } else {
        out.append(char(0xF0 | (c >> 18)));
        out.append(char(0x80 | ((c >> 12) & 0x3F)));
        out.append(char(0x80 | ((c >> 6) & 0x3F)));
        out.append(char(0x80 | (c & 0x3F)));
    }
}

// The entity at `p` (just past '&') up to its ';': the code point, or -1 when it is not one of
// XML's own entities or a valid character reference. `length` is what follows '&' up to ';'.
int64_t entityValue(const char* p, const char* end, qsizetype& length) {
    // The ';' must lie within the next 12 bytes, so the name before it holds at most 11 bytes. A
    // reference padded with many leading zeros is refused.
    const char* semicolon = static_cast<const char*>(std::memchr(p, ';', size_t(std::min<qsizetype>(end - p, 12))));
    if (!semicolon) {
        return -1;
    }
    length = semicolon - p + 1;
    const QByteArrayView name(p, semicolon - p);
    if (name == "lt") return '<';
    if (name == "gt") return '>';
    if (name == "amp") return '&';
    if (name == "quot") return '"';
    if (name == "apos") return '\'';
    if (name.size() < 2 || name[0] != '#') {
        return -1;
    }
    // Only a lowercase x marks hex: in "&#X41;" the digits "X41" fail at X.
    const bool hex = name[1] == 'x';
    const QByteArrayView digits = name.sliced(hex ? 2 : 1);
    if (digits.isEmpty()) {
        return -1;
    }
    uint32_t value = 0;
    for (const char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return -1;
        }
        value = value * (hex ? 16 : 10) + uint32_t(digit);
        // Checked after every digit, so the value never overflows uint32_t. For example, "&#x41;"
        // gives 0x41.
        if (value > 0x10FFFF) {
            return -1;
        }
    }
    // "&#0;" and "&#xD800;" parse as numbers but are refused as characters.
    return isXmlChar(value) ? int64_t(value) : -1;
}

}  // namespace

XmlScanner::XmlScanner(QByteArrayView bytes, QString partName)
    : begin_(bytes.data()), end_(bytes.data() + bytes.size()), at_(begin_), partName_(std::move(partName)) {
    // begin_ stays at the BOM, so columns on the first line count its three bytes.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        at_ += 3;
    }
    // Validation of the whole part happens here, before any token is read.
    const Invalid invalid = findInvalid(reinterpret_cast<const uchar*>(at_), end_ - at_);
    if (invalid.at >= 0) {
        if (invalid.encoding) {
            throw XmlEncodingError(QStringLiteral("XML: invalid UTF-8 in ") + partName_);
        }
        failAt(at_ + invalid.at, QStringLiteral("invalid character"));
    }
    open_.reserve(16);
    attributes_.reserve(8);
}

// Lines are counted only when failing, by scanning from the start. The column counts bytes from
// the line's start: an error at the third byte after a newline is column 3.
void XmlScanner::failAt(const char* position, const QString& what) const {
    int line = 1;
    const char* lineStart = begin_;
    for (const char* p = begin_; p < position; ++p) {
        if (*p == '\n') {
            ++line;
            lineStart = p + 1;
        }
    }
    throw XlsxFormatError(QStringLiteral("XLSX: malformed XML in %1 at line %2, column %3: %4")
                              .arg(partName_)
                              .arg(line)
                              .arg(position - lineStart + 1)
                              .arg(what));
}

void XmlScanner::fail(const char* what) const { failAt(at_, QString::fromLatin1(what)); }

// The text after the last colon: "x:sheet" gives "sheet". Prefixes are stripped, never resolved to
// namespaces.
QByteArrayView XmlScanner::localOf(QByteArrayView qualified) {
    const qsizetype colon = qualified.lastIndexOf(':');
    return colon < 0 ? qualified : qualified.sliced(colon + 1);
}

QByteArrayView XmlScanner::readName() {
    const char* start = at_;
    while (at_ < end_ && !endsName(*at_)) {
        ++at_;
    }
    if (at_ == start) {
        fail("expected a name");
    }
    return QByteArrayView(start, at_ - start);
}

// Leaves at_ just past the terminator. A missing terminator fails at the position where the search
// began.
void XmlScanner::skipUntil(const char* terminator, const char* what) {
    const std::string_view rest(at_, size_t(end_ - at_));
    const std::string_view wanted(terminator);
    const size_t found = rest.find(wanted);
    if (found == std::string_view::npos) {
        fail(what);
    }
    at_ += found + wanted.size();
}

// Validates every entity without decoding, so a bad one fails when its token is read even if the
// caller never decodes it.
void XmlScanner::checkEntities(QByteArrayView raw) const {
    const char* p = raw.data();
    const char* end = p + raw.size();
    while ((p = static_cast<const char*>(std::memchr(p, '&', size_t(end - p))))) {
        qsizetype length = 0;
        if (entityValue(p + 1, end, length) < 0) {
            failAt(p, QStringLiteral("undeclared entity or bad character reference"));
        }
        p += 1 + length;
    }
}

// Decodes entities and turns both CR LF and a lone CR into LF. "a&amp;b\r\nc" gives "a&b\nc". A CR
// produced by "&#13;" is appended directly and stays.
void XmlScanner::appendDecoded(QByteArrayView raw, QByteArray& out) const {
    const char* p = raw.data();
    const char* end = p + raw.size();
    const char* run = p;
    while (p < end) {
        if (*p == '&') {
            out.append(run, p - run);
            qsizetype length = 0;
            const int64_t value = entityValue(p + 1, end, length);
            if (value < 0) {
                failAt(p, QStringLiteral("undeclared entity or bad character reference"));
            }
            appendUtf8(out, uint32_t(value));
            p += 1 + length;
            run = p;
        } else if (*p == '\r') {
            out.append(run, p - run);
            out.append('\n');
            ++p;
            if (p < end && *p == '\n') {
                ++p;
            }
            run = p;
        } else {
            ++p;
        }
    }
    out.append(run, end - run);
}

void XmlScanner::appendText(QByteArray& out) const {
    // CDATA is copied as it is except that CR bytes are dropped, which turns CR LF into LF.
    if (!textCdata_) {
        appendDecoded(text_, out);
        return;
    }
    for (const char c : text_) {
        if (c != '\r') {
            out.append(c);
        }
    }
}

// Only unprefixed attributes can be found by name. found tells an absent attribute apart from an
// empty value, since both return an empty view.
QByteArrayView XmlScanner::attribute(QByteArrayView localName, bool* found) const {
    for (const Attribute& attribute : attributes_) {
        if (attribute.name == localName) {
            if (found) {
                *found = true;
            }
            return attribute.value;
        }
    }
    if (found) {
        *found = false;
    }
    return {};
}

void XmlScanner::readStartTag() {
    // Anything after the root element closed is a second root.
    if (seenRoot_ && open_.isEmpty()) {
        fail("a second root element");
    }
    ++at_;
    const QByteArrayView name = readName();
    attributes_.clear();
    while (true) {
        const char* before = at_;
        while (at_ < end_ && isSpace(*at_)) {
            ++at_;
        }
        if (at_ == end_) {
            fail("unexpected end of the document");
        }
        if (*at_ == '>') {
            ++at_;
            break;
        }
        if (*at_ == '/') {
            if (at_ + 1 == end_ || at_[1] != '>') {
                fail("expected />");
            }
            at_ += 2;
            pendingEnd_ = true;
            break;
        }
        // At least one space must separate attributes: a="1"b="2" fails here.
        if (at_ == before) {
            fail("expected a space before an attribute");
        }
        const QByteArrayView attributeName = readName();
        while (at_ < end_ && isSpace(*at_)) {
            ++at_;
        }
        if (at_ == end_ || *at_ != '=') {
            fail("expected = after an attribute name");
        }
        ++at_;
        while (at_ < end_ && isSpace(*at_)) {
            ++at_;
        }
        if (at_ == end_ || (*at_ != '"' && *at_ != '\'')) {
            fail("expected a quoted attribute value");
        }
        const char quote = *at_++;
        // The value ends at the first matching quote, so the other quote character may appear
        // inside it.
        const char* close = static_cast<const char*>(std::memchr(at_, quote, size_t(end_ - at_)));
        if (!close) {
            fail("unterminated attribute value");
        }
        const QByteArrayView value(at_, close - at_);
        if (value.contains('<')) {
            fail("< in an attribute value");
        }
        if (value.contains('&')) {
            checkEntities(value);
        }
        at_ = close + 1;
        // Only unprefixed names are compared, since prefixed ones are stored with an empty name.
        for (const Attribute& existing : attributes_) {
            if (!existing.name.isEmpty() && existing.name == attributeName) {
                fail("duplicate attribute");
            }
        }
        // A prefixed name such as r:id is stored empty, so attribute("id") never matches it.
        attributes_.append({attributeName.contains(':') ? QByteArrayView() : attributeName, value});
    }
    // With kMaxDepth elements already open, one more start tag fails. Self-closing tags count too,
    // since they are pushed as well.
    if (open_.size() >= kMaxDepth) {
        fail("elements nested too deep");
    }
    // A self-closing tag is pushed like any other. pendingEnd_ makes the next call pop it, so <a/>
    // yields StartElement then EndElement, just like <a></a>.
    open_.append(name);
    seenRoot_ = true;
    localName_ = localOf(name);
}

// The full qualified name must match the open element, prefix included; spaces are allowed before
// '>'.
void XmlScanner::readEndTag() {
    const char* start = at_;
    at_ += 2;
    const QByteArrayView name = readName();
    while (at_ < end_ && isSpace(*at_)) {
        ++at_;
    }
    if (at_ == end_ || *at_ != '>') {
        fail("expected > after an end tag");
    }
    if (open_.isEmpty() || open_.last() != name) {
        // The error points at the '<' of the end tag.
        failAt(start, QStringLiteral("end tag does not match the open element"));
    }
    ++at_;
    localName_ = localOf(name);
    open_.removeLast();
}

XmlScanner::Token XmlScanner::next() {
    // The end of a self-closing element read by the previous call.
    if (pendingEnd_) {
        pendingEnd_ = false;
        localName_ = localOf(open_.last());
        open_.removeLast();
        return Token::EndElement;
    }
    while (true) {
        if (at_ == end_) {
            // Reaching the end is valid only with every element closed and a root seen.
            if (!open_.isEmpty()) {
                fail("unexpected end of the document");
            }
            if (!seenRoot_) {
                fail("no root element");
            }
            return Token::End;
        }
        if (*at_ != '<') {
            const char* start = at_;
            const char* lt = static_cast<const char*>(std::memchr(at_, '<', size_t(end_ - at_)));
            at_ = lt ? lt : end_;
            const QByteArrayView raw(start, at_ - start);
            // Whitespace outside the root element is skipped; any other text there fails.
            if (open_.isEmpty()) {
                for (const char c : raw) {
                    if (!isSpace(c)) {
                        failAt(start, QStringLiteral("text outside the root element"));
                    }
                }
                continue;
            }
            const bool entities = raw.contains('&');
            if (entities) {
                checkEntities(raw);
            }
            text_ = raw;
            textCdata_ = false;
            // textPlain_ tells the caller that text_ needs no decoding: it has no entity and no
            // CR.
            textPlain_ = !entities && !raw.contains('\r');
            return Token::Text;
        }
        const QByteArrayView rest(at_, end_ - at_);
        // A lone '<' as the last byte.
        if (rest.size() < 2) {
            fail("unexpected end of the document");
        }
        if (rest[1] == '/') {
            readEndTag();
            return Token::EndElement;
        }
        if (rest[1] == '?') {
            // Processing instructions, the XML declaration among them, are skipped unread.
            skipUntil("?>", "unterminated processing instruction");
            continue;
        }
        if (rest[1] == '!') {
            if (rest.startsWith("<!--")) {
                // A comment's content is skipped without being checked.
                at_ += 4;
                skipUntil("-->", "unterminated comment");
                continue;
            }
            if (rest.startsWith("<![CDATA[")) {
                if (open_.isEmpty()) {
                    fail("CDATA outside the root element");
                }
                at_ += 9;
                const char* start = at_;
                skipUntil("]]>", "unterminated CDATA section");
                // The text excludes the closing "]]>", and entities inside are not checked.
                text_ = QByteArrayView(start, at_ - 3 - start);
                textCdata_ = true;
                textPlain_ = !text_.contains('\r');
                return Token::Text;
            }
            if (rest.startsWith("<!DOCTYPE")) {
                // With no DTD, no entity beyond the five predefined ones can be declared.
                fail("DTD not allowed");
            }
            fail("unknown markup");
        }
        readStartTag();
        return Token::StartElement;
    }
}

void XmlScanner::skipElement() {
    // outer is one below the depth at the call. The loop returns at the first end element that
    // brings depth() back to it, reading every nested token on the way through next(), which still
    // checks the markup.
    const int outer = depth() - 1;
    while (true) {
        if (next() == Token::EndElement && depth() == outer) {
            return;
        }
    }
}

}  // namespace vxlsx
