/*
 * Builds the two modal dialogs at either end of an import: the dry-run preview, which asks whether
 * to start, and the outcome, which offers to export the error rows. Each function creates a
 * QDialog parented to the screen and fills the frame from importDialogFrame through a local `line`
 * lambda, one named line per count. It then adds a cancel/confirm button row and returns
 * answerWhenClosed's future, which maps the dialog's result code to a bool with false as the
 * default. A line's object name is the dialog's prefix plus the short name given to `line`, so
 * "Rows" becomes "importDryRunRows".
 */
#include "src/features/import_export/presentation/import_summary_dialogs.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/features/import_export/presentation/import_dialog_frame.h"
#include "src/services/excel_import_messages.h"

namespace {

// Upsert breaks out to the shared return after the switch, and so would any value other than the
// two listed cases.
QString dryRunModeLabel(ExcelImportMode mode) {
    switch (mode) {
        case ExcelImportMode::insertOnly:
            return QStringLiteral("إضافة جديد فقط");
        case ExcelImportMode::updateOnly:
            return QStringLiteral("تحديث الموجود فقط");
        case ExcelImportMode::upsert:
            break;
    }
    return QStringLiteral("إضافة + تحديث");
}

// The number is appended straight after the label, so each label carries its own trailing
// separator: count("x: ", 5) gives "x: 5".
QString count(const QString& label, int value) {
    return label + QString::number(value);
}

}  // namespace

QFuture<bool> askToStartImport(QWidget* screen, ExcelImportMode mode,
                               const ExcelImportDryRunSummary& summary) {
    auto* dialog = new QDialog(screen);
    const ImportDialogFrame frame = importDialogFrame(dialog, QStringLiteral("importDryRunDialog"),
                                                      QStringLiteral("معاينة قبل الاستيراد"));
    QWidget* body = frame.body;
    // Captures frame by reference. Each call appends one line to the content column, so the order
    // of the calls below is the order on screen. tone is passed through as given and is empty by
    // default.
    const auto line = [&](const char* name, const QString& text, const char* tone = "") {
        frame.content->addWidget(
            importDialogLine(QStringLiteral("importDryRun") + QLatin1String(name), text, body, tone));
    };
    line("Mode", QStringLiteral("وضع الاستيراد: ") + dryRunModeLabel(mode));
    line("Rows", count(QStringLiteral("صفوف بيانات: "), summary.dataRows), "strong");
    line("Create", count(QStringLiteral("سيُستورد (جديد): "), summary.toCreate));
    line("Update", count(QStringLiteral("سيُحدَّث: "), summary.toUpdate));
    // The total is the sum of the four skip counts. With 2 corrupt, 1 error, 0 duplicates and 3 by
    // mode it reads 6, and the breakdown below then lists only the three non-zero parts.
    line("Skipped", count(QStringLiteral("سيُتخطى (إجمالي): "),
                          summary.skippedCorrupt + summary.errors + summary.duplicatesInFile +
                              summary.skippedByMode));
    // Short name, indented label and count for each part of the skip total, in display order.
    const std::pair<const char*, std::pair<QString, int>> breakdown[] = {
        {"Corrupt", {QStringLiteral("  • صفوف تالفة: "), summary.skippedCorrupt}},
        {"Errors", {QStringLiteral("  • أخطاء: "), summary.errors}},
        {"Duplicates", {QStringLiteral("  • تكرار داخل الملف: "), summary.duplicatesInFile}},
        {"ByMode", {QStringLiteral("  • حسب الوضع: "), summary.skippedByMode}},
    };
    for (const auto& [name, entry] : breakdown) {
        // Zero parts are left out, so with no skips at all the total line stands alone.
        if (entry.second > 0) {
            line(name, count(entry.first, entry.second));
        }
    }
    if (summary.large) {
        line("Large",
             QStringLiteral("ملف كبير — قد يستغرق الاستيراد عدة دقائق. يمكنك إيقافه أثناء التنفيذ."),
             "notice");
    }
    // With 0 to create and 0 to update, the alert line is added and the start button is disabled
    // below.
    const bool nothingToDo = summary.toCreate + summary.toUpdate == 0;
    if (nothingToDo) {
        line("Nothing",
             QStringLiteral("لا توجد صفوف جاهزة للاستيراد أو التحديث. راجع الربط أو الوضع."),
             "alert");
    }
    frame.content->addStretch();

    const DialogButtonRow buttons = dialogButtonRow(
        dialog, {QStringLiteral("importDryRunCancel"), QStringLiteral("إلغاء")},
        {QStringLiteral("importDryRunStart"), QStringLiteral("بدء الاستيراد")}, ButtonRole::Filled,
        nothingToDo);
    buttons.cancel->setProperty(MessageBar::kBottomBarProperty, true);
    buttons.confirm->setEnabled(!nothingToDo);
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    frame.buttons->addLayout(buttons.layout);
    // true needs QDialog::Accepted, which the start button's accept gives; no result at all comes
    // back as false.
    return answerWhenClosed<bool>(
        dialog, [](int result) { return result == QDialog::Accepted; }, false);
}

