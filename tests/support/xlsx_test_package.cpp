/*
 * Builds small .xlsx packages for tests and alters the bytes of finished packages. A package
 * gathers sheets of cells, optional shared-strings and styles XML, added or replacing parts and
 * removed names; entries() renders them into ZIP entries, and bytes() writes those through
 * vxlsx::writeZipPackage. Sheets are rendered in order against one shared-string table, so a
 * string's index depends on every sheet before it, and worksheetXml and sharedStrings re-render
 * the earlier sheets to get the package's indices. The free functions at the end find an entry
 * through the ZIP central directory, then read its stored bytes or overwrite its recorded size,
 * CRC or data in a copy of the package.
 */
#include "tests/support/xlsx_test_package.h"

#include <QHash>
#include <QLocale>
#include <QtGlobal>

namespace testsupport {

namespace {

// Put before every generated XML part; worksheet and shared-strings XML given as text by a test is
// used without it.
const QString kXmlHead = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString kRelNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kPackageRelNs =
    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// Gives the shortest 'g' text that reads back as the same double, so 0.1 becomes "0.1" and not a
// long expansion.
QString numberText(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

// The shared strings of a package being built, each text once, in order of first use.
struct XlsxTestPackage::SharedStrings {
    // list holds the texts in order of first use, and index maps each text to its position in
    // list.
    QStringList list;
    QHash<QString, int> index;

    // Returns the text's position and appends it on first use only: "a", "b", "a" get 0, 1, 0 and
    // leave the list as [a, b].
    int indexOf(const QString& text) {
        const auto found = index.constFind(text);
        if (found != index.constEnd()) {
            return *found;
        }
        index.insert(text, int(list.size()));
        list.append(text);
        return int(list.size() - 1);
    }
};

namespace {

// Little-endian reads and writes of ZIP header fields at a byte offset; the offset and the bytes
// after it must lie inside the array.
quint32 le32(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

void put32(QByteArray& bytes, qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
    }
}

// Offsets of one entry's records in a package; compressedSize is the number of bytes stored from
// data on, as the central record gives it.
struct EntryRecord {
    qsizetype central = -1;  // central directory record
    qsizetype local = -1;    // local header
    qsizetype data = -1;     // stored data
    quint32 compressedSize = 0;
};

// Finds the end-of-central-directory record by scanning backwards from the last offset where its
// 22 bytes could start, over at most 0xffff bytes of trailing comment, then walks the central
// records for the name.
EntryRecord findEntry(const QByteArray& zip, const QString& name) {
    qsizetype end = -1;
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 22 - 0xffff; --i) {
        if (le32(zip, i) == 0x06054b50) {
            end = i;
            break;
        }
    }
    if (end < 0) {
        // Every failure here aborts the test process through qFatal, so callers never get a record
        // with unset offsets.
        qFatal("patch: no end of central directory");
    }
    const QByteArray wanted = name.toUtf8();
    // The entry count and the central directory's start offset come from the end record's fields
    // at +10 and +16.
    const int count = le16(zip, end + 10);
    qsizetype at = qsizetype(le32(zip, end + 16));
    for (int i = 0; i < count; ++i) {
        // Each central record must fit its fixed 46 bytes and begin with the central signature;
        // names are compared as raw UTF-8 bytes.
        if (at + 46 > zip.size() || le32(zip, at) != 0x02014b50) {
            qFatal("patch: bad central directory");
        }
        const int nameLength = le16(zip, at + 28);
        const int extraLength = le16(zip, at + 30);
        const int commentLength = le16(zip, at + 32);
        if (zip.mid(at + 46, nameLength) == wanted) {
            EntryRecord record;
            record.central = at;
            // The local header's offset comes from the central record; the data starts after the
            // local header's 30 fixed bytes plus its own name and extra lengths, which can differ
            // from the central ones.
            record.local = qsizetype(le32(zip, at + 42));
            record.compressedSize = le32(zip, at + 20);
            record.data = record.local + 30 + le16(zip, record.local + 26) + le16(zip, record.local + 28);
            return record;
        }
        // Steps to the next record: 46 fixed bytes plus this record's name, extra field and
        // comment.
        at += 46 + nameLength + extraLength + commentLength;
    }
    qFatal("patch: no entry %s", wanted.constData());
}

}  // namespace

// Plain text becomes a shared-string cell and integers or doubles become number cells; the
// factories below start from a text cell and then set their kind.
XlsxTestCell::XlsxTestCell(const char* text) : kind_(Kind::Shared), text_(QString::fromUtf8(text)) {}
XlsxTestCell::XlsxTestCell(const QString& text) : kind_(Kind::Shared), text_(text) {}
XlsxTestCell::XlsxTestCell(int number) : kind_(Kind::Number), text_(QString::number(number)) {}
XlsxTestCell::XlsxTestCell(double number) : kind_(Kind::Number), text_(numberText(number)) {}

XlsxTestCell XlsxTestCell::sharedString(const QString& text) { return XlsxTestCell(text); }

XlsxTestCell XlsxTestCell::inlineString(const QString& text) {
    XlsxTestCell cell(text);
    cell.kind_ = Kind::Inline;
    return cell;
}

XlsxTestCell XlsxTestCell::str(const QString& text) {
    XlsxTestCell cell(text);
    cell.kind_ = Kind::Str;
    return cell;
}

// Keeps the value text exactly as written, so a test can give forms that the double constructor
// would reformat.
XlsxTestCell XlsxTestCell::number(const QString& valueText) {
    XlsxTestCell cell(valueText);
    cell.kind_ = Kind::Number;
    return cell;
}

XlsxTestCell XlsxTestCell::boolean(bool value) {
    // The value is the text 1 or 0.
    XlsxTestCell cell(QString(value ? QStringLiteral("1") : QStringLiteral("0")));
    cell.kind_ = Kind::Boolean;
    return cell;
}

XlsxTestCell XlsxTestCell::error(const QString& text) {
    XlsxTestCell cell(text);
    cell.kind_ = Kind::Error;
    return cell;
}

XlsxTestCell XlsxTestCell::date(const QString& iso) {
    XlsxTestCell cell(iso);
    cell.kind_ = Kind::Date;
    return cell;
}

// cached, when set, becomes a <v> after the <f>; type becomes the t attribute and is left out when
// empty.
XlsxTestCell XlsxTestCell::formula(const QString& formula, std::optional<QString> cached,
                                   const QString& type) {
    XlsxTestCell cell(formula);
    cell.kind_ = Kind::Formula;
    cell.cached_ = std::move(cached);
    cell.type_ = type;
    return cell;
}

// Raw XML stands for the whole cell and is written unchanged, so style and ref have no effect on
// it.
XlsxTestCell XlsxTestCell::raw(const QString& xml) {
    XlsxTestCell cell(xml);
    cell.kind_ = Kind::Raw;
    return cell;
}

// Both setters return the cell for chaining, as in XlsxTestCell(5).style(1).
XlsxTestCell& XlsxTestCell::style(int index) {
    style_ = index;
    return *this;
}

XlsxTestCell& XlsxTestCell::ref(const QString& reference) {
    ref_ = reference;
    return *this;
}

// Turns a zero-based column and row into an A1 reference in bijective base 26: column 27, row 0
// gives n = 28, letter B, then n = 1, letter A, so "AB1"; column 25 gives "Z" and column 26 "AA".
QString xlsxCellRef(int column, int row) {
    QString letters;
    for (int n = column + 1; n > 0; n = (n - 1) / 26) {
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    }
    return letters + QString::number(row + 1);
}

// Escapes the four characters that matter in element text and double-quoted attributes;
// apostrophes are kept as they are.
QString xlsxEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&': out += QStringLiteral("&amp;"); break;
            case u'<': out += QStringLiteral("&lt;"); break;
            case u'>': out += QStringLiteral("&gt;"); break;
            case u'"': out += QStringLiteral("&quot;"); break;
            default: out += c;
        }
    }
    return out;
}

