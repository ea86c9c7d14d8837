/*
 * Repairs a worksheet entry's UTF-8 bytes before the reader takes it, without decoding it to text.
 * The entry is first checked as strict UTF-8 and a leading byte-order mark dropped; then three
 * passes run in order: style-index attributes inside tags are removed, dimension references are
 * clamped to the sheet limits, and shared-string cells are rewritten as inline strings. Each pass
 * gives nothing when it changes nothing, so the whole repair gives nothing only when no pass
 * changed the bytes. The two public entry points differ only in whether a resolved shared-string
 * reference is inlined with its pre-escaped text (from escapedSharedStrings) or left as it is.
 */
#include "src/services/xlsx_worksheet_repair.h"

#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "platform/xlsx/utf8_text.h"

// Each repair reproduces one regular expression of the text routines exactly, on bytes: the
// patterns are ASCII but for the case-blind `s`, which also matches U+017F (as PCRE does), and
// `\s` is ASCII white space where trimming is Unicode's (as QString::trimmed). A repair works on
// the output of the one before it, as the text routines do: removing a style attribute can make
// a dimension or a shared-string cell that was none before.

namespace {

using Text = std::string_view;
constexpr size_t kNone = Text::npos;

constexpr int kMaxDimensionColumn = 255;
constexpr int kMaxDimensionRow = 14999;

// Space and the five control characters from tab to carriage return, the ASCII set that `\s`
// matches in the patterns.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The code point of Unicode white space (QChar::isSpace) that `text` starts or ends with, as
// the length of its encoding; 0 for anything else.
size_t unicodeSpaceLength(const unsigned char* p, size_t size) {
    if (size == 0) {
        return 0;
    }
    if (p[0] < 0x80) {
        return isBlank(char(p[0])) ? 1 : 0;
    }
    char32_t code = 0;
    size_t length = 0;
    // Only two- and three-byte forms are decoded: every code point in the space list below lies
    // under U+10000, so a four-byte lead gives 0.
    if ((p[0] & 0xE0) == 0xC0 && size >= 2) {
        code = char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
        length = 2;
    } else if ((p[0] & 0xF0) == 0xE0 && size >= 3) {
        code = char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        length = 3;
    } else {
        return 0;
    }
    const bool space = code == 0x85 || code == 0xA0 || code == 0x1680 ||
                       (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 ||
                       code == 0x202F || code == 0x205F || code == 0x3000;
    return space ? length : 0;
}

Text trimmed(Text text) {
    while (const size_t length = unicodeSpaceLength(
               reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        // Backs up over at most two continuation bytes to the lead byte of the last code point,
        // enough for the three-byte spaces.
        size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
               text.size() - start < 3) {
            --start;
        }
        const size_t length = unicodeSpaceLength(
            reinterpret_cast<const unsigned char*>(text.data() + start), text.size() - start);
        // Trimming stops when the last code point is no space, or when its lead byte does not span
        // exactly to the end.
        if (length != text.size() - start) {
            break;
        }
        text.remove_suffix(length);
    }
    return text;
}

// The length of `literal` (lower-case ASCII) matched without regard to case at `at`, or kNone.
size_t matchCaseBlind(Text text, size_t at, Text literal) {
    size_t i = at;
    for (const char expected : literal) {
        if (i >= text.size()) {
            return kNone;
        }
        const char c = text[i];
        // OR-ing 0x20 lowers an ASCII letter; `literal` is lower-case, so "D" matches "d".
        if (isLetter(c) && (c | 0x20) == expected) {
            ++i;
        } else if (c == expected) {
            ++i;
        } else if (expected == 's' && text.substr(i, 2) == "\xC5\xBF") {
            i += 2;
        } else if (expected == 'k' && text.substr(i, 3) == "\xE2\x84\xAA") {
            i += 3;
        } else {
            return kNone;
        }
    }
    return i - at;
}

size_t skipBlanks(Text text, size_t at) {
    while (at < text.size() && isBlank(text[at])) {
        ++at;
    }
    return at;
}

// Strict UTF-8 as QStringDecoder takes it: no overlong forms, surrogates or code points past
// U+10FFFF; non-characters are text.
bool isUtf8(Text text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p < end) {
        // Eight bytes at a time: when no byte has its high bit set, all eight are ASCII and pass.
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 would only start overlong forms and are rejected; E0 needs a second byte from
        // A0 (else overlong), ED one up to 9F (else a surrogate), F0 one from 90, F4 one up to 8F
        // (else past U+10FFFF); F5 and above are rejected.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The range test on the second byte also checks it as a continuation byte; the loop below
        // checks the rest.
        if (end - p < static_cast<ptrdiff_t>(length) || p[1] < low || p[1] > high) {
            return false;
        }
        for (size_t k = 2; k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80) {
                return false;
            }
        }
        p += length;
    }
    return true;
}

