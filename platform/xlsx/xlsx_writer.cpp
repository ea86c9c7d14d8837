/*
 * Builds an .xlsx workbook through libxlsxwriter in constant-memory mode inside a private
 * temporary folder, then reads the finished file back as bytes. The constructor creates the folder
 * and the workbook. addSheet hands out indexes into _sheets, and sheetAt checks them before every
 * cell call. format() turns each distinct XlsxCellStyle into one lxw_format, kept in _formats and
 * reused. Every library status goes through check(), which throws XlsxWriteError. bytes() must be
 * the last call: it clears _workbook and _sheets, so any later call throws through open() or
 * sheetAt().
 */
#include "platform/xlsx/xlsx_writer.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/xlsx/utf8_text.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vxlsx {

namespace {

// The folder libxlsxwriter builds the workbook in, as it opens it. On Windows its calls read a
// path partly as UTF-8 and partly in the system's code page, which agree only on ASCII: the
// folder's short form is ASCII wherever the system keeps short names (a user name in Arabic
// would otherwise break every export).
QByteArray writerFolder(const QString& folder) {
#ifdef Q_OS_WIN
    // A first call with no buffer returns the size needed, counting the terminating null. A result
    // of 0 means no short form can be had, for example on a volume without short names, and the
    // long path is used below.
    const std::wstring wide = QDir::toNativeSeparators(folder).toStdWString();
    const DWORD size = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size > 0) {
        std::wstring shortPath(size, L'\0');
        const DWORD length = GetShortPathNameW(wide.c_str(), shortPath.data(), size);
        // On success the second call returns the length without the null, so it must be below
        // size. A result at or above size means the buffer was too small, and the long form is
        // used instead.
        if (length > 0 && length < size) {
            shortPath.resize(length);
            return QString::fromStdWString(shortPath).toUtf8();
        }
    }
    // Fallback: the long path as UTF-8, which reaches the library unchanged.
    return QDir::toNativeSeparators(folder).toUtf8();
#else
    // Outside Windows the folder is encoded the way Qt encodes file names for the file system.
    return QFile::encodeName(QDir::toNativeSeparators(folder));
#endif
}

// check() calls this only for a status other than LXW_NO_ERROR. The message is "libxlsxwriter
// <call>: <library text>", for example "libxlsxwriter workbook_close: …".
QString writerMessage(const char* call, int error) {
    return QStringLiteral("libxlsxwriter %1: %2")
        .arg(QLatin1String(call), QString::fromUtf8(lxw_strerror(static_cast<lxw_error>(error))));
}

// none falls out of the switch to LXW_BORDER_NONE. applyStyle never passes it, because it sets a
// border only for thin or medium.
uint8_t borderOf(XlsxBorder border) {
    switch (border) {
        case XlsxBorder::thin:
            return LXW_BORDER_THIN;
        case XlsxBorder::medium:
            return LXW_BORDER_MEDIUM;
        case XlsxBorder::none:
            break;
    }
    return LXW_BORDER_NONE;
}

// general maps to LXW_ALIGN_NONE. applyStyle never asks for it, because it skips format_set_align
// for the default.
uint8_t horizontalOf(XlsxHorizontalAlign align) {
    switch (align) {
        case XlsxHorizontalAlign::left:
            return LXW_ALIGN_LEFT;
        case XlsxHorizontalAlign::center:
            return LXW_ALIGN_CENTER;
        case XlsxHorizontalAlign::right:
            return LXW_ALIGN_RIGHT;
        case XlsxHorizontalAlign::general:
            break;
    }
    return LXW_ALIGN_NONE;
}

// bottom, the default, maps to LXW_ALIGN_NONE and is likewise skipped by applyStyle. Horizontal
// and vertical constants both go to format_set_align, one call per axis.
uint8_t verticalOf(XlsxVerticalAlign align) {
    switch (align) {
        case XlsxVerticalAlign::center:
            return LXW_ALIGN_VERTICAL_CENTER;
        case XlsxVerticalAlign::top:
            return LXW_ALIGN_VERTICAL_TOP;
        case XlsxVerticalAlign::bottom:
            break;
    }
    return LXW_ALIGN_NONE;
}

