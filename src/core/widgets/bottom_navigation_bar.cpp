#include "src/core/widgets/bottom_navigation_bar.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "src/core/theme/app_colors.h"

namespace {

// Set on the bar itself: its buttons keep their look in a shell built without the app theme.
QString barStyleSheet() {
    const AppColors& c = appColors();
    return QStringLiteral(
               "QWidget#bottomNavigationBar { background: %1; border-top: 1px solid %2; }"
               "QToolButton { border: none; border-radius: 16px; padding: 8px 20px; color: %3;"
               " font-size: 13px; background: transparent; }"
               "QToolButton:hover { background: %4; }"
               "QToolButton:checked { background: %5; color: %6; font-weight: 600; }"
               // The keyboard's place: a ring inside the item, its padding giving back the
               // border so that nothing moves.
               "QToolButton:focus { border: 2px solid %7; padding: 6px 18px; }")
        .arg(c.navigationBarBackground.name(), c.surfaceVariant.name(), c.onSurfaceVariant.name(),
             c.navigationItemHover.name(), c.secondaryContainer.name(),
             c.onSecondaryContainer.name(), c.primary.name());
}

}  // namespace

BottomNavigationBar::BottomNavigationBar(const QStringList& labels, const QStringList& objectNames,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("bottomNavigationBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(barStyleSheet());
    setFixedHeight(72);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setObjectName(objectNames.value(i));
        button->setText(labels.at(i));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The owner decides the selection; a click only reports.
        connect(button, &QToolButton::clicked, this, [this, i] {
            setSelectedIndex(selected_);
            emit tapped(i);
        });
        layout->addWidget(button);
        buttons_.append(button);
    }
}

void BottomNavigationBar::setSelectedIndex(int index) {
    selected_ = index;
    for (int i = 0; i < buttons_.size(); ++i) {
        buttons_.at(i)->setChecked(i == index);
    }
}
