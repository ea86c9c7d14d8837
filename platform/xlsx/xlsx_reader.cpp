/*
 * Reads an XLSX package into an XlsxWorkbook. Package indexes the zip's file entries by normalised
 * part name and returns parts as UTF-8. The root relationships lead to the workbook part, whose
 * sheet list and relationships lead to the shared strings and to each worksheet. Relationship and
 * workbook parts go through QXmlStreamReader in XmlPart; shared strings and worksheets go through
 * the byte-level XmlScanner. WorksheetReader walks <sheetData>, fills in implied row and column
 * positions, converts each cell by its type and appends it to an XlsxSheet; finishRows then sorts
 * the cells by row if they arrived out of order.
 */
#include "platform/xlsx/xlsx_reader.h"

#include <QHash>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/xlsx/utf8_text.h"
#include "platform/xlsx/xml_scanner.h"

namespace vxlsx {

// Compares by row only; the mixed overloads let equal_range search for a bare row number.
struct XlsxSheet::RowOrder {
    bool operator()(const StoredCell& a, const StoredCell& b) const { return a.row < b.row; }
    bool operator()(const StoredCell& a, int row) const { return a.row < row; }
    bool operator()(int row, const StoredCell& b) const { return row < b.row; }
};

// Returns the row as a vector one longer than its rightmost stored column, with empty optionals in
// the gaps. For example, cells at columns 0 and 3 give a width of 4 with entries 1 and 2 empty.
// While the cells are sorted, equal_range narrows the search to the row's run; while unordered_ is
// set, every cell is scanned.
QVector<std::optional<XlsxCell>> XlsxSheet::row(int index) const {
    const StoredCell* first = cells_.constData();
    const StoredCell* last = cells_.constData() + cells_.size();
    if (!unordered_) {
        const auto range = std::equal_range(first, last, index, RowOrder());
        first = range.first;
        last = range.second;
    }
    int width = 0;
    for (const StoredCell* stored = first; stored != last; ++stored) {
        // Still needed, because the unordered path walks cells of every row.
        if (stored->row == index) {
            width = std::max(width, stored->column + 1);
        }
    }
    QVector<std::optional<XlsxCell>> cells(width);
    for (const StoredCell* stored = first; stored != last; ++stored) {
        if (stored->row == index) {
            // Storage order is kept, so when a cell was stored twice the later value overwrites
            // the earlier.
            cells[stored->column] = stored->cell;
        }
    }
    return cells;
}

// Negative positions are dropped. Duplicates are appended, not replaced, and only a row lower than
// the last stored one marks the cells unordered.
void XlsxSheet::setCell(int row, int column, XlsxCell cell) {
    if (row < 0 || column < 0) {
        return;
    }
    if (!cells_.isEmpty() && row < cells_.constLast().row) {
        unordered_ = true;
    }
    cells_.append(StoredCell{row, column, std::move(cell)});
    rowCount_ = std::max(rowCount_, row + 1);
    columnCount_ = std::max(columnCount_, column + 1);
}

void XlsxSheet::reserveCells(qsizetype count) { cells_.reserve(count); }

void XlsxSheet::finishRows() {
    if (unordered_) {
        // Stable: within a row the later of two values for one cell stays later.
        std::stable_sort(cells_.begin(), cells_.end(), RowOrder());
        unordered_ = false;
    }
    // The reservation was a guess from the entry's size (cells without values take none).
    if (cells_.capacity() - cells_.size() > cells_.size() / 4 + 1024) {
        cells_.squeeze();
    }
}

namespace {

constexpr int kMaxColumns = 16384;   // XFD
constexpr int kMaxRows = 1048576;

const QString kRootRels = QStringLiteral("_rels/.rels");

// Every format failure here throws XlsxFormatError with the "XLSX: " prefix.
[[noreturn]] void fail(const QString& text) { throw XlsxFormatError(QStringLiteral("XLSX: ") + text); }

// Column letters count in bijective base 26, from the last letter back. For example, column 27
// gives n = 28, which yields 'B', then n = 1, which yields 'A'; so (27, 4) is "AB5".
QString cellName(int column, int row) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) {
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    }
    return letters + QString::number(row + 1);
}

