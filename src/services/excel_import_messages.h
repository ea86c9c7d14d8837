/*
 * Holds the import's user-facing failure messages and the sheet size limits. Most messages are
 * fixed strings, and two helpers build theirs from an entry name or from a sheet's row and column
 * counts.
 */
#pragma once

#include <QString>

// The import's failure messages, thrown as RuleError (text form "Exception: " + message) and
// classified by their words into what the user is told.
namespace excelimport {
inline const QString kFileTooLarge = QStringLiteral("حجم ملف الاستيراد أكبر من الحد المسموح.");
inline QString hugeEntry(const QString& entryName) {
    return QStringLiteral("ملف Excel يحتوي مدخل ضخم وغير آمن: ") + entryName;
}
// The row count comes first and the column count second, each set between the fixed parts.
inline QString sheetTooLarge(int rows, int columns) {
    return QStringLiteral("الورقة كبيرة جداً (") + QString::number(rows) +
           QStringLiteral(" صف × ") + QString::number(columns) +
           QStringLiteral(" عمود). قسّم الملف أو احذف الصفوف الفارغة ثم أعد المحاولة.");
}
inline const QString kTooMuchData = QStringLiteral(
    "حجم البيانات في الورقة كبير جداً للاستيراد على الجهاز. استخدم ملفاً أصغر أو قالب الاستيراد "
    "من التطبيق.");
inline const QString kDamagedWorkbook = QStringLiteral(
    "ملف Excel تالف أو بتنسيق غير مدعوم. جرّب «قالب الاستيراد» من التطبيق أو احفظ الملف من Excel "
    "كـ .xlsx جديد.");
inline const QString kCannotReadPrefix = QStringLiteral("تعذر قراءة ملف Excel: ");
inline const QString kNoSheets = QStringLiteral("الملف لا يحتوي على أوراق.");
inline const QString kNoHeaderRow = QStringLiteral("لم يتم العثور على صف العناوين.");
inline const QString kSheetMissing = QStringLiteral("الورقة المحددة غير موجودة.");

inline const QString kStoppedDiskFull =
    QStringLiteral("توقف الاستيراد: لا توجد مساحة كافية على القرص.");

// The sheet limits are a row cap, a column cap and a total cell cap.
inline constexpr int kMaxSheetRows = 15000;
inline constexpr int kMaxSheetColumns = 256;
// The cell cap is far below rows times columns (15000 × 256 = 3840000), so a sheet within both
// other caps can still exceed it.
inline constexpr qint64 kMaxSheetCells = 600000;
}  // namespace excelimport
