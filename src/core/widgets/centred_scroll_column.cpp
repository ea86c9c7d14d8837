#include "src/core/widgets/centred_scroll_column.h"

#include <QHBoxLayout>

QScrollArea* centredScrollColumn(QWidget* content, const QString& name, const QMargins& margins,
                                 QWidget* parent) {
    auto* centring = new QWidget;
    centring->setObjectName(name + QStringLiteral("Centring"));
    auto* row = new QHBoxLayout(centring);
    row->setContentsMargins(margins);
    row->addStretch();
    row->addWidget(content, 100);
    row->addStretch();

    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The page is not a place of its own in the Tab chain: the keyboard lands on its first field
    // and the page keys reach the area from the field that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(centring);
    scroll->viewport()->setAutoFillBackground(false);
    centring->setAutoFillBackground(false);
    return scroll;
}
