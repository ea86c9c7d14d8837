#include "src/features/search/presentation/search_picker_dialog.h"
#include "src/core/theme/button_role.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SearchPickerDialog::SearchPickerDialog(const QString& title, const QStringList& labels,
                                       const QList<bool>& ticked, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("searchPickerDialog"));
    setWindowTitle(title);
    setModal(true);

    auto* heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("searchPickerTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setText(title);
    heading->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    QFont headingFont = heading->font();
    headingFont.setPixelSize(18);
    headingFont.setBold(true);
    heading->setFont(headingFont);

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("searchPickerList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* row = new QCheckBox(labels.at(i), list);
        row->setObjectName(QStringLiteral("searchPickerRow_%1").arg(i));
        // The box at the right edge, its Arabic label just before it.
        row->setLayoutDirection(Qt::RightToLeft);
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
    scroll->setMinimumHeight(std::min(list->sizeHint().height(), 420));

    auto* cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    cancel->setObjectName(QStringLiteral("searchPickerCancel"));
    setButtonRole(cancel, ButtonRole::Text);
    cancel->setAutoDefault(false);
    auto* done = new QPushButton(QStringLiteral("تم"), this);
    done->setObjectName(QStringLiteral("searchPickerDone"));
    setButtonRole(done, ButtonRole::Filled);
    done->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(done);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(heading);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}

QList<bool> SearchPickerDialog::ticks() const {
    QList<bool> ticks;
    for (const QCheckBox* row : rows_) {
        ticks.append(row->isChecked());
    }
    return ticks;
}
