/*
 * Builds and saves two right-to-left Arabic workbooks for the family import: an empty template
 * with title, hint and header rows, and a sheet of rejected rows with their reasons. Each build
 * runs at once inside builtOrFailed, which turns a thrown error into a failed future. That future
 * goes to saveBuiltExcelWorkbook with a picker lambda. The picker asks the file dialogs for a path
 * whose suggested name ends in the clock's milliseconds. Writer errors become RuleError with a
 * user message. No context object is passed, so the save never ends early because a screen was
 * closed.
 */
#include <QPromise>

#include "src/core/errors/rule_error.h"
#include "src/services/excel_arabic_sheet_styles.h"
#include "src/services/excel_import_service.h"
#include "src/services/excel_save_ui.h"

using vxlsx::XlsxValue;
using vxlsx::XlsxWriter;

namespace {

// Twenty labels in sheet order; the template's header row and both merged rows above it span
// exactly this many columns. The function-local static is built once, on first use.
const QStringList& templateHeaders() {
    static const QStringList headers = {
        QStringLiteral("اسم رب الأسرة"),    QStringLiteral("هوية رب الأسرة"),
        QStringLiteral("رقم جوال 1"),       QStringLiteral("رقم جوال 2"),
        QStringLiteral("جنس رب الأسرة"),    QStringLiteral("الحالة الاجتماعية"),
        QStringLiteral("اسم الزوج/الزوجة"), QStringLiteral("هوية الزوج/الزوجة"),
        QStringLiteral("الموقع الأصلي"),    QStringLiteral("الموقع الحالي"),
        QStringLiteral("اسم المخيم"),       QStringLiteral("نوع المأوى"),
        QStringLiteral("مقيم/ نازح"),       QStringLiteral("حالة السكن"),
        QStringLiteral("حالة الإقامة"),     QStringLiteral("حالة العمل"),
        QStringLiteral("نوع العمل"),        QStringLiteral("عدد أفراد الأسرة"),
        QStringLiteral("اسم المندوب"),      QStringLiteral("ملاحظات العائلة"),
    };
    return headers;
}

// Calls build at once on the calling thread and returns an already finished future. The future
// holds either build's result or the exception it threw, which QFuture::result() rethrows on the
// waiting side. Catching everything lets the save step report a build failure through the same
// future, before any dialog opens.
QFuture<QByteArray> builtOrFailed(const std::function<QByteArray()>& build) {
    QPromise<QByteArray> promise;
    promise.start();
    try {
        promise.addResult(build());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    // finish() is called on both paths, so waiters see the future as finished whether it holds a
    // result or an exception.
    promise.finish();
    return promise.future();
}

// The column of a rejected row's cell as the user knows it: its header, else its letters.
QString errorColumnName(const QStringList& labels, int column) {
    // Columns 0 and 1 are the row number and the reason that exportImportErrorsToBytes puts before
    // the source cells, so they have fixed names.
    if (column == 0) {
        return QStringLiteral("رقم السطر");
    }
    if (column == 1) {
        return QStringLiteral("سبب الخطأ");
    }
    // Later columns shift back by two to the source sheet's index; labels.value gives an empty
    // string past the list's end, which falls through to letters.
    const int sourceColumn = column - 2;
    const QString label = labels.value(sourceColumn).trimmed();
    if (!label.isEmpty()) {
        return label;
    }
    // Spreadsheet column letters, with n one more than the index: for index 27, n = 28 gives 'B'
    // from (28-1)%26 = 1, then n = 1 gives 'A', so the result is "AB".
    QString letters;
    for (int n = sourceColumn + 1; n > 0; n = (n - 1) / 26) {
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    }
    return letters;
}

}  // namespace

// Row 0 holds the merged title, row 1 the merged example hint and row 2 the column headers, so
// data starts at index 3, the fourth row the title names. Only XlsxWriteError is translated; any
// other exception passes through unchanged.
QByteArray ExcelImportService::buildImportTemplateFileBytes() const {
    try {
        XlsxWriter writer;
        const XlsxWriter::Sheet sheet =
            ExcelArabicSheetStyles::retainOnlyNamedSheet(writer, QStringLiteral("قالب الاستيراد"));
        writer.setRightToLeft(sheet);
        // The header count sets how many columns the two merged rows cover.
        const int columns = static_cast<int>(templateHeaders().size());
        ExcelArabicSheetStyles::writeMergedTitleRow(
            writer, sheet, 0,
            QStringLiteral("قالب استيراد العائلات — اتجاه عربي — املأ البيانات من الصف 4 فما فوق"),
            columns);
        // Written once, in the style the row ends in: the sheet is written row by row.
        ExcelArabicSheetStyles::writeMergedTitleRow(
            writer, sheet, 1,
            QStringLiteral("أمثلة للتعبئة (لا تُستورد — للمرجع فقط): الجنس: ذكر / أنثى — "
                           "الحالة الاجتماعية: متزوج / أرمل — نوع المأوى: خيمة / مبنى متضرر — "
                           "مقيم/نازح: نازح / مقيم — حالة العمل: عامل / لا يعمل — نوع العمل: "
                           "بناء، تجارة، ربة منزل…"),
            columns, ExcelArabicSheetStyles::hintCellStyle());
        // Each header string converts to an XlsxValue cell, in the same order as templateHeaders.
        ExcelArabicSheetStyles::writeStyledRow(
            writer, sheet, 2,
            QVector<XlsxValue>(templateHeaders().begin(), templateHeaders().end()),
            ExcelArabicSheetStyles::columnHeaderCellStyle());
        return writer.bytes();
    } catch (const vxlsx::XlsxWriteError&) {
        throw RuleError(QStringLiteral("تعذر إنشاء قالب الاستيراد."));
    }
}

// The build finishes here, before any dialog opens. The picker captures the dialogs and clock
// members by value, not this, and it runs only after the build has succeeded.
QFuture<std::optional<QString>> ExcelImportService::saveImportTemplateWithPicker() const {
    QFuture<QByteArray> build = builtOrFailed([this] { return buildImportTemplateFileBytes(); });
    return saveBuiltExcelWorkbook(build, nullptr, [dialogs = _fileDialogs, clock = _clock] {
        // A missing dialogs object fails the returned future with FileDialogError instead of being
        // dereferenced.
        if (!dialogs) {
            throw vfiles::FileDialogError(QStringLiteral("no save dialog was set up"));
        }
        // The suggested name ends in the current time in milliseconds since the epoch, so
        // successive saves suggest different names.
        return dialogs->saveXlsx(QStringLiteral("حفظ قالب الاستيراد"),
                                 QStringLiteral("قالب_استيراد_العائلات_") +
                                     QString::number(clock().toMSecsSinceEpoch()) +
                                     QStringLiteral(".xlsx"));
    });
}

// Row 0 holds the two fixed headings, then the report's header labels. Each error row follows in
// report order as its number, its reason and its original cells, so source column c lands in sheet
// column c + 2.
QByteArray ExcelImportService::exportImportErrorsToBytes(const ExcelImportReport& report) const {
    try {
        XlsxWriter writer;
        const XlsxWriter::Sheet sheet = writer.addSheet(QStringLiteral("ImportErrors"));
        QVector<XlsxValue> heading = {QStringLiteral("رقم السطر"), QStringLiteral("سبب الخطأ")};
        for (const QString& label : report.headerLabels) {
            heading << label;
        }
        for (int column = 0; column < heading.size(); ++column) {
            writer.write(sheet, 0, column, heading.at(column));
        }
        int row = 1;
        for (const ExcelImportErrorRow& error : report.errorRows) {
            // The row number is written as a number cell; the reason and the cells are written as
            // text.
            QVector<XlsxValue> cells = {XlsxValue(error.rowNumber), error.reason};
            for (const QString& cell : error.cells) {
                cells << cell;
            }
            for (int column = 0; column < cells.size(); ++column) {
                // Only an over-long text is caught per cell, so the message can name the cell's
                // column (%1, from errorColumnName) and its row (%2). Excel cells hold at most
                // 32767 characters.
                try {
                    writer.write(sheet, row, column, cells.at(column));
                } catch (const vxlsx::XlsxTextTooLongError&) {
                    throw RuleError(
                        QStringLiteral("نص «%1» أطول من 32767 حرفًا (%2)، ولا تتسع له خلية Excel.")
                            .arg(errorColumnName(report.headerLabels, column),
                                 QStringLiteral("السطر ") + QString::number(error.rowNumber)));
                }
            }
            ++row;
        }
        return writer.bytes();
    } catch (const vxlsx::XlsxWriteError&) {
        throw RuleError(QStringLiteral("تعذر إنشاء ملف أخطاء الاستيراد."));
    }
}

// The report is captured by reference, which holds because builtOrFailed calls the lambda before
// it returns. An empty report fails the future with a RuleError before any dialog is shown.
QFuture<std::optional<QString>> ExcelImportService::saveImportErrorsWithPicker(
    const ExcelImportReport& report) const {
    QFuture<QByteArray> build = builtOrFailed([this, &report] {
        if (report.errorRows.isEmpty()) {
            throw RuleError(QStringLiteral("لا توجد صفوف أخطاء لتصديرها."));
        }
        return exportImportErrorsToBytes(report);
    });
    // Like the template save, except that the suggested name is "import_errors_" followed by the
    // milliseconds.
    return saveBuiltExcelWorkbook(build, nullptr, [dialogs = _fileDialogs, clock = _clock] {
        if (!dialogs) {
            throw vfiles::FileDialogError(QStringLiteral("no save dialog was set up"));
        }
        return dialogs->saveXlsx(QStringLiteral("حفظ ملف أخطاء الاستيراد"),
                                 QStringLiteral("import_errors_") +
                                     QString::number(clock().toMSecsSinceEpoch()) +
                                     QStringLiteral(".xlsx"));
    });
}