// Unlike the dry-run dialog, every count line here is shown even at zero. The header row is shown
// 1-based, so index 3 reads 4.
QFuture<bool> showImportOutcome(QWidget* screen, const ExcelSheetPreview& preview,
                                const ExcelImportReport& report) {
    auto* dialog = new QDialog(screen);
    const ImportDialogFrame frame = importDialogFrame(dialog, QStringLiteral("importResultDialog"),
                                                      QStringLiteral("نتيجة الاستيراد"));
    QWidget* body = frame.body;
    const auto line = [&](const char* name, const QString& text, const char* tone = "") {
        frame.content->addWidget(
            importDialogLine(QStringLiteral("importResult") + QLatin1String(name), text, body, tone));
    };
    line("Sheet", labelledValue(QStringLiteral("الورقة: "), preview.selectedSheetName));
    line("HeaderRow", count(QStringLiteral("صف العناوين: "), preview.headerRowIndex + 1));
    // Disk full wins when both flags are set. A run that ended neither way gets no stopped line.
    if (report.stoppedDiskFull) {
        line("Stopped", excelimport::kStoppedDiskFull, "alert");
    } else if (report.cancelled) {
        line("Stopped", QStringLiteral("تم إيقاف الاستيراد قبل اكتمال جميع الصفوف."), "notice");
    }
    line("RowsRead", count(QStringLiteral("الصفوف المقروءة: "), report.rowsRead));
    line("Created", count(QStringLiteral("عائلات جديدة: "), report.created));
    line("Updated", count(QStringLiteral("عائلات محدّثة: "), report.updated));
    line("Corrupt", count(QStringLiteral("تخطي (صفوف تالفة): "), report.skippedCorrupt));
    line("EmptyId", count(QStringLiteral("تخطي (هوية فارغة): "), report.skippedEmptyHeadId));
    line("InvalidId", count(QStringLiteral("تخطي (هوية غير صالحة): "), report.skippedInvalidHeadId));
    line("Duplicates",
         count(QStringLiteral("تخطي (تكرار في الملف): "), report.skippedDuplicatesInFile));
    line("ByMode", count(QStringLiteral("تخطي (حسب الوضع): "), report.skippedByMode));
    // The error-row line and the export button both depend on this one flag.
    const bool errors = !report.errorRows.isEmpty();
    if (errors) {
        line("ErrorRows",
             count(QStringLiteral("صفوف بها أخطاء: "), static_cast<int>(report.errorRows.size())));
    }
    frame.content->addStretch();

    // "تمام" is the dialog's quiet way out; the export of the errors its one action.
    const DialogButtonRow buttons = dialogButtonRow(
        dialog, {QStringLiteral("importResultDone"), QStringLiteral("تمام")},
        {QStringLiteral("importResultExportErrors"), QStringLiteral("تصدير الأخطاء")},
        ButtonRole::Outlined, true);
    buttons.cancel->setProperty(MessageBar::kBottomBarProperty, true);
    // With no error rows the export button is hidden, leaving only the done button.
    buttons.confirm->setVisible(errors);
    QObject::connect(buttons.confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    frame.buttons->addLayout(buttons.layout);
    // errors is captured by value, so an accepted dialog still yields false when the report had no
    // error rows.
    return answerWhenClosed<bool>(
        dialog, [errors](int result) { return errors && result == QDialog::Accepted; }, false);
}
