#include "src/app/router/app_error_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/async/failure.h"
#include "src/core/theme/button_role.h"

namespace {

QLabel* centredLabel(const QString& objectName, const QString& text, bool selectable,
                     QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    if (selectable) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    return label;
}

}  // namespace

AppErrorPage::AppErrorPage(const vrouter::RouteState& state, const std::exception_ptr& error,
                           std::function<void()> backToStart, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("appErrorPage"));

    QLabel* message = centredLabel(QStringLiteral("appErrorMessage"),
                                   QStringLiteral("تعذر فتح هذا المسار."), false, this);
    QFont font = message->font();
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(18);
    message->setFont(font);

    auto* button = new QPushButton(QStringLiteral("العودة للبداية"), this);
    button->setObjectName(QStringLiteral("appErrorBackButton"));
    setButtonRole(button, ButtonRole::Filled);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [backToStart = std::move(backToStart)] {
        try {
            if (backToStart) {
                backToStart();
            }
        } catch (...) {
        }
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addStretch();
    layout->addWidget(message);
    layout->addWidget(centredLabel(QStringLiteral("appErrorLocation"), state.location, true, this));
    if (error) {
        layout->addWidget(
            centredLabel(QStringLiteral("appErrorText"), vasync::failureText(error), true, this));
    }
    layout->addSpacing(8);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
}
