/*
 * Builds the text block that describes the app to the first screens, right-aligned and named by
 * the caller.
 */
#include "src/features/splash/presentation/app_description.h"

#include "src/core/widgets/text_block.h"

namespace {

// Each paragraph and bullet is its own newline-separated line.
const QString kDescription = QStringLiteral(
    "تطبيق Velmora يساعد المؤسسات والمناديب والمخاتير في:\n• إدارة بيانات العائلات وإضافة/تعديل "
    "الأفراد\n• تنظيم المساعدات وتتبع الدفع والاستلام حسب التاريخ\n• الاستيراد والتصدير من ملفات "
    "Excel مع التحقق من الأخطاء\n• النسخ الاحتياطي اليدوي واليومي (اختياري)\n\nاضغط \"ابدأ\" "
    "للمتابعة.");

}  // namespace

TextBlock* appDescription(const QString& objectName, QWidget* parent) {
    auto* text = new TextBlock(parent);
    text->setObjectName(objectName);
    text->setText(kDescription);
    text->setAlignment(Qt::AlignRight);
    return text;
}