// Part names compare case-insensitively, with either separator.
QString partKey(QString name) {
    // For example, "/xl/Workbook.xml" becomes "xl/workbook.xml"; only one leading slash is
    // removed.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/'))) {
        name.remove(0, 1);
    }
    return name.toLower();
}

QString folderOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // "xl/workbook.xml" gives "xl/"; a name without a slash gives an empty folder.
    return slash < 0 ? QString() : part.left(slash + 1);
}

QString relsPartOf(const QString& part) {
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; for a name without a slash, left(0) is
    // empty, so "a.xml" gives "_rels/a.xml.rels".
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// A relationship target against the folder of its source part; a leading "/" is the package root.
QString resolveTarget(const QString& sourceFolder, const QString& target) {
    // Percent escapes are decoded first. From folder "xl/", "worksheets/sheet1.xml" becomes
    // "xl/worksheets/sheet1.xml" and "../media/a.png" becomes "media/a.png". A ".." at the root is
    // dropped, so no path climbs above the package. The result has no leading slash, matching what
    // partKey compares.
    QString path = QUrl::fromPercentEncoding(target.toUtf8());
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList segments = absolute ? QStringList() : sourceFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("..")) {
            if (!segments.isEmpty()) {
                segments.removeLast();
            }
        } else if (segment != QLatin1String(".")) {
            segments.append(segment);
        }
    }
    return segments.join(QLatin1Char('/'));
}

bool typeIs(QStringView type, QLatin1StringView last) {
    // Matches only the type's last path segment, whatever namespace comes before it; the slash
    // keeps "chartsheet" from matching "worksheet".
    return type.endsWith(QLatin1Char('/') + QString(last));
}

// Checks for the little-endian and big-endian UTF-16 byte-order marks.
bool isUtf16(const QByteArray& bytes) { return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"); }

// A part with a UTF-16 byte-order mark, as UTF-8.
QByteArray utf16ToUtf8(const QByteArray& bytes, const QString& name) {
    QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                           QStringConverter::Flag::Stateless);
    // Decoding starts after the two-byte mark.
    const QString text = decoder(QByteArrayView(bytes).sliced(2));
    if (decoder.hasError()) {
        throw XmlEncodingError(QStringLiteral("XML: invalid UTF-16 in ") + name);
    }
    return text.toUtf8();
}

// Looks up parts by their partKey and reads them on demand through the ZipPackage it refers to,
// which must outlive it; directory entries are not indexed.
class Package {
  public:
    explicit Package(ZipPackage& zip) : zip_(zip) {
        const QVector<ZipEntry>& entries = zip.entries();
        // Backwards, so that the first entry of a name is the one kept.
        for (qsizetype i = entries.size() - 1; i >= 0; --i) {
            if (entries[i].isFile) {
                index_.insert(partKey(entries[i].name), int(i));
            }
        }
    }

    bool has(const QString& part) const { return index_.contains(partKey(part)); }

    // The entry as UTF-8 (a part written in UTF-16 is converted).
    QByteArray bytes(const QString& part) {
        const auto found = index_.constFind(partKey(part));
        if (found == index_.constEnd()) {
            fail(QStringLiteral("missing part ") + part);
        }
        const QByteArray content = zip_.read(*found);
        // Any part without a UTF-16 mark is passed on as it is, to be checked as UTF-8 by text().
        return isUtf16(content) ? utf16ToUtf8(content, part) : content;
    }

    QString text(const QString& part) { return decodeUtf8Strict(bytes(part), part); }

  private:
    ZipPackage& zip_;
    QHash<QString, int> index_;
};

// Pairs a part's reader with its name for error messages. text_ is declared before xml_, so it is
// initialised before the reader is built from it; that order must be kept.
class XmlPart {
  public:
    XmlPart(QString text, QString name) : text_(std::move(text)), name_(std::move(name)), xml_(text_) {}

    QXmlStreamReader& xml() { return xml_; }
    const QString& name() const { return name_; }

    // Reads the next token; a DTD is refused (no part of a package declares one).
    QXmlStreamReader::TokenType next() {
        const QXmlStreamReader::TokenType token = xml_.readNext();
        if (token == QXmlStreamReader::DTD) {
            // raiseError makes more() false and makes checkEnd throw, ending the caller's loop.
            xml_.raiseError(QStringLiteral("DTD not allowed"));
            return QXmlStreamReader::Invalid;
        }
        return token;
    }

