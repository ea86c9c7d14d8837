#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

#include "platform/async/failure.h"
#include "platform/xlsx/zip_package.h"

namespace vxlsx {

// Content the reader cannot make sense of: a missing or malformed part, a bad reference, a value
// that does not fit its cell's type. The text says what and where, in English.
class XlsxFormatError : public vasync::Failure {
  public:
    using Failure::Failure;
};

// One cell with a value. Formula cells carry their cached value; a cell without one is absent.
struct XlsxCell {
    enum class Kind { Text, Boolean, Error, Date, Number };
    Kind kind = Kind::Text;
    QString text;       // Text, Error ("#N/A"), Date (the ISO text as stored)
    double number = 0;  // Number
    bool boolean = false;

    bool operator==(const XlsxCell&) const = default;
};

namespace detail {
struct XlsxStoredCell {
    int row;
    int column;
    XlsxCell cell;
};
}  // namespace detail

}  // namespace vxlsx

// Relocatable, so that a sheet's growing cell list is moved by realloc rather than copied.
Q_DECLARE_TYPEINFO(vxlsx::XlsxCell, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(vxlsx::detail::XlsxStoredCell, Q_RELOCATABLE_TYPE);

namespace vxlsx {

// A worksheet as a compact positional table: only cells with values are stored; the row and
// column counts come from them (a sheet whose last value is in C7 has 7 rows and 3 columns).
class XlsxSheet {
  public:
    QString name;

    int rowCount() const { return rowCount_; }
    int columnCount() const { return columnCount_; }
    // The cells of one row, index = column, up to the row's last cell with a value; an empty
    // vector for a row without values or outside the sheet.
    QVector<std::optional<XlsxCell>> row(int index) const;

    // Builder side, used by the reader: cells may arrive in any order (a cell set twice keeps the
    // later value); negative positions are ignored. After cells came out of row order, row() scans
    // every cell until finishRows() has ordered them again (the reader calls it for each sheet).
    void setCell(int row, int column, XlsxCell cell);
    void finishRows();
    // Room for about this many cells, so that a large sheet is not copied as it grows.
    void reserveCells(qsizetype count);

  private:
    using StoredCell = detail::XlsxStoredCell;
    struct RowOrder;
    // Only cells with values, by row: a lone cell far down a sheet costs one cell, not a million rows.
    QVector<StoredCell> cells_;
    bool unordered_ = false;
    int rowCount_ = 0;
    int columnCount_ = 0;
};

struct XlsxWorkbook {
    QVector<XlsxSheet> sheets;  // workbook order
};

// Reads every sheet of the package: the workbook part and its sheets through the relationship
// parts, the shared strings, then each worksheet streamed. A sheet that is not a worksheet (a
// chart sheet) comes out empty under its name. Throws XlsxFormatError on malformed content,
// XmlEncodingError (utf8_text.h) on a part that is not valid UTF-8, ZipError / ZipLimitError from
// the package.
XlsxWorkbook readXlsxWorkbook(ZipPackage& package);
XlsxWorkbook readXlsxWorkbook(const QByteArray& bytes, ZipReadLimits limits = {});

}  // namespace vxlsx