void append(QByteArray& out, Text text) { out.append(text.data(), qsizetype(text.size())); }

// An output of tens of megabytes written in pieces of a few bytes: plain copies into a buffer
// that grows by half, with none of QByteArray::append's checks per piece.
class ByteBuilder {
  public:
    // Sized rather than reserved: append writes with memcpy past the used length, and take cuts
    // the array back to `used_`.
    explicit ByteBuilder(size_t expected) { bytes_.resize(qsizetype(expected)); }

    void append(Text text) {
        if (used_ + text.size() > size_t(bytes_.size())) {
            // Grows to at least half again its size, e.g. from 100 bytes full to 150 when 10 more
            // arrive, so many small appends copy the buffer only a few times.
            bytes_.resize(qsizetype(std::max(used_ + text.size(), size_t(bytes_.size()) * 3 / 2)));
        }
        std::memcpy(bytes_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void appendBytes(const QByteArray& bytes) {
        append(Text(bytes.constData(), size_t(bytes.size())));
    }

    QByteArray take() {
        bytes_.truncate(qsizetype(used_));
        return std::move(bytes_);
    }

  private:
    QByteArray bytes_;
    size_t used_ = 0;
};

// ---- style index attributes: (?<!\s)\s++s="[0-9]+", only inside markup ----

std::optional<QByteArray> withoutStyleIndexes(Text text) {
    // The builder is made at the first removal, so a text with nothing to remove allocates nothing
    // and gives nullopt.
    std::optional<ByteBuilder> out;
    size_t copied = 0;
    size_t scanned = 0;
    bool insideTag = false;
    size_t from = 0;
    while ((from = text.find("s=\"", from)) != kNone) {
        const size_t name = from;
        // The search moves on by one byte, so a candidate rejected here does not hide one starting
        // inside it.
        from = name + 1;
        if (name == 0 || !isBlank(text[name - 1])) {
            continue;
        }
        size_t end = name + 3;
        while (end < text.size() && isDigit(text[end])) {
            ++end;
        }
        // At least one digit and a closing quote are needed: ` s=""` and ` s="1` at the end of the
        // text are skipped.
        if (end == name + 3 || end >= text.size() || text[end] != '"') {
            continue;
        }
        ++end;
        // The match starts at the first blank of the run before the name, as the look-behind and
        // possessive `\s++` make the pattern do, so the whole run goes with the attribute.
        size_t start = name - 1;
        while (start > 0 && isBlank(text[start - 1])) {
            --start;
        }
        from = end;
        // The nearest '<' or '>' before the match says; looking back stops where the last
        // look began, so the whole text is looked at once.
        for (size_t k = start; k > scanned; --k) {
            if (text[k - 1] == '<' || text[k - 1] == '>') {
                insideTag = text[k - 1] == '<';
                break;
            }
        }
        scanned = start;
        // When no `<` or `>` lies between the last look and this match, the state from the earlier
        // look stands.
        if (!insideTag) {
            continue;
        }
        if (!out) {
            out.emplace(text.size());
        }
        // The text since the previous removal is copied; the span from `start` to `end` is left
        // out.
        out->append(text.substr(copied, start - copied));
        copied = end;
    }
    if (!out) {
        return std::nullopt;
    }
    out->append(text.substr(copied));
    return out->take();
}

// ---- dimension references: <dimension\s+ref="([^"]+)", case-blind ----

struct CellPosition {
    int column = 0;
    int row = 0;
};

// Leading zeros are dropped first, so "0000000007" fits the ten-digit limit; a longer number or
// one above the largest int gives nothing, which the caller takes as an index the list cannot
// resolve.
std::optional<int> readInt(Text digits) {
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    if (digits.size() > 10) {
        return std::nullopt;
    }
    int64_t value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    if (value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(value);
}

// A reference's number of any length, held at the largest int: only ever clamped further.
int saturatedInt(Text digits) {
    int64_t value = 0;
    for (const char c : digits) {
        value = std::min<int64_t>(value * 10 + (c - '0'), std::numeric_limits<int>::max());
    }
    return int(value);
}

// Letters and then only digits, else nothing. "AB12" gives column 27 (A is 1, then 1 × 26 + 2 =
// 28, less one) and row 11; `& ~0x20` upper-cases the letter.
std::optional<CellPosition> parseCellRef(Text text) {
    text = trimmed(text);
    size_t letters = 0;
    while (letters < text.size() && isLetter(text[letters])) {
        ++letters;
    }
    if (letters == 0 || letters == text.size() ||
        !std::all_of(text.begin() + letters, text.end(), isDigit)) {
        return std::nullopt;
    }
    int64_t column = 0;
    for (size_t i = 0; i < letters; ++i) {
        column = std::min<int64_t>(column * 26 + ((text[i] & ~0x20) - 'A' + 1),
                                   std::numeric_limits<int>::max());
    }
    return CellPosition{int(column - 1), saturatedInt(text.substr(letters)) - 1};
}

void appendCellRef(QByteArray& out, int column, int row) {
    char letters[16];
    int count = 0;
    // Bijective base 26, last letter first: column 27 gives rest 28, letter B, then rest 1, letter
    // A, written reversed as "AB". An int column needs at most seven letters.
    for (int64_t rest = int64_t(column) + 1; rest > 0; rest = (rest - 1) / 26) {
        letters[count++] = char('A' + (rest - 1) % 26);
    }
    while (count > 0) {
        out.append(letters[--count]);
    }
    out.append(QByteArray::number(int64_t(row) + 1));
}

// Only a "first:last" range with one colon is clamped; any other form is copied as written. The
// first cell is rewritten in canonical form (upper-case letters, no leading zeros) or becomes A1
// when it does not parse, so "b2:ZZ20000" becomes "B2:IV15000".
void appendClampedRef(QByteArray& out, Text reference) {
    const size_t colon = reference.find(':');
    if (colon == kNone || reference.find(':', colon + 1) != kNone) {
        append(out, reference);
        return;
    }
    const std::optional<CellPosition> last = parseCellRef(reference.substr(colon + 1));
    if (!last) {
        append(out, reference);
        return;
    }
    const CellPosition first = parseCellRef(reference.substr(0, colon)).value_or(CellPosition{});
    appendCellRef(out, first.column, first.row);
    out.append(':');
    appendCellRef(out, std::min(last->column, kMaxDimensionColumn),
                  std::min(last->row, kMaxDimensionRow));
}

std::optional<QByteArray> withClampedDimensions(Text text) {
    QByteArray out;
    size_t copied = 0;
    QByteArray replacement;
    size_t at = 0;
    while ((at = text.find('<', at)) != kNone) {
        const size_t start = at++;
        // A quick test on the letter after `<` spares the full name match for every other tag.
        if (at >= text.size() || (text[at] | 0x20) != 'd') {
            continue;
        }
        const size_t name = matchCaseBlind(text, start + 1, "dimension");
        if (name == kNone) {
            continue;
        }
        const size_t blanks = start + 1 + name;
        const size_t attribute = skipBlanks(text, blanks);
        // At least one blank must part the name from `ref`, as `\s+` requires.
        if (attribute == blanks) {
            continue;
        }
        const size_t equals = matchCaseBlind(text, attribute, "ref=\"");
        if (equals == kNone) {
            continue;
        }
        const size_t value = attribute + equals;
        const size_t close = text.find('"', value);
        if (close == kNone) {
            // With no closing quote left in the text, no later candidate can match either, so the
            // scan ends.
            break;
        }
        // An empty value is no match, as `[^"]+` needs one character.
        if (close == value) {
            continue;
        }
        const size_t end = close + 1;
        replacement.clear();
        replacement.append('<');
        // The element name keeps its case as written; the blanks before `ref` become one space.
        append(replacement, text.substr(start + 1, name));
        replacement.append(" ref=\"");
        appendClampedRef(replacement, text.substr(value, close - value));
        replacement.append('"');
        at = end;
        // A reference that comes out the same costs no copy; the output is allocated only at the
        // first real edit.
        if (Text(replacement.constData(), size_t(replacement.size())) ==
            text.substr(start, end - start)) {
            continue;
        }
        if (out.isEmpty()) {
            out.reserve(qsizetype(text.size() + 16));
        }
        append(out, text.substr(copied, start - copied));
        out.append(replacement);
        copied = end;
    }
    // `copied` stays 0 until an edit, since every edit ends past its own `<`.
    if (copied == 0) {
        return std::nullopt;
    }
    append(out, text.substr(copied));
    return out;
}

// ---- shared-string cells, case-blind:
// <c\s++((?:[^<>]*\s)?t="s"[^<>]*+)(?<!/)>(\s*(?:<f[^/<>]*/>\s*)?)<v>([0-9]+)</v>\s*</c>

struct SharedCell {
    size_t attributes = 0;  // group 1
    size_t attributesEnd = 0;
    size_t formula = 0;  // group 2
    size_t formulaEnd = 0;
    Text index;  // group 3
    size_t end = 0;
};

size_t sharedTypeAt(Text text, size_t at) { return matchCaseBlind(text, at, "t=\"s\""); }

std::optional<SharedCell> sharedCellAt(Text text, size_t start) {
    // The caller stands on a `<`; "c" must follow it and then at least one blank, so "<col" and
    // "<cell" are no cells.
    if (start + 1 >= text.size() || (text[start + 1] | 0x20) != 'c') {
        return std::nullopt;
    }
    SharedCell cell;
    cell.attributes = skipBlanks(text, start + 2);
    if (cell.attributes == start + 2) {
        return std::nullopt;
    }
    size_t close = cell.attributes;
    bool typed = false;
    // The attributes run to the first `<` or `>`, as `[^<>]` bounds them; `t="s"` counts only at
    // their start or after a blank.
    for (; close < text.size() && text[close] != '<' && text[close] != '>'; ++close) {
        if (!typed && (close == cell.attributes || isBlank(text[close - 1]))) {
            const size_t type = sharedTypeAt(text, close);
            typed = type != kNone;
        }
    }
    // A `/` right before `>` makes the cell self-closing, which the `(?<!/)` look-behind excludes.
    if (!typed || close >= text.size() || text[close] != '>' || text[close - 1] == '/') {
        return std::nullopt;
    }
    cell.attributesEnd = close;
    cell.formula = close + 1;
    size_t at = skipBlanks(text, cell.formula);
    if (matchCaseBlind(text, at, "<v>") == kNone) {
        // Between the open tag and the value, blanks and at most one self-closing formula element
        // (`<f .../>`) may stand.
        if (matchCaseBlind(text, at, "<f") == kNone) {
            return std::nullopt;
        }
        size_t slash = at + 2;
        while (slash < text.size() && text[slash] != '/' && text[slash] != '<' &&
               text[slash] != '>') {
            ++slash;
        }
        if (slash + 1 >= text.size() || text[slash] != '/' || text[slash + 1] != '>') {
            return std::nullopt;
        }
        at = skipBlanks(text, slash + 2);
        if (matchCaseBlind(text, at, "<v>") == kNone) {
            return std::nullopt;
        }
    }
    cell.formulaEnd = at;
    const size_t digits = at + 3;
    size_t digitsEnd = digits;
    while (digitsEnd < text.size() && isDigit(text[digitsEnd])) {
        ++digitsEnd;
    }
    // The value must be one digit or more followed by its end tag.
    if (digitsEnd == digits || matchCaseBlind(text, digitsEnd, "</v>") == kNone) {
        return std::nullopt;
    }
    cell.index = text.substr(digits, digitsEnd - digits);
    const size_t tail = skipBlanks(text, digitsEnd + 4);
    if (matchCaseBlind(text, tail, "</c>") == kNone) {
        return std::nullopt;
    }
    // `formula` to `formulaEnd` spans everything between the open tag's `>` and `<v>`, blanks
    // included, and is copied as it stands.
    cell.end = tail + 4;
    return cell;
}

// The cell's attributes, from the blank before them, without every (?<!\s)\s++t="s", trimmed.
void appendWithoutSharedType(std::string& kept, Text withBlank) {
    // Each run of blanks followed by `t="s"` is dropped together with the attribute: ` r="A1"
    // t="s" x="1"` keeps ` r="A1" x="1"`.
    size_t copied = 0;
    size_t at = 0;
    while (at < withBlank.size()) {
        if (!isBlank(withBlank[at])) {
            ++at;
            continue;
        }
        const size_t run = at;
        at = skipBlanks(withBlank, at);
        const size_t type = sharedTypeAt(withBlank, at);
        if (type != kNone) {
            kept.append(withBlank.substr(copied, run - copied));
            at += type;
            copied = at;
        }
    }
    kept.append(withBlank.substr(copied));
}

// The shared strings a repair inlines. Without texts, only a reference outside the list is
// inlined (as an empty text, which is what inlining gives it); one that the list resolves stays.
struct Inlined {
    // Null while references are kept; `count` alone then says which indices the list resolves.
    const QVector<QByteArray>* texts = nullptr;
    qsizetype count = 0;
};

std::optional<QByteArray> withInlineCells(Text text, const Inlined& strings) {
    std::optional<ByteBuilder> out;
    std::string attributes;
    size_t copied = 0;
    size_t at = 0;
    while ((at = text.find('<', at)) != kNone) {
        const size_t start = at;
        const std::optional<SharedCell> cell = sharedCellAt(text, start);
        if (!cell) {
            ++at;
            continue;
        }
        // An index too long for an int counts as unresolved and is written as an empty inline
        // text.
        const std::optional<int> index = readInt(cell->index);
        const bool resolved = index && *index < strings.count;
        // With references kept, a resolved cell is passed over whole and stays in the copied text
        // unchanged.
        if (resolved && !strings.texts) {
            at = cell->end;
            continue;
        }
        if (!out) {
            // Written texts can make the output larger, so it starts at twice the input; otherwise
            // only a few bytes per cell are added.
            out.emplace(strings.texts ? text.size() * 2 + 64 : text.size() + 64);
        }
        out->append(text.substr(copied, start - copied));
        out->append("<c ");
        const Text withBlank =
            text.substr(cell->attributes - 1, cell->attributesEnd - cell->attributes + 1);
        attributes.clear();
        appendWithoutSharedType(attributes, withBlank);
        // The kept attributes are trimmed, then the type is written back as inline string after
        // them.
        out->append(trimmed(attributes));
        out->append(" t=\"inlineStr\">");
        out->append(text.substr(cell->formula, cell->formulaEnd - cell->formula));
        out->append("<is><t>");
        if (resolved) {
            // The texts are already escaped and encoded, so their bytes go in as they are.
            out->appendBytes(strings.texts->at(*index));
        }
        out->append("</t></is></c>");
        copied = at = cell->end;
    }
    if (!out) {
        return std::nullopt;
    }
    out->append(text.substr(copied));
    return out->take();
}

Text view(const QByteArray& bytes) { return Text(bytes.constData(), size_t(bytes.size())); }

}  // namespace

// Escapes each shared string's `&`, `<`, `>` and `"` and encodes it as UTF-8 once, so a repair
// copies bytes per cell; item i of the result belongs to index i.
QVector<QByteArray> escapedSharedStrings(const QStringList& sharedStrings) {
    QVector<QByteArray> escaped;
    escaped.reserve(sharedStrings.size());
    QString text;
    for (const QString& item : sharedStrings) {
        text.clear();
        for (const QChar c : item) {
            switch (c.unicode()) {
                case u'&':
                    text += u"&amp;";
                    break;
                case u'<':
                    text += u"&lt;";
                    break;
                case u'>':
                    text += u"&gt;";
                    break;
                case u'"':
                    text += u"&quot;";
                    break;
                default:
                    text += c;
            }
        }
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        QByteArray encoded = encoder(text);
        escaped.append(std::move(encoded));
    }
    return escaped;
}

namespace {

std::optional<QByteArray> repaired(QByteArrayView bytes, const Inlined& strings,
                                   const QString& entryName) {
    // The whole entry must be strict UTF-8 even when no repair would change it; otherwise the
    // error names the entry.
    Text text(bytes.data(), size_t(bytes.size()));
    if (!isUtf8(text)) {
        throw vxlsx::XmlEncodingError(QStringLiteral("XML: invalid UTF-8 in ") + entryName);
    }
    // A leading byte-order mark is dropped, so any repaired output starts at the markup.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    // Each pass reads the output of the one before; the views point into `styled` and `clamped`,
    // which live until the return.
    std::optional<QByteArray> styled = withoutStyleIndexes(text);
    if (styled) {
        text = view(*styled);
    }
    std::optional<QByteArray> clamped = withClampedDimensions(text);
    if (clamped) {
        text = view(*clamped);
    }
    // With an empty list no cell is inlined, not even one whose index is out of range.
    if (strings.count > 0) {
        if (std::optional<QByteArray> inlined = withInlineCells(text, strings)) {
            return inlined;
        }
    }
    // The latest pass's output already holds the earlier pass's removals.
    if (clamped) {
        return clamped;
    }
    if (styled) {
        return styled;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QByteArray> repairWorksheetBytes(QByteArrayView bytes,
                                               const QVector<QByteArray>& escapedStrings,
                                               const QString& entryName) {
    // Every shared-string cell is inlined: a resolved one with its escaped text, any other with an
    // empty text.
    return repaired(bytes, Inlined{&escapedStrings, escapedStrings.size()}, entryName);
}

std::optional<QByteArray> repairWorksheetBytesKeepingReferences(QByteArrayView bytes,
                                                                qsizetype sharedStringCount,
                                                                const QString& entryName) {
    // Only cells whose index the list cannot resolve are inlined (empty); the rest keep their
    // reference.
    return repaired(bytes, Inlined{nullptr, sharedStringCount}, entryName);
}