    bool more() const { return !xml_.atEnd() && !xml_.hasError(); }

    // Called after a reading loop, to turn a reader error into XlsxFormatError with the part name
    // and position.
    void checkEnd() const {
        if (xml_.hasError()) {
            fail(QStringLiteral("malformed XML in %1 at line %2, column %3: %4")
                     .arg(name_)
                     .arg(xml_.lineNumber())
                     .arg(xml_.columnNumber())
                     .arg(xml_.errorString()));
        }
    }

  private:
    QString text_;
    QString name_;
    QXmlStreamReader xml_;
};

// An attribute without a prefix, by local name.
QStringView plainAttribute(const QXmlStreamAttributes& attributes, QStringView name) {
    for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.prefix().isEmpty() && attribute.name() == name) {
            return attribute.value();
        }
    }
    return {};
}

struct Relationship {
    QString id;
    QString type;
    QString target;  // resolved part name
};

// The relationships of one part in document order, and by id (the first of an id wins).
struct Relationships {
    QVector<Relationship> list;
    QHash<QString, qsizetype> byId;

    const Relationship* find(const QString& id) const {
        const auto found = byId.constFind(id);
        // The pointer is into list, so it lasts only while this Relationships lives unchanged.
        return found == byId.constEnd() ? nullptr : &list[*found];
    }
    const Relationship* firstOfType(QLatin1StringView type) const {
        for (const Relationship& relationship : list) {
            if (typeIs(relationship.type, type)) {
                return &relationship;
            }
        }
        return nullptr;
    }
};

// Relationship elements are matched by local name at any depth. External targets are skipped, so
// they never become part names. A repeated id stays in list, but byId keeps its first position.
Relationships readRelationships(Package& package, const QString& relsPart, const QString& sourceFolder) {
    XmlPart part(package.text(relsPart), relsPart);
    Relationships relationships;
    while (part.more()) {
        if (part.next() != QXmlStreamReader::StartElement || part.xml().name() != u"Relationship") {
            continue;
        }
        const QXmlStreamAttributes attributes = part.xml().attributes();
        if (plainAttribute(attributes, u"TargetMode").compare(u"External", Qt::CaseInsensitive) == 0) {
            continue;
        }
        Relationship relationship{plainAttribute(attributes, u"Id").toString(),
                                  plainAttribute(attributes, u"Type").toString(),
                                  resolveTarget(sourceFolder, plainAttribute(attributes, u"Target").toString())};
        if (!relationships.byId.contains(relationship.id)) {
            relationships.byId.insert(relationship.id, relationships.list.size());
        }
        relationships.list.append(std::move(relationship));
    }
    part.checkEnd();
    return relationships;
}

struct SheetRef {
    QString name;
    QString relationshipId;
};

// Sheets keep document order. The name comes from the unprefixed attribute and the id from any
// namespaced "id" attribute, whatever its prefix. A missing name leaves it empty, while a missing
// id fails.
QVector<SheetRef> readSheetList(Package& package, const QString& workbookPart) {
    XmlPart part(package.text(workbookPart), workbookPart);
    QVector<SheetRef> sheets;
    while (part.more()) {
        if (part.next() != QXmlStreamReader::StartElement || part.xml().name() != u"sheet") {
            continue;
        }
        SheetRef sheet;
        for (const QXmlStreamAttribute& attribute : part.xml().attributes()) {
            if (attribute.name() == u"name" && attribute.prefix().isEmpty()) {
                sheet.name = attribute.value().toString();
            } else if (attribute.name() == u"id" && !attribute.namespaceUri().isEmpty()) {
                sheet.relationshipId = attribute.value().toString();
            }
        }
        if (sheet.relationshipId.isEmpty()) {
            fail(QStringLiteral("sheet \"%1\" without a relationship id in %2").arg(sheet.name, workbookPart));
        }
        sheets.append(std::move(sheet));
    }
    part.checkEnd();
    return sheets;
}

using Token = XmlScanner::Token;

// An attribute's value with its entities resolved; `scratch` holds it only when it had any.
QByteArrayView attributeValue(const XmlScanner& scanner, QByteArrayView name, QByteArray& scratch) {
    // A missing attribute gives an empty view, which has no '&' and is returned as is.
    const QByteArrayView raw = scanner.attribute(name);
    if (!raw.contains('&')) {
        return raw;
    }
    // resize(0) keeps the buffer's capacity for the next value. The returned view lasts until
    // scratch is next written.
    scratch.resize(0);
    scanner.appendDecoded(raw, scratch);
    return scratch;
}

