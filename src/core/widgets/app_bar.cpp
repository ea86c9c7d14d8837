#include "src/core/widgets/app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "src/core/theme/app_colors.h"
#include "src/core/widgets/app_icons.h"

// Builds a title bar as a row of three: a leading widget holding the optional back button, the
// stretching title label, and a trailing widget whose layout collects actions. balanceSides gives
// both side widgets the width of the wider one and runs after construction, after each added
// action and on every resize, so the title stays centred whichever side holds more.
AppBar::AppBar(const QString& title, bool showBack, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appBar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(64);

    leading_ = new QWidget(this);
    auto* leadingLayout = new QHBoxLayout(leading_);
    leadingLayout->setContentsMargins(0, 0, 0, 0);
    // Without showBack, back_ stays null and the leading side holds only a stretch, taking its
    // width from the trailing side.
    if (showBack) {
        back_ = new QToolButton(leading_);
        back_->setObjectName(QStringLiteral("appBarBack"));
        back_->setIcon(appIcon(AppIcon::ArrowBack, appColors().onSurface));
        back_->setIconSize(QSize(24, 24));
        back_->setAutoRaise(true);
        back_->setToolTip(QStringLiteral("رجوع"));
        back_->setCursor(Qt::PointingHandCursor);
        connect(back_, &QToolButton::clicked, this, &AppBar::backRequested);
        leadingLayout->addWidget(back_);
    }
    leadingLayout->addStretch();

    trailing_ = new QWidget(this);
    trailingLayout_ = new QHBoxLayout(trailing_);
    trailingLayout_->setContentsMargins(0, 0, 0, 0);
    trailingLayout_->setSpacing(4);
    // Actions are inserted after this stretch, so it pushes them against the bar's trailing end.
    trailingLayout_->addStretch();

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("appBarTitle"));
    // Plain text, so a title containing "<" is shown as typed and not read as markup.
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setText(title);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(leading_);
    layout->addWidget(title_, 1);
    layout->addWidget(trailing_);
    balanceSides();
}

void AppBar::setTitle(const QString& title) {
    title_->setText(title);
}

QString AppBar::title() const {
    return title_->text();
}

void AppBar::addAction(QWidget* action) {
    trailingLayout_->insertWidget(trailingLayout_->count(), action);
    balanceSides();
}

void AppBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    balanceSides();
}

// Both sides take the width of the wider one, so that the title sits in the bar's centre.
void AppBar::balanceSides() {
    const int side =
        std::max(leading_->layout()->sizeHint().width(), trailing_->layout()->sizeHint().width());
    leading_->setFixedWidth(side);
    trailing_->setFixedWidth(side);
}