// Both overloads append, so sheets keep the order they were added in, which sets their part
// numbers and sheetIds.
XlsxTestPackage& XlsxTestPackage::sheet(const QString& name, const QVector<XlsxTestRow>& rows) {
    XlsxTestSheet sheet;
    sheet.name = name;
    sheet.rows = rows;
    return this->sheet(sheet);
}

XlsxTestPackage& XlsxTestPackage::sheet(const XlsxTestSheet& sheet) {
    sheets_.append(sheet);
    return *this;
}

// Text given here replaces the generated shared-strings part word for word, and that part is then
// included even when no cell uses a shared string.
XlsxTestPackage& XlsxTestPackage::sharedStringsXml(const QString& xml) {
    sharedStringsXml_ = xml;
    return *this;
}

XlsxTestPackage& XlsxTestPackage::stylesXml(const QString& xml) {
    stylesXml_ = xml;
    return *this;
}

// A later call with the same name replaces the content but keeps the first position; in entries()
// the content overrides a generated entry of that name or is appended after all of them.
XlsxTestPackage& XlsxTestPackage::part(const QString& name, const QByteArray& content) {
    for (auto& [partName, partContent] : parts_) {
        if (partName == name) {
            partContent = content;
            return *this;
        }
    }
    parts_.append({name, content});
    return *this;
}

