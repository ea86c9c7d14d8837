#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "platform/xlsx/zip_package.h"

// Builds small, valid .xlsx packages in memory for tests, through the ZIP layer:
//
//   const QByteArray bytes = testsupport::XlsxTestPackage()
//       .sheet("الأسر", {{"اسم رب الأسرة", "رقم الهوية"}, {"أحمد", 123456789}})
//       .bytes();
//
// Texts become shared strings unless given another kind; an empty XlsxTestCell() is a gap.
// Parts: [Content_Types].xml, _rels/.rels, xl/workbook.xml, xl/_rels/workbook.xml.rels,
// xl/worksheets/sheetN.xml, xl/sharedStrings.xml (when a sheet has a shared text or the entry's text
// is given), xl/styles.xml (when given).
namespace testsupport {

class XlsxTestCell {
  public:
    enum class Kind { None, Shared, Inline, Str, Number, Boolean, Error, Date, Formula, Raw };

    XlsxTestCell() = default;  // no cell at this position
    XlsxTestCell(const char* text);  // NOLINT: shared string
    XlsxTestCell(const QString& text);  // NOLINT: shared string
    XlsxTestCell(int number);     // NOLINT
    XlsxTestCell(double number);  // NOLINT

    static XlsxTestCell sharedString(const QString& text);
    static XlsxTestCell inlineString(const QString& text);  // t="inlineStr", <is><t>
    static XlsxTestCell str(const QString& text);           // t="str", <v>
    static XlsxTestCell number(const QString& valueText);   // <v> as written ("1e3", "12.50")
    static XlsxTestCell boolean(bool value);
    static XlsxTestCell error(const QString& text);  // t="e", "#N/A"
    static XlsxTestCell date(const QString& iso);    // t="d"
    // <f>formula</f> and, when given, the cached <v>; `type` is the t attribute ("str", "b", ...).
    static XlsxTestCell formula(const QString& formula, std::optional<QString> cached,
                                const QString& type = {});
    // The whole <c .../> element as written, at its position in the row.
    static XlsxTestCell raw(const QString& xml);

    // A style index attribute s="N" on the cell.
    XlsxTestCell& style(int index);
    // An explicit r attribute instead of the position's reference ("" leaves r out).
    XlsxTestCell& ref(const QString& reference);

    Kind kind() const { return kind_; }
    const QString& text() const { return text_; }

  private:
    friend class XlsxTestPackage;
    Kind kind_ = Kind::None;
    QString text_;     // the text, the value text, the formula or the raw XML
    std::optional<QString> cached_;
    QString type_;
    std::optional<int> style_;
    std::optional<QString> ref_;
};

using XlsxTestRow = QVector<XlsxTestCell>;

struct XlsxTestSheet {
    QString name;
    QVector<XlsxTestRow> rows;
    bool rowRefs = true;           // r on each <row>
    bool cellRefs = true;          // r on each <c> (an explicit ref() still wins)
    QString dimension;             // <dimension ref="..."/> when not empty
    std::optional<QString> xml;    // the whole worksheet part instead of the generated one
};

class XlsxTestPackage {
  public:
    XlsxTestPackage& sheet(const QString& name, const QVector<XlsxTestRow>& rows);
    XlsxTestPackage& sheet(const XlsxTestSheet& sheet);
    // The text of xl/sharedStrings.xml instead of the generated one (the entry is then always
    // written, and cells of kind Shared still take the generated indexes).
    XlsxTestPackage& sharedStringsXml(const QString& xml);
    XlsxTestPackage& stylesXml(const QString& xml);
    // Sets an entry's content (replacing a generated part of that name, or added at the end).
    XlsxTestPackage& part(const QString& name, const QByteArray& content);
    XlsxTestPackage& removePart(const QString& name);
    // Folder entries ("xl/", "xl/worksheets/", ...) before the parts, as some writers store them.
    XlsxTestPackage& withFolders(bool on = true);

    // The generated part texts, for tests of one part.
    QString worksheetXml(int sheetIndex) const;
    QString sharedStringsText() const;
    QStringList sharedStrings() const;
    QString partName(int sheetIndex) const;  // "xl/worksheets/sheet1.xml"

    QVector<vxlsx::ZipNewEntry> entries() const;
    QByteArray bytes() const;

  private:
    struct SharedStrings;
    QString cellXml(const XlsxTestCell& cell, int row, int column, SharedStrings& shared) const;
    QString generatedWorksheet(int sheetIndex, SharedStrings& shared) const;

    QVector<XlsxTestSheet> sheets_;
    std::optional<QString> sharedStringsXml_;
    std::optional<QString> stylesXml_;
    QVector<QPair<QString, QByteArray>> parts_;
    QStringList removed_;
    bool folders_ = false;
};

// "A1" style reference of 0-based column and row.
QString xlsxCellRef(int column, int row);
// Escapes & < > " for XML text and attributes.
QString xlsxEscape(const QString& text);

// Byte patches of a package made by the ZIP layer, for damaged and lying packages. Each edits the
// central directory record of the named entry and its local header alike, so the package still
// opens with consistency checks; they fail the test's process (abort) when the entry is missing.
QByteArray patchZipRecordedSize(const QByteArray& package, const QString& entryName, quint32 size);
QByteArray patchZipCrc(const QByteArray& package, const QString& entryName, quint32 crc);
// Flips one byte in the middle of the entry's stored data (a deflated entry then usually fails to
// inflate, a stored one fails its CRC).
QByteArray damageZipEntryData(const QByteArray& package, const QString& entryName);
// The entry's data as stored in the package (compressed or not).
QByteArray zipEntryStoredData(const QByteArray& package, const QString& entryName);
// The package with one entry stored uncompressed (the rest as they were).
QByteArray storeZipEntry(const QByteArray& package, const QString& entryName);

}  // namespace testsupport