// The text content of the current start element, which may hold no element; ends on its end.
// One plain chunk (the usual case) is viewed in place, anything else decoded into `scratch`.
QByteArrayView elementBytes(XmlScanner& scanner, QByteArray& scratch, const char* what) {
    // depth() counts the open start element, so the element's own end brings it back to outer.
    const int outer = scanner.depth() - 1;
    QByteArrayView single;
    int chunks = 0;
    while (true) {
        const Token token = scanner.next();
        if (token == Token::Text) {
            if (chunks == 0 && scanner.textIsPlain()) {
                single = scanner.text();
            } else {
                if (chunks == 0) {
                    scratch.resize(0);
                } else if (chunks == 1 && !single.isNull()) {
                    scratch.resize(0);
                    scratch.append(single.data(), single.size());
                    single = {};
                }
                scanner.appendText(scratch);
            }
            ++chunks;
        } else if (token == Token::StartElement) {
            scanner.fail(what);
        } else if (token == Token::EndElement && scanner.depth() == outer) {
            break;
        }
    }
    if (chunks == 0) {
        // An empty element gives an empty view that is not null, so a caller can tell "<v/>" from
        // no <v> at all.
        return QByteArrayView("", 0);
    }
    return chunks == 1 && !single.isNull() ? single : QByteArrayView(scratch);
}

// The text of the <t> children of a rich-text item (<si>, <is>) and of its runs; phonetic runs
// are left out. On the item's start; ends on its end.
QString richText(XmlScanner& scanner, QByteArray& scratch) {
    const int outer = scanner.depth() - 1;
    QString text;
    while (true) {
        const Token token = scanner.next();
        if (token == Token::StartElement) {
            const QByteArrayView name = scanner.localName();
            if (name == "t") {
                const QByteArrayView bytes = elementBytes(scanner, scratch, "element inside a text");
                text += QString::fromUtf8(bytes);
            } else if (name == "rPh" || name == "phoneticPr") {
                scanner.skipElement();
            }
        } else if (token == Token::EndElement && scanner.depth() == outer) {
            return unescapeCellText(text);
        }
    }
}

// Every <si> is appended, even an empty one, so a list position is its shared-string index.
QStringList readSharedStrings(Package& package, const QString& name) {
    const QByteArray bytes = package.bytes(name);
    XmlScanner scanner(bytes, name);
    QStringList strings;
    QByteArray scratch;
    for (Token token = scanner.next(); token != Token::End; token = scanner.next()) {
        if (token == Token::StartElement && scanner.localName() == "si") {
            strings.append(richText(scanner, scratch));
        }
    }
    return strings;
}

// 0-based column and row of an "A1" reference; false for anything else.
bool parseCellRef(QByteArrayView ref, int& column, int& row) {
    qsizetype i = 0;
    int col = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        int letter = 0;
        if (c >= 'A' && c <= 'Z') {
            letter = c - 'A' + 1;
        } else if (c >= 'a' && c <= 'z') {
            letter = c - 'a' + 1;
        } else {
            break;
        }
        col = col * 26 + letter;
        if (col > kMaxColumns) {
            return false;
        }
    }
    if (i == 0 || i == ref.size()) {
        return false;
    }
    int number = 0;
    for (; i < ref.size(); ++i) {
        const char c = ref[i];
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
        if (number > kMaxRows) {
            return false;
        }
    }
    if (number == 0) {
        return false;
    }
    column = col - 1;
    row = number - 1;
    return true;
}

// Turns a 1-based row attribute into a 0-based row; empty text, non-digits, "0" and rows over
// kMaxRows are refused.
bool parseRowNumber(QByteArrayView text, int& row) {
    if (text.isEmpty()) {
        return false;
    }
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
        if (number > kMaxRows) {
            return false;
        }
    }
    if (number == 0) {
        return false;
    }
    row = number - 1;
    return true;
}

