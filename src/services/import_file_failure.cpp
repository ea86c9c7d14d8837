/*
 * Turns an import failure into the title, advice and template offer the user sees, and keeps the
 * failure's own text as details. Disk-full is read from the exception's kind. Every other case is
 * chosen by matching words in the lowercased failure text, in a fixed order where the first match
 * wins. A general message is the fallback.
 */
#include "src/services/import_file_failure.h"

#include <initializer_list>

#include "platform/async/failure.h"
#include "src/core/errors/failure_explanation.h"

namespace {

// A plain substring test; the caller passes lowercased text and lowercase words.
bool containsAny(const QString& text, std::initializer_list<QStringView> words) {
    for (const QStringView word : words) {
        if (text.contains(word)) {
            return true;
        }
    }
    return false;
}

}  // namespace

ImportFileFailure classifyImportError(const std::exception_ptr& error) {
    const QString text = vasync::failureText(error);
    const QString lower = text.toLower();
    const auto explained = [&text](ImportFileFailureKind kind, QString title, QString message,
                                   bool offerTemplate) {
        // details always holds the failure text, even when that text is empty.
        return ImportFileFailure{kind, std::move(title), std::move(message), offerTemplate, text};
    };

    // Nothing about the workbook: the disk (or the file-size limit) is full.
    if (failureKindOf(error) == FailureKind::DiskFull) {
        return explained(ImportFileFailureKind::diskFull,
                         QStringLiteral("لا توجد مساحة كافية على القرص"),
                         failureExplanation(FailureKind::DiskFull), false);
    }
    // The size words are tested before the archive words, so a text that mentions both is reported
    // as too large rather than corrupt.
    if (containsAny(lower, {u"حجم ملف", u"ضخم"})) {
        return explained(
            ImportFileFailureKind::tooLarge, QStringLiteral("الملف كبير جداً"),
            QStringLiteral("حجم الملف أكبر من الحد المسموح للاستيراد.\n"
                           "قسّم البيانات إلى ملفات أصغر أو احذف الأعمدة غير الضرورية."),
            false);
    }
    // 'invalid' counts only together with 'file': "invalid file format" is corrupt, while "invalid
    // value" matches no rule and reaches the fallback.
    if (containsAny(lower, {u"zip", u"archive", u"corrupt"}) ||
        (lower.contains(u"invalid") && lower.contains(u"file"))) {
        return explained(ImportFileFailureKind::corrupt, QStringLiteral("ملف تالف أو غير Excel"),
                         QStringLiteral("هذا الملف لا يمكن قراءته تلقائياً.\n"
                                        "\n"
                                        "جرّب:\n"
                                        "• افتحه في Microsoft Excel ثم احفظ باسم .xlsx\n"
                                        "• أو انسخ البيانات «لصق قيم فقط» في ورقة جديدة\n"
                                        "• أو حمّل «قالب الاستيراد» من التطبيق وعبّئه"),
                         true);
    }
    // The row and column limit words come before the general format words, so a limit message that
    // also names a sheet is not reported as a format error.
    if (containsAny(lower, {u"كبيرة جداً", u"حجم البيانات"})) {
        return explained(
            ImportFileFailureKind::parseError, QStringLiteral("ملف كبير جداً"),
            QStringLiteral("عدد الصفوف أو الأعمدة في الملف أكبر مما يتحمله الجهاز.\n"
                           "\n"
                           "قسّم الملف إلى أجزاء أصغر، أو استخدم «قالب الاستيراد» من التطبيق."),
            true);
    }
    if (containsAny(lower,
                    {u"تالف", u"غير مدعوم", u"numfmt", u"sheet", u"parse", u"xml", u"damaged"})) {
        return explained(ImportFileFailureKind::parseError,
                         QStringLiteral("تعذر قراءة تنسيق الملف"),
                         QStringLiteral("هذا الملف لا يمكن قراءته تلقائياً.\n"
                                        "\n"
                                        "جرّب:\n"
                                        "• افتحه في Excel → حفظ باسم .xlsx\n"
                                        "• أو انسخ البيانات لصق قيم فقط في ورقة جديدة\n"
                                        "• أو حمّل «قالب الاستيراد» من التطبيق وعبّئه ثم ارفعه"),
                         true);
    }
    // Anything unmatched still offers the template.
    return explained(
        ImportFileFailureKind::unknown, QStringLiteral("فشل الاستيراد"),
        QStringLiteral("تعذر فتح الملف. جرّب حفظه كـ .xlsx أو استخدم قالب الاستيراد من التطبيق."),
        true);
}