// Names are matched against every entry at the end of entries(), so a name given here drops
// generated parts and parts added by part() alike.
XlsxTestPackage& XlsxTestPackage::removePart(const QString& name) {
    removed_.append(name);
    return *this;
}

// When on, entries() begins with directory entries for the package's folders.
XlsxTestPackage& XlsxTestPackage::withFolders(bool on) {
    folders_ = on;
    return *this;
}

// Sheet index 0 gives xl/worksheets/sheet1.xml; the workbook's relationship targets use the same
// numbering.
QString XlsxTestPackage::partName(int sheetIndex) const {
    return QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheetIndex + 1);
}

// A Shared cell takes its index from shared and adds its text there on first use, so cells must be
// rendered in package order for indices to match the shared-strings part.
QString XlsxTestPackage::cellXml(const XlsxTestCell& cell, int row, int column,
                                 SharedStrings& shared) const {
    using Kind = XlsxTestCell::Kind;
    if (cell.kind_ == Kind::Raw) {
        return cell.text_;
    }
    QString attributes;
    const QString reference = cell.ref_.value_or(QString());
    // An unset ref_ gives the computed reference, a set but empty one gives no r attribute, and a
    // non-empty one is written as given.
    if (cell.ref_) {
        if (!reference.isEmpty()) {
            attributes += QStringLiteral(" r=\"%1\"").arg(xlsxEscape(reference));
        }
    } else {
        attributes += QStringLiteral(" r=\"%1\"").arg(xlsxCellRef(column, row));
    }
    if (cell.style_) {
        attributes += QStringLiteral(" s=\"%1\"").arg(*cell.style_);
    }
    auto element = [&](const QString& type, const QString& body) {
        QString xml = QStringLiteral("<c") + attributes;
        if (!type.isEmpty()) {
            xml += QStringLiteral(" t=\"%1\"").arg(type);
        }
        return xml + QLatin1Char('>') + body + QStringLiteral("</c>");
    };
    // Every kind with a plain value writes its escaped text inside <v>; only the t attribute
    // differs, and numbers get none.
    const QString v = QStringLiteral("<v>") + xlsxEscape(cell.text_) + QStringLiteral("</v>");
    switch (cell.kind_) {
        case Kind::Shared:
            return element(QStringLiteral("s"), QStringLiteral("<v>%1</v>").arg(shared.indexOf(cell.text_)));
        case Kind::Inline:
            return element(QStringLiteral("inlineStr"),
                           QStringLiteral("<is><t xml:space=\"preserve\">") + xlsxEscape(cell.text_) +
                               QStringLiteral("</t></is>"));
        case Kind::Str: return element(QStringLiteral("str"), v);
        case Kind::Number: return element({}, v);
        case Kind::Boolean: return element(QStringLiteral("b"), v);
        case Kind::Error: return element(QStringLiteral("e"), v);
        case Kind::Date: return element(QStringLiteral("d"), v);
        case Kind::Formula: {
            QString body = QStringLiteral("<f>") + xlsxEscape(cell.text_) + QStringLiteral("</f>");
            if (cell.cached_) {
                body += QStringLiteral("<v>") + xlsxEscape(*cell.cached_) + QStringLiteral("</v>");
            }
            return element(cell.type_, body);
        }
        // None and Raw give an empty string here: generatedWorksheet skips None cells, and Raw
        // returned above.
        case Kind::None:
        case Kind::Raw: break;
    }
    return {};
}