// Strips only space, tab, line feed and carriage return from both ends.
QByteArrayView trimmed(QByteArrayView bytes) {
    qsizetype start = 0;
    qsizetype end = bytes.size();
    while (start < end && (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\n' || bytes[start] == '\r')) {
        ++start;
    }
    while (end > start && (bytes[end - 1] == ' ' || bytes[end - 1] == '\t' || bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) {
        --end;
    }
    return bytes.sliced(start, end - start);
}

bool parseNumber(QByteArrayView text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    // std::from_chars takes no leading '+', so one is skipped; a lone "+" then leaves nothing and
    // fails.
    if (first != last && *first == '+') {
        ++first;
    }
    const auto [end, error] = std::from_chars(first, last, value);
    // Trailing bytes are refused by end == last, and "inf" or "nan", which from_chars reads, are
    // refused by isfinite. For example, "1e3" gives 1000.
    return error == std::errc() && end == last && first != last && std::isfinite(value);
}

bool parseIndex(QByteArrayView text, qsizetype& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    unsigned long long number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    // No sign is accepted, and the cap keeps the number within qsizetype; store() then checks it
    // against the shared-string count.
    if (error != std::errc() || end != last || first == last || number > (1ull << 40)) {
        return false;
    }
    value = qsizetype(number);
    return true;
}

enum class CellType { Number, Shared, Inline, Str, Boolean, Error, Date };

bool parseCellType(QByteArrayView t, CellType& type) {
    // A missing or empty t attribute means a number.
    if (t.isEmpty() || t == "n") {
        type = CellType::Number;
    } else if (t == "s") {
        type = CellType::Shared;
    } else if (t == "inlineStr") {
        type = CellType::Inline;
    } else if (t == "str") {
        type = CellType::Str;
    } else if (t == "b") {
        type = CellType::Boolean;
    } else if (t == "e") {
        type = CellType::Error;
    } else if (t == "d") {
        type = CellType::Date;
    } else {
        return false;
    }
    return true;
}

// About the number of cell elements in a worksheet part ("<c" or "<x:c" followed by a blank,
// "/" or ">"), capped so that a part of empty cells reserves no more than a large sheet needs.
qsizetype estimatedCells(const QByteArray& bytes) {
    constexpr qsizetype kCap = 1 << 20;
    qsizetype count = 0;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    while (count < kCap && (p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p))))) {
        ++p;
        const char* name = p;
        while (name < end && *name != ':' && *name != ' ' && *name != '>' && *name != '/' && name - p < 8) {
            ++name;
        }
        const char* local = (name < end && *name == ':') ? name + 1 : p;
        if (local + 1 < end && local[0] == 'c' && (local[1] == ' ' || local[1] == '>' || local[1] == '/')) {
            ++count;
        }
    }
    return count;
}

// Interprets only <row> elements directly under <sheetData> and <c> elements directly under those;
// every other element at or below sheetData is skipped whole.
class WorksheetReader {
  public:
    WorksheetReader(XmlScanner& scanner, const QStringList& shared, XlsxSheet& sheet)
        : scanner_(scanner), shared_(shared), sheet_(sheet) {}

    void read() {
        int dataDepth = 0;  // of <sheetData> while inside it
        for (Token token = scanner_.next(); token != Token::End; token = scanner_.next()) {
            if (token == Token::StartElement) {
                const int depth = scanner_.depth();
                const QByteArrayView name = scanner_.localName();
                if (dataDepth == 0) {
                    if (name == "sheetData") {
                        dataDepth = depth;
                    } else if (depth > 1) {
                        scanner_.skipElement();
                    }
                } else if (depth == dataDepth + 1 && name == "row") {
                    startRow();
                } else if (depth == dataDepth + 2 && name == "c") {
                    readCell();
                } else {
                    scanner_.skipElement();
                }
            } else if (token == Token::EndElement && scanner_.depth() < dataDepth) {
                dataDepth = 0;
            }
        }
    }

  private:
    void startRow() {
        int number = 0;
        // A missing or unreadable r follows on from the last row, so the first such row is row 0.
        // Resetting column_ puts the next cell without r in column 0.
        row_ = parseRowNumber(attributeValue(scanner_, "r", attributeScratch_), number) ? number : row_ + 1;
        cellRow_ = row_;
        column_ = -1;
    }

