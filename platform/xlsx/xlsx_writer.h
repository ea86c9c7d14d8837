#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/async/failure.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vxlsx {

// The writer refused a call (a bad sheet name, a row out of order, a full disk in its temporary
// folder…): the workbook it was building is lost, never produced with a cell missing.
class XlsxWriteError : public vasync::Failure {
  public:
    using Failure::Failure;
};

// A text longer than a cell holds (32,767 UTF-16 units): refused before the writer sees it.
class XlsxTextTooLongError : public XlsxWriteError {
  public:
    XlsxTextTooLongError(int row, int column, qsizetype length);
    int row() const { return _row; }
    int column() const { return _column; }

  private:
    int _row;
    int _column;
};

enum class XlsxBorder { none, thin, medium };
enum class XlsxHorizontalAlign { general, left, center, right };
enum class XlsxVerticalAlign { bottom, center, top };

// A cell style as plain values; colours are 0xRRGGBB. Equal styles share one format per workbook.
struct XlsxCellStyle {
    bool bold = false;
    bool italic = false;
    double fontSize = 0;  // 0: the writer's default
    std::optional<std::uint32_t> fontColor;
    std::optional<std::uint32_t> fill;  // solid
    XlsxBorder border = XlsxBorder::none;
    std::optional<std::uint32_t> borderColor;
    XlsxHorizontalAlign horizontal = XlsxHorizontalAlign::general;
    XlsxVerticalAlign vertical = XlsxVerticalAlign::bottom;
    bool wrap = false;

    bool operator==(const XlsxCellStyle&) const = default;
};

// A cell value: a text, or a whole number.
class XlsxValue {
  public:
    XlsxValue(QString text) : _text(std::move(text)) {}
    XlsxValue(const char* text) : _text(QString::fromUtf8(text)) {}
    XlsxValue(qint64 number) : _number(number) {}
    XlsxValue(int number) : _number(number) {}

    bool isNumber() const { return _number.has_value(); }
    qint64 number() const { return _number.value_or(0); }
    const QString& text() const { return _text; }

    bool operator==(const XlsxValue&) const = default;

  private:
    QString _text;
    std::optional<qint64> _number;
};

// One workbook written row by row: rows of a sheet must come in ascending order, cells of a row
// in any order. libxlsxwriter writes only to a file, so the workbook is built in a temporary
// folder of its own, read back whole by bytes(), and every file goes with the writer. A new
// workbook has no sheet. Every failure throws; after one the writer only cleans up.
class XlsxWriter {
  public:
    XlsxWriter();
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    using Sheet = int;

    // Adds a sheet at the end; an index for the calls below.
    Sheet addSheet(const QString& name);
    // The sheet of that name, if the workbook has one.
    std::optional<Sheet> findSheet(const QString& name) const;
    QStringList sheetNames() const { return _sheetNames; }

    void setRightToLeft(Sheet sheet);

    // A text is always a text cell (a note "=1+1" stays text); an empty text is a blank cell
    // carrying the style. Without a style an empty text writes nothing.
    void write(Sheet sheet, int row, int column, const XlsxValue& value,
               const std::optional<XlsxCellStyle>& style = std::nullopt);
    void writeText(Sheet sheet, int row, int column, const QString& text,
                   const std::optional<XlsxCellStyle>& style = std::nullopt);
    void writeNumber(Sheet sheet, int row, int column, double number,
                     const std::optional<XlsxCellStyle>& style = std::nullopt);
    // One cell over columns first..last of the row, every cell of the range in the style.
    void mergeRow(Sheet sheet, int row, int firstColumn, int lastColumn, const QString& text,
                  const XlsxCellStyle& style);

    // Closes the workbook and returns the file's bytes; once only.
    QByteArray bytes();

    static constexpr qsizetype kMaxTextLength = 32767;

  private:
    lxw_worksheet* sheetAt(Sheet sheet) const;
    lxw_format* format(const std::optional<XlsxCellStyle>& style);
    lxw_workbook* open();
    void check(int error, const char* call);
    void checkLength(int row, int column, const QString& text) const;

    struct Files;
    std::unique_ptr<Files> _files;
    lxw_workbook* _workbook = nullptr;
    QVector<lxw_worksheet*> _sheets;
    QStringList _sheetNames;
    QVector<QPair<XlsxCellStyle, lxw_format*>> _formats;
};

}  // namespace vxlsx