// A sheet given as whole XML is returned as it stands and adds nothing to shared.
QString XlsxTestPackage::generatedWorksheet(int sheetIndex, SharedStrings& shared) const {
    const XlsxTestSheet& sheet = sheets_[sheetIndex];
    if (sheet.xml) {
        return *sheet.xml;
    }
    QString xml = kXmlHead + QStringLiteral("<worksheet xmlns=\"%1\" xmlns:r=\"%2\">").arg(kMainNs, kRelNs);
    if (!sheet.dimension.isEmpty()) {
        xml += QStringLiteral("<dimension ref=\"%1\"/>").arg(sheet.dimension);
    }
    xml += QStringLiteral("<sheetData>");
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const XlsxTestRow& row = sheet.rows[r];
        QString cells;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (row[c].kind() == XlsxTestCell::Kind::None) {
                continue;
            }
            XlsxTestCell cell = row[c];
            // With cellRefs off, a cell without a ref of its own gets an empty one, which cellXml
            // renders with no r attribute.
            if (!sheet.cellRefs && !cell.ref_) {
                cell.ref_ = QString();
            }
            cells += cellXml(cell, int(r), int(c), shared);
        }
        // With rowRefs on, an empty row is dropped and the r attribute keeps later rows in place
        // (the third row is r="3"); with it off, empty rows are written as <row></row> so later
        // rows keep their place in sequence.
        if (cells.isEmpty() && sheet.rowRefs) {
            continue;
        }
        xml += sheet.rowRefs ? QStringLiteral("<row r=\"%1\">").arg(r + 1) : QStringLiteral("<row>");
        xml += cells + QStringLiteral("</row>");
    }
    return xml + QStringLiteral("</sheetData></worksheet>");
}

// Renders the sheets before this one only to fill shared, so this sheet's shared indices match
// those in the built package.
QString XlsxTestPackage::worksheetXml(int sheetIndex) const {
    SharedStrings shared;
    for (int i = 0; i < sheetIndex; ++i) {
        generatedWorksheet(i, shared);
    }
    return generatedWorksheet(sheetIndex, shared);
}

// Renders all sheets in order, giving the texts as the generated shared-strings part would list
// them.
QStringList XlsxTestPackage::sharedStrings() const {
    SharedStrings shared;
    for (int i = 0; i < sheets_.size(); ++i) {
        generatedWorksheet(i, shared);
    }
    return shared.list;
}

namespace {

// count and uniqueCount both take the list size, since each text appears once.
QString sharedStringsPart(const QStringList& shared) {
    QString xml = kXmlHead + QStringLiteral("<sst xmlns=\"%1\" count=\"%2\" uniqueCount=\"%2\">")
                                 .arg(kMainNs)
                                 .arg(shared.size());
    for (const QString& text : shared) {
        xml += QStringLiteral("<si><t xml:space=\"preserve\">") + xlsxEscape(text) +
               QStringLiteral("</t></si>");
    }
    return xml + QStringLiteral("</sst>");
}

}  // namespace

// The override when set, otherwise the part generated from the cells.
QString XlsxTestPackage::sharedStringsText() const {
    return sharedStringsXml_ ? *sharedStringsXml_ : sharedStringsPart(sharedStrings());
}