    // A cell without r goes one column right of the last cell, in that cell's row. For example, in
    // row r="3", "<c r='B3'>" then "<c>" gives columns 1 and 2 of row 2. A cell whose reference is
    // in another row moves the following cells there too.
    void readCell() {
        int row = cellRow_;
        int column = column_ + 1;
        int refColumn = 0;
        int refRow = 0;
        if (parseCellRef(attributeValue(scanner_, "r", attributeScratch_), refColumn, refRow)) {
            column = refColumn;
            row = refRow;
        }
        column_ = column;
        cellRow_ = row;
        // column is never negative, since column_ starts at -1 and parseCellRef gives no negative
        // column.
        row = std::max(row, 0);  // a cell before any row element
        CellType type = CellType::Number;
        const QByteArrayView t = attributeValue(scanner_, "t", attributeScratch_);
        if (!parseCellType(t, type)) {
            fail(QStringLiteral("unknown cell type \"%1\" in %2, cell %3")
                     .arg(QString::fromUtf8(t.first(std::min<qsizetype>(t.size(), 20))), scanner_.partName(), cellName(column, row)));
        }

        const int outer = scanner_.depth() - 1;
        bool hasValue = false;
        bool hasInline = false;
        QByteArrayView value;
        QString inlineText;
        while (true) {
            const Token token = scanner_.next();
            if (token == Token::StartElement) {
                const QByteArrayView name = scanner_.localName();
                // Only direct children count, and a repeated <v> or <is> replaces the earlier one.
                if (name == "v" && scanner_.depth() == outer + 2) {
                    value = elementBytes(scanner_, valueScratch_, "element inside a cell value");
                    hasValue = true;
                } else if (name == "is" && scanner_.depth() == outer + 2) {
                    // textScratch_ is separate from valueScratch_, so a <v> read before <is> keeps
                    // its view.
                    inlineText = richText(scanner_, textScratch_);
                    hasInline = true;
                } else {
                    scanner_.skipElement();
                }
            } else if (token == Token::EndElement && scanner_.depth() == outer) {
                break;
            }
        }
        // value may view valueScratch_, which is not written again before store() uses it.
        store(row, column, type, hasValue ? std::optional<QByteArrayView>(value) : std::nullopt,
              hasInline ? std::optional<QString>(std::move(inlineText)) : std::nullopt);
    }

    [[noreturn]] void badValue(const char* what, QByteArrayView value, int row, int column) const {
        // The quoted value is cut to 40 bytes so a long value does not swell the message.
        fail(QStringLiteral("%1 \"%2\" in %3, cell %4")
                 .arg(QLatin1String(what), QString::fromUtf8(value.first(std::min<qsizetype>(value.size(), 40))), scanner_.partName(),
                      cellName(column, row)));
    }

    void store(int row, int column, CellType type, std::optional<QByteArrayView> value,
               std::optional<QString> inlineText) {
        XlsxCell cell;
        // Every type except inline and str text uses the trimmed value.
        const QByteArrayView bare = value ? trimmed(*value) : QByteArrayView();
        switch (type) {
            case CellType::Inline:
                // An <is> child is preferred; if there is none, the raw <v> bytes are the text.
                if (inlineText) {
                    cell.text = std::move(*inlineText);
                } else if (value) {
                    cell.text = QString::fromUtf8(*value);
                } else {
                    return;
                }
                break;
            case CellType::Str:
                // The text is the <v> bytes untrimmed, so "<v/>" stores an empty text while a
                // missing <v> stores nothing.
                if (!value) {
                    return;
                }
                cell.text = QString::fromUtf8(*value);
                break;
            case CellType::Shared: {
                // An empty index stores nothing; unreadable or out-of-range indexes fail with the
                // cell's name.
                if (bare.isEmpty()) {
                    return;
                }
                qsizetype index = 0;
                if (!parseIndex(bare, index)) {
                    badValue("unreadable shared string index", bare, row, column);
                }
                if (index >= shared_.size()) {
                    badValue("shared string index out of range", bare, row, column);
                }
                cell.text = shared_[index];
                break;
            }
            case CellType::Boolean:
                if (bare.isEmpty()) {
                    return;
                }
                cell.kind = XlsxCell::Kind::Boolean;
                // "1" and "true" set true, while "0" and "false" leave the cell's default;
                // anything else fails.
                if (bare == "1" || bare == "true") {
                    cell.boolean = true;
                } else if (bare != "0" && bare != "false") {
                    badValue("unreadable boolean", bare, row, column);
                }
                break;
            case CellType::Error:
            case CellType::Date:
                if (bare.isEmpty()) {
                    return;
                }
                // Error and date cells keep their trimmed text; no date is parsed here.
                cell.kind = type == CellType::Error ? XlsxCell::Kind::Error : XlsxCell::Kind::Date;
                cell.text = QString::fromUtf8(bare);
                break;
            case CellType::Number:
                if (bare.isEmpty()) {
                    return;
                }
                cell.kind = XlsxCell::Kind::Number;
                if (!parseNumber(bare, cell.number)) {
                    badValue("unreadable number", bare, row, column);
                }
                break;
        }
        // A cell that stores no value never reaches setCell, so it does not widen the sheet's row
        // or column count.
        sheet_.setCell(row, column, std::move(cell));
    }

