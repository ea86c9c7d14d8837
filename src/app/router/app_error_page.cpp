/*
 * Builds the router's error page, a centred column of labels with a button that runs the given way
 * back. It holds the message, the location that failed and, when there is one, the error's text.
 * Stretches above and below centre the column vertically.
 */
#include "src/app/router/app_error_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/async/failure.h"
#include "src/core/widgets/form_builders.h"

namespace {

QLabel* centredLabel(const QString& objectName, const QString& text, bool selectable,
                     QWidget* parent) {
    // textLabel gives the name and text. This adds centring and, for details worth copying, mouse
    // and keyboard selection.
    QLabel* label = textLabel(objectName, text, parent);
    label->setAlignment(Qt::AlignCenter);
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
    setFontSize(message, 18, QFont::DemiBold);

    QPushButton* button = roleButton(QStringLiteral("appErrorBackButton"),
                                     QStringLiteral("العودة للبداية"), ButtonRole::Filled, this);
    // The callback moves into the lambda, so the connection keeps its own copy after the
    // constructor returns.
    connect(button, &QPushButton::clicked, this, [backToStart = std::move(backToStart)] {
        // The page of last resort: a way back that fails has nowhere further to be shown.
        try {
            // An empty function leaves the button doing nothing instead of throwing
            // std::bad_function_call.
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
    // The location and the error text are selectable so they can be copied, unlike the fixed
    // message.
    layout->addWidget(centredLabel(QStringLiteral("appErrorLocation"), state.location, true, this));
    // A null error adds no text line.
    if (error) {
        layout->addWidget(
            centredLabel(QStringLiteral("appErrorText"), vasync::failureText(error), true, this));
    }
    layout->addSpacing(8);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
}
