/*
 * Builds the default error page as a vertical layout: the failed location and, when an error is
 * present, its failure text, both centred between two stretches so they sit in the middle of the
 * page.
 */
#include "platform/router/error_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "platform/async/failure.h"

namespace vrouter {

namespace {

// Qt::PlainText shows the location and message literally, so markup-like characters in them are
// not rendered as rich text; the text can be selected but not edited.
QLabel* plainLabel(const QString& objectName, const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

ErrorPage::ErrorPage(const RouteState& state, const std::exception_ptr& error, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("routerErrorPage"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(plainLabel(QStringLiteral("routerErrorLocation"), state.location, this));
    if (error) {
        layout->addWidget(
            plainLabel(QStringLiteral("routerErrorText"), vasync::failureText(error), this));
    }
    layout->addStretch();
}

}  // namespace vrouter