// Sets only what differs from a default XlsxCellStyle, so a style left at its defaults gives a
// format with nothing set. A borderColor without a border is ignored.
void applyStyle(lxw_format* format, const XlsxCellStyle& style) {
    if (style.bold) {
        format_set_bold(format);
    }
    if (style.italic) {
        format_set_italic(format);
    }
    if (style.fontSize > 0) {
        format_set_font_size(format, style.fontSize);
    }
    if (style.fontColor) {
        // The 0xRRGGBB value is passed unchanged, for example 0xFF0000 for red.
        format_set_font_color(format, static_cast<lxw_color_t>(*style.fontColor));
    }
    if (style.fill) {
        // The fill is drawn as a solid pattern in the fill colour.
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, static_cast<lxw_color_t>(*style.fill));
    }
    if (style.border != XlsxBorder::none) {
        format_set_border(format, borderOf(style.border));
        if (style.borderColor) {
            format_set_border_color(format, static_cast<lxw_color_t>(*style.borderColor));
        }
    }
    if (style.horizontal != XlsxHorizontalAlign::general) {
        format_set_align(format, horizontalOf(style.horizontal));
    }
    if (style.vertical != XlsxVerticalAlign::bottom) {
        format_set_align(format, verticalOf(style.vertical));
    }
    if (style.wrap) {
        format_set_text_wrap(format);
    }
}

}  // namespace

// The message counts rows and columns from 1, while row() and column() keep the 0-based values.
// For example, row 0, column 2 and length 40000 give "text of 40000 UTF-16 units in row 1, column
// 3 exceeds 32767".
XlsxTextTooLongError::XlsxTextTooLongError(int row, int column, qsizetype length)
    : XlsxWriteError(QStringLiteral("text of %1 UTF-16 units in row %2, column %3 exceeds %4")
                         .arg(length)
                         .arg(row + 1)
                         .arg(column + 1)
                         .arg(XlsxWriter::kMaxTextLength)),
      _row(row),
      _column(column) {}

// Holds the temporary folder, which QTemporaryDir removes with its contents when the writer goes.
// tmpdir and path are the byte forms handed to the library. options.tmpdir points into tmpdir, so
// these bytes must outlive the workbook.
struct XlsxWriter::Files {
    QTemporaryDir dir;
    QByteArray tmpdir;
    QByteArray path;
};

XlsxWriter::XlsxWriter() : _files(std::make_unique<Files>()) {
    // Fails before the library is touched when no temporary folder could be made.
    if (!_files->dir.isValid()) {
        throw XlsxWriteError(QStringLiteral("no temporary folder for the workbook: ") +
                             _files->dir.errorString());
    }
    _files->tmpdir = writerFolder(_files->dir.path());
    // The same file that bytes() later opens as dir.filePath("workbook.xlsx"). On Windows the
    // short and long folder forms name the same place.
    _files->path = _files->tmpdir + QDir::separator().toLatin1() + "workbook.xlsx";
    lxw_workbook_options options{};
    // Constant memory is why rows of a sheet must arrive in ascending order.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = _files->tmpdir.data();
    _workbook = workbook_new_opt(_files->path.constData(), &options);
    if (!_workbook) {
        throw XlsxWriteError(QStringLiteral("libxlsxwriter could not create a workbook"));
    }
}

// An unfinished workbook is dropped without writing it; the temporary folder goes either way.
XlsxWriter::~XlsxWriter() {
    // Null after bytes(), so a closed workbook is never freed here.
    if (_workbook) {
        lxw_workbook_free(_workbook);
    }
}

// Every call that adds to the workbook goes through here, so use after bytes() throws instead of
// touching a closed handle.
lxw_workbook* XlsxWriter::open() {
    if (!_workbook) {
        throw XlsxWriteError(QStringLiteral("the workbook is already closed"));
    }
    return _workbook;
}

void XlsxWriter::check(int error, const char* call) {
    if (error != LXW_NO_ERROR) {
        throw XlsxWriteError(writerMessage(call, error));
    }
}

// The name is validated first so that a refused name gets the library's own reason. A null sheet
// below is the fallback. The returned index is the position shared by _sheets and _sheetNames,
// which grow together: the third sheet added is 2.
XlsxWriter::Sheet XlsxWriter::addSheet(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    const lxw_error valid = workbook_validate_sheet_name(open(), utf8.constData());
    check(valid, "workbook_validate_sheet_name");
    lxw_worksheet* sheet = workbook_add_worksheet(open(), utf8.constData());
    if (!sheet) {
        throw XlsxWriteError(QStringLiteral("libxlsxwriter refused the sheet name: ") + name);
    }
    _sheets.append(sheet);
    _sheetNames.append(name);
    return static_cast<Sheet>(_sheets.size() - 1);
}

// Exact, case-sensitive comparison; the first sheet of that name wins.
std::optional<XlsxWriter::Sheet> XlsxWriter::findSheet(const QString& name) const {
    const qsizetype index = _sheetNames.indexOf(name);
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<Sheet>(index);
}

lxw_worksheet* XlsxWriter::sheetAt(Sheet sheet) const {
    // Also throws once bytes() has run, even for an index that was valid before.
    if (!_workbook || sheet < 0 || sheet >= _sheets.size()) {
        throw XlsxWriteError(QStringLiteral("no sheet %1 in the workbook").arg(sheet));
    }
    return _sheets.at(sheet);
}

