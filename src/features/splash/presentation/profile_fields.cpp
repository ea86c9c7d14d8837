#include "src/features/splash/presentation/profile_fields.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "src/core/widgets/form_builders.h"

namespace {

constexpr int kNameMaxLength = 40;
constexpr int kMobileMaxLength = 15;

QLineEdit* nameField(const QString& objectName, QWidget* parent) {
    QLineEdit* field = lineField(objectName, parent);
    field->setMaxLength(kNameMaxLength);
    return field;
}

// Digits read left to right, so the number keeps the field's own alignment.
QLineEdit* mobileField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setMaxLength(kMobileMaxLength);
    // Typing and pasting take ASCII digits only; a stored value set into the field is folded
    // when the profile is saved.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,15}")), field));
    field->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    return field;
}

}  // namespace

ProfileFields addProfileFields(QBoxLayout* layout, const QString& namePrefix, QWidget* parent) {
    ProfileFields fields;
    fields.camp = nameField(namePrefix + QStringLiteral("CampField"), parent);
    fields.delegate = nameField(namePrefix + QStringLiteral("DelegateField"), parent);
    fields.mobile = mobileField(namePrefix + QStringLiteral("MobileField"), parent);
    const std::pair<QString, QLineEdit*> rows[] = {
        {QStringLiteral("اسم المخيم"), fields.camp},
        {QStringLiteral("اسم المندوب"), fields.delegate},
        {QStringLiteral("رقم الجوال"), fields.mobile},
    };
    for (const auto& [caption, field] : rows) {
        if (field != fields.camp) {
            layout->addSpacing(4);
        }
        layout->addWidget(fieldLabel(caption, parent));
        layout->addWidget(field);
    }
    return fields;
}
