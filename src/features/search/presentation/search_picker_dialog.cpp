/*
 * Builds a modal list of check boxes, one per label, inside a scroll area, with a cancel button
 * and a done button that accepts the dialog. The caller passes the starting ticks and, after
 * acceptance, reads them back through ticks(), in the same order as the labels.
 */
#include "src/features/search/presentation/search_picker_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/core/widgets/form_builders.h"

SearchPickerDialog::SearchPickerDialog(const QString& title, const QStringList& labels,
                                       const QList<bool>& ticked, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("searchPickerDialog"));
    setWindowTitle(title);
    setModal(true);

    QLabel* heading = plainLabel(QStringLiteral("searchPickerTitle"), this);
    heading->setText(title);
    setFontSize(heading, 18, QFont::Bold);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("searchPickerList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // The box at the right edge, its Arabic label just before it.
        QCheckBox* row = tickBox(QStringLiteral("searchPickerRow_%1").arg(i), labels.at(i), list);
        // A ticks list shorter than the labels leaves the extra rows unticked instead of reading
        // past its end.
        row->setChecked(ticked.value(i, false));
        row->setMinimumHeight(36);
        column->addWidget(row);
        rows_.append(row);
    }
    column->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("searchPickerScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->setMinimumWidth(320);
    // The scroll area asks for the list's natural height but no more than 420 pixels; a longer
    // list scrolls inside it.
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 420));

    const DialogButtonRow buttons =
        dialogButtonRow(this, {QStringLiteral("searchPickerCancel"), QStringLiteral("إلغاء")},
                        {QStringLiteral("searchPickerDone"), QStringLiteral("تم")});
    connect(buttons.confirm, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons.layout);
}

QList<bool> SearchPickerDialog::ticks() const {
    QList<bool> ticks;
    // rows_ was filled in label order, so entry i here matches label i given to the constructor.
    for (const QCheckBox* row : rows_) {
        ticks.append(row->isChecked());
    }
    return ticks;
}