void XlsxWriter::setRightToLeft(Sheet sheet) {
    worksheet_right_to_left(sheetAt(sheet));
}

// A linear search for an equal style makes each distinct style exactly one workbook format. No
// style means a null format, which the library writes with its default format.
lxw_format* XlsxWriter::format(const std::optional<XlsxCellStyle>& style) {
    if (!style) {
        return nullptr;
    }
    for (const auto& [known, format] : _formats) {
        if (known == *style) {
            return format;
        }
    }
    lxw_format* format = workbook_add_format(open());
    if (!format) {
        throw XlsxWriteError(QStringLiteral("libxlsxwriter could not add a format"));
    }
    // The style is applied before caching, so a cached format is always complete.
    applyStyle(format, *style);
    _formats.append({*style, format});
    return format;
}

void XlsxWriter::checkLength(int row, int column, const QString& text) const {
    // Measures UTF-16 units of the text as given, before escaping: 32767 passes, 32768 throws.
    if (text.size() > kMaxTextLength) {
        throw XlsxTextTooLongError(row, column, text.size());
    }
}

void XlsxWriter::write(Sheet sheet, int row, int column, const XlsxValue& value,
                       const std::optional<XlsxCellStyle>& style) {
    // Whole numbers become doubles. Beyond 2^53 they round, so 9007199254740993 is written as
    // 9007199254740992.
    if (value.isNumber()) {
        writeNumber(sheet, row, column, static_cast<double>(value.number()), style);
    } else {
        writeText(sheet, row, column, value.text(), style);
    }
}

void XlsxWriter::writeText(Sheet sheet, int row, int column, const QString& text,
                           const std::optional<XlsxCellStyle>& style) {
    lxw_worksheet* worksheet = sheetAt(sheet);
    lxw_format* cellFormat = format(style);
    // The empty check comes before the length check. A blank cell is written only to carry a
    // format; otherwise the cell stays absent.
    if (text.isEmpty()) {
        if (cellFormat) {
            check(worksheet_write_blank(worksheet, static_cast<lxw_row_t>(row),
                                        static_cast<lxw_col_t>(column), cellFormat),
                  "worksheet_write_blank");
        }
        return;
    }
    checkLength(row, column, text);
    // The text is escaped after the length check, so the limit applies to the text the caller
    // passed.
    const QByteArray utf8 = escapeCellText(text).toUtf8();
    check(worksheet_write_string(worksheet, static_cast<lxw_row_t>(row),
                                 static_cast<lxw_col_t>(column), utf8.constData(), cellFormat),
          "worksheet_write_string");
}

void XlsxWriter::writeNumber(Sheet sheet, int row, int column, double number,
                             const std::optional<XlsxCellStyle>& style) {
    lxw_worksheet* worksheet = sheetAt(sheet);
    check(worksheet_write_number(worksheet, static_cast<lxw_row_t>(row),
                                 static_cast<lxw_col_t>(column), number, format(style)),
          "worksheet_write_number");
}

void XlsxWriter::mergeRow(Sheet sheet, int row, int firstColumn, int lastColumn,
                          const QString& text, const XlsxCellStyle& style) {
    lxw_worksheet* worksheet = sheetAt(sheet);
    // A too-long text is reported at firstColumn. The style is required here, so every cell of the
    // merged range gets a format.
    checkLength(row, firstColumn, text);
    const QByteArray utf8 = escapeCellText(text).toUtf8();
    check(
        worksheet_merge_range(worksheet, static_cast<lxw_row_t>(row),
                              static_cast<lxw_col_t>(firstColumn), static_cast<lxw_row_t>(row),
                              static_cast<lxw_col_t>(lastColumn), utf8.constData(), format(style)),
        "worksheet_merge_range");
}

QByteArray XlsxWriter::bytes() {
    // The handle is dropped before closing, so even a failed close leaves the writer closed. Later
    // calls throw, and the destructor does not free it.
    lxw_workbook* workbook = open();
    _workbook = nullptr;
    _sheets.clear();
    check(workbook_close(workbook), "workbook_close");
    QFile file(_files->dir.filePath(QStringLiteral("workbook.xlsx")));
    if (!file.open(QIODevice::ReadOnly)) {
        throw XlsxWriteError(QStringLiteral("the written workbook cannot be read back: ") +
                             file.errorString());
    }
    QByteArray bytes = file.readAll();
    // An empty file is treated as a failure rather than returned as a workbook.
    if (bytes.isEmpty()) {
        throw XlsxWriteError(QStringLiteral("the writer produced an empty workbook"));
    }
    return bytes;
}

}  // namespace vxlsx