    XmlScanner& scanner_;
    const QStringList& shared_;
    XlsxSheet& sheet_;
    int row_ = -1;      // of the last row element
    int cellRow_ = -1;  // of the last cell
    // The column of the last cell.
    int column_ = -1;
    // Holds the current attribute value only when it had entities; it is reused for r and then for
    // t.
    QByteArray attributeScratch_;
    QByteArray valueScratch_;
    QByteArray textScratch_;
};

}  // namespace

// Reads in this order: root relationships, the workbook part they name, its sheet list, its
// relationships, the shared strings, and then each sheet. A sheet whose relationship is not a
// worksheet becomes an empty, named XlsxSheet, but its target must still exist.
XlsxWorkbook readXlsxWorkbook(ZipPackage& zip) {
    Package package(zip);
    if (!package.has(kRootRels)) {
        fail(QStringLiteral("missing part ") + kRootRels);
    }
    QString workbookPart;
    {
        // The root relationships resolve against the package root, so their folder is empty.
        const Relationships root = readRelationships(package, kRootRels, QString());
        const Relationship* office = root.firstOfType(QLatin1StringView("officeDocument"));
        if (!office) {
            fail(QStringLiteral("no workbook relationship in ") + kRootRels);
        }
        workbookPart = office->target;
    }

    const QVector<SheetRef> sheetRefs = readSheetList(package, workbookPart);
    const QString workbookRels = relsPartOf(workbookPart);
    Relationships relationships;
    // With no sheets and no relationships part there is nothing to read. If sheets exist but the
    // part is missing, reading it fails with "missing part".
    if (!sheetRefs.isEmpty() || package.has(workbookRels)) {
        relationships = readRelationships(package, workbookRels, folderOf(workbookPart));
    }

    QStringList shared;
    // Without a shared-strings relationship the list stays empty, so any shared cell fails as out
    // of range.
    if (const Relationship* sharedPart = relationships.firstOfType(QLatin1StringView("sharedStrings"))) {
        shared = readSharedStrings(package, sharedPart->target);
    }

    XlsxWorkbook workbook;
    workbook.sheets.reserve(sheetRefs.size());
    for (const SheetRef& ref : sheetRefs) {
        const Relationship* found = relationships.find(ref.relationshipId);
        if (!found) {
            fail(QStringLiteral("sheet \"%1\": relationship %2 missing from %3")
                     .arg(ref.name, ref.relationshipId, workbookRels));
        }
        XlsxSheet sheet;
        sheet.name = ref.name;
        if (typeIs(found->type, QLatin1StringView("worksheet"))) {
            const QByteArray bytes = package.bytes(found->target);
            // The cell estimate sizes the sheet's storage up front, and finishRows then sorts the
            // cells if needed and gives back surplus space.
            sheet.reserveCells(estimatedCells(bytes));
            XmlScanner scanner(bytes, found->target);
            WorksheetReader(scanner, shared, sheet).read();
            sheet.finishRows();
        } else if (!package.has(found->target)) {
            fail(QStringLiteral("missing part ") + found->target);
        }
        workbook.sheets.append(std::move(sheet));
    }
    return workbook;
}

XlsxWorkbook readXlsxWorkbook(const QByteArray& bytes, ZipReadLimits limits) {
    // ZipPackage is built from the bytes under the given limits; anything it throws passes to the
    // caller.
    ZipPackage package(bytes, limits);
    return readXlsxWorkbook(package);
}

}  // namespace vxlsx
