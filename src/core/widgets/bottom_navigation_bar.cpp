#include "src/core/widgets/bottom_navigation_bar.h"

#include <QHBoxLayout>
#include <QToolButton>

BottomNavigationBar::BottomNavigationBar(const QStringList& labels, const QStringList& objectNames,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("bottomNavigationBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral(
        "QWidget#bottomNavigationBar { background: #F1F4FA; border-top: 1px solid #DFE2EB; }"
        "QToolButton { border: none; border-radius: 16px; padding: 8px 20px; color: #43474E;"
        " font-size: 13px; background: transparent; }"
        "QToolButton:hover { background: #E6EBF3; }"
        "QToolButton:checked { background: #D7E3F7; color: #101C2B; font-weight: 600; }"));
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
