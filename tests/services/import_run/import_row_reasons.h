/*
 * Each text is the reason a skipped row carries in an import report, shown to the user. The run
 * tests compare these texts exactly against the service's error rows, so changing one here without
 * changing the service fails those checks.
 */
#pragma once

#include <QString>

// Why the import skips a row, as the user reads it.
namespace importreasons {
// Corrupt rows in the run tests are counted in skippedCorrupt and never appear among the expected
// error rows, so this text is not compared there.
inline const QString kCorrupt = QStringLiteral("صف تالف أو ملاحظة — تم تخطيه.");
inline const QString kIdInNameColumn =
    QStringLiteral("رقم الهوية موجود في عمود «اسم رب الأسرة» — انقله إلى «رقم الهوية 2».");
inline const QString kIdMissingBesideName =
    QStringLiteral("هوية رب الأسرة فارغة في «رقم الهوية 2» رغم وجود اسم — أضف الهوية أو صحّح الصف.");
inline const QString kIdEmpty = QStringLiteral("هوية رب الأسرة فارغة.");
// Row 8 of EveryReason ("12345", five digits) and the shared-strings workbook's "12345" row both
// end here, each counted once in skippedInvalidHeadId.
inline const QString kIdInvalid = QStringLiteral("هوية رب الأسرة غير صالحة (يجب 9 أرقام).");
inline const QString kDuplicate = QStringLiteral("تكرار نفس الهوية داخل الملف.");
inline const QString kExistsInInsertOnly =
    QStringLiteral("العائلة موجودة مسبقًا (وضع إضافة جديد فقط).");
inline const QString kMissingInUpdateOnly = QStringLiteral("العائلة غير موجودة (وضع تحديث فقط).");
inline const QString kNameEmpty = QStringLiteral("اسم رب الأسرة فارغ.");
inline const QString kNotFound = QStringLiteral("تعذر العثور على العائلة للتحديث.");
}  // namespace importreasons