// Renders the worksheets once, in order, so shared holds every shared string before the
// shared-strings part is written.
QVector<vxlsx::ZipNewEntry> XlsxTestPackage::entries() const {
    SharedStrings shared;
    QVector<QString> worksheets;
    for (int i = 0; i < sheets_.size(); ++i) {
        worksheets.append(generatedWorksheet(i, shared));
    }
    // The shared-strings part is included when overridden or when any rendered cell used a shared
    // string.
    const bool withShared = sharedStringsXml_ || !shared.list.isEmpty();

    QString types = kXmlHead +
                    QStringLiteral(
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" "
                        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/xl/workbook.xml\" "
                        "ContentType=\"application/"
                        "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>");
    QString workbook = kXmlHead + QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>").arg(kMainNs, kRelNs);
    QString workbookRels = kXmlHead + QStringLiteral("<Relationships xmlns=\"%1\">").arg(kPackageRelNs);
    // Sheet i gets sheetId i+1 and relationship rId(i+1) in both the workbook and its
    // relationships, and its target matches partName(i).
    for (int i = 0; i < sheets_.size(); ++i) {
        types += QStringLiteral(
                     "<Override PartName=\"/%1\" ContentType=\"application/"
                     "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                     .arg(partName(i));
        workbook += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                        .arg(xlsxEscape(sheets_[i].name))
                        .arg(i + 1);
        workbookRels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" "
                                       "Target=\"worksheets/sheet%1.xml\"/>")
                            .arg(i + 1)
                            .arg(kRelNs);
    }
    // Relationship ids after the sheets: shared strings take N+1 and styles N+2 even without
    // shared strings, so two sheets give rId3 and rId4.
    const int extraId = int(sheets_.size()) + 1;
    if (withShared) {
        types += QStringLiteral(
            "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>");
        workbookRels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/sharedStrings\" "
                                       "Target=\"sharedStrings.xml\"/>")
                            .arg(extraId)
                            .arg(kRelNs);
    }
    if (stylesXml_) {
        types += QStringLiteral(
            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
        workbookRels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/styles\" "
                                       "Target=\"styles.xml\"/>")
                            .arg(extraId + 1)
                            .arg(kRelNs);
    }
    types += QStringLiteral("</Types>");
    workbook += QStringLiteral("</sheets></workbook>");
    workbookRels += QStringLiteral("</Relationships>");
    const QString rootRels =
        kXmlHead + QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" "
                                  "Type=\"%2/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                  "</Relationships>")
                       .arg(kPackageRelNs, kRelNs);

    QVector<vxlsx::ZipNewEntry> entries;
    // Folder entries carry no content and have the flag set; they come before all other entries.
    if (folders_) {
        for (const char* folder : {"_rels/", "xl/", "xl/_rels/", "xl/worksheets/"}) {
            entries.append({QString::fromLatin1(folder), {}, true});
        }
    }
    entries.append({QStringLiteral("[Content_Types].xml"), types.toUtf8(), false});
    entries.append({QStringLiteral("_rels/.rels"), rootRels.toUtf8(), false});
    entries.append({QStringLiteral("xl/workbook.xml"), workbook.toUtf8(), false});
    entries.append({QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels.toUtf8(), false});
    for (int i = 0; i < sheets_.size(); ++i) {
        entries.append({partName(i), worksheets[i].toUtf8(), false});
    }
    if (withShared) {
        entries.append({QStringLiteral("xl/sharedStrings.xml"),
                           (sharedStringsXml_ ? *sharedStringsXml_ : sharedStringsPart(shared.list)).toUtf8(), false});
    }
    if (stylesXml_) {
        entries.append({QStringLiteral("xl/styles.xml"), stylesXml_->toUtf8(), false});
    }
    // Each added part overwrites the content of every entry with its name, or is appended at the
    // end when none has it.
    for (const auto& [name, content] : parts_) {
        bool replaced = false;
        for (vxlsx::ZipNewEntry& entry : entries) {
            if (entry.name == name) {
                entry.content = content;
                replaced = true;
            }
        }
        if (!replaced) {
            entries.append({name, content, false});
        }
    }
    // Removal runs last, after generated and added parts are in place.
    entries.removeIf([this](const vxlsx::ZipNewEntry& entry) { return removed_.contains(entry.name); });
    return entries;
}

QByteArray XlsxTestPackage::bytes() const { return vxlsx::writeZipPackage(entries()); }

// Overwrites the uncompressed-size field in both the central record and the local header, leaving
// the stored data as it is.
QByteArray patchZipRecordedSize(const QByteArray& package, const QString& entryName, quint32 size) {
    QByteArray out = package;
    const EntryRecord record = findEntry(out, entryName);
    put32(out, record.central + 24, size);
    put32(out, record.local + 22, size);
    return out;
}

// Writes the CRC-32 field in both the central record and the local header.
QByteArray patchZipCrc(const QByteArray& package, const QString& entryName, quint32 crc) {
    QByteArray out = package;
    const EntryRecord record = findEntry(out, entryName);
    put32(out, record.central + 16, crc);
    put32(out, record.local + 14, crc);
    return out;
}

// Flips bits in one stored byte halfway into the entry's data (10 stored bytes put it at data +
// 5); an entry with no stored bytes aborts.
QByteArray damageZipEntryData(const QByteArray& package, const QString& entryName) {
    QByteArray out = package;
    const EntryRecord record = findEntry(out, entryName);
    if (record.compressedSize == 0) {
        qFatal("patch: entry %s has no data", qPrintable(entryName));
    }
    const qsizetype at = record.data + qsizetype(record.compressedSize / 2);
    out[at] = char(out[at] ^ 0x5a);
    return out;
}

// The entry's bytes as stored in the package, compressed or not: compressedSize bytes from its
// data offset.
QByteArray zipEntryStoredData(const QByteArray& package, const QString& entryName) {
    const EntryRecord record = findEntry(package, entryName);
    return package.mid(record.data, qsizetype(record.compressedSize));
}

// Reads the entry through ZipPackage and passes its content back to rewriteZipPackage for the same
// index; a name not in the package aborts.
QByteArray storeZipEntry(const QByteArray& package, const QString& entryName) {
    vxlsx::ZipPackage zip(package);
    const int index = zip.indexOf(entryName);
    if (index < 0) {
        qFatal("patch: no entry %s", qPrintable(entryName));
    }
    return vxlsx::rewriteZipPackage(package, {{index, zip.read(index)}});
}

}  // namespace testsupport
