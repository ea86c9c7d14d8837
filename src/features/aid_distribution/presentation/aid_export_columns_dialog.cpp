/*
 * Builds a right-to-left dialog with one checkbox per column header of the aid workbook, all
 * checked when it opens. Each box writes its own index in the flag mask when toggled, so the mask
 * always mirrors the boxes. The select-all and clear-all buttons only set the boxes, and the mask
 * follows through those same connections. Export refuses with a message while no flag is set and
 * otherwise accepts; the caller then reads mask(). Cancel rejects, leaving the mask unused.
 */
#include "src/features/aid_distribution/presentation/aid_export_columns_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/services/excel_export_service.h"

// The columns the aid workbook can hold, under the names its header row gives them.
const QStringList& AidDistributionScreen::AidExportColumnsDialog::labels() {
    // The service's own header list is used so the boxes, the mask and the written columns share
    // one order and one count.
    return ExcelExportService::aidColumnHeaders();
}

AidDistributionScreen::AidExportColumnsDialog::AidExportColumnsDialog(QWidget* parent)
    : QDialog(parent), _mask(labels().size(), true) {
    setObjectName(QStringLiteral("aidExportColumnsDialog"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("أعمدة التصدير"));
    auto* column = new QVBoxLayout(this);
    QLabel* title = plainLabel(QStringLiteral("aidExportColumnsTitle"), this, Qt::AlignLeading);
    title->setText(QStringLiteral("أعمدة التصدير"));
    setFontSize(title, 17, QFont::Bold);
    column->addWidget(title);
    QLabel* note = textLabel(
        QStringLiteral("aidExportColumnsNote"),
        QStringLiteral("يُصدَّر ملف Excel باتجاه من اليمين لليسار، ومحاذاة لليمين، مع تنسيق لصف "
                       "العناوين (خلفية وحدود)."),
        this);
    note->setAlignment(Qt::AlignLeading);
    column->addWidget(note);

    auto* quick = new QHBoxLayout;
    QPushButton* all = roleButton(QStringLiteral("aidExportColumnsAll"),
                                  QStringLiteral("تحديد الكل"), ButtonRole::Text, this);
    QPushButton* none = roleButton(QStringLiteral("aidExportColumnsNone"),
                                   QStringLiteral("إلغاء الكل"), ButtonRole::Text, this);
    quick->addWidget(all);
    quick->addWidget(none);
    quick->addStretch();
    column->addLayout(quick);

    auto* list = new QWidget;
    auto* boxes = new QVBoxLayout(list);
    for (int i = 0; i < labels().size(); ++i) {
        auto* box = new QCheckBox(labels()[i], list);
        box->setObjectName(QStringLiteral("aidExportColumn%1").arg(i));
        // The box is checked before its toggled connection exists, so this initial check never
        // writes into the mask, which is already true.
        box->setChecked(true);
        // Index `i` is captured by value, so box 3 always writes `_mask[3]` however often it is
        // toggled.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) { _mask[i] = on; });
        boxes->addWidget(box);
        _boxes.append(box);
    }
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aidExportColumnsScroll"));
    // Resizable so the checkbox column takes the scroll area's width, and only the length of the
    // list scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    QPushButton* cancel = roleButton(QStringLiteral("aidExportColumnsCancel"),
                                     QStringLiteral("إلغاء"), ButtonRole::Text, this);
    QPushButton* go = roleButton(QStringLiteral("aidExportColumnsExport"),
                                 QStringLiteral("تصدير"), ButtonRole::Filled, this);
    // Makes Enter trigger export, which still passes through the empty-mask check.
    go->setDefault(true);
    actions->addStretch();
    actions->addWidget(cancel);
    actions->addWidget(go);
    column->addLayout(actions);

    connect(all, &QPushButton::clicked, this, [this] { _setAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { _setAll(false); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Routed through `_export` rather than straight to accept, so a dialog with every box cleared
    // cannot close as accepted.
    connect(go, &QPushButton::clicked, this, [this] { _export(); });
    resize(420, 560);
}

void AidDistributionScreen::AidExportColumnsDialog::_setAll(bool value) {
    // setChecked emits toggled only for boxes whose state changes, and that is enough, since the
    // mask already holds the value for the others.
    for (QCheckBox* box : std::as_const(_boxes)) {
        box->setChecked(value);
    }
}

void AidDistributionScreen::AidExportColumnsDialog::_export() {
    // With every box cleared the mask is all false: the message is shown, the dialog stays open,
    // and nothing is accepted.
    if (!_mask.contains(true)) {
        MessageBar::show(this, QStringLiteral("اختر عمودًا واحدًا على الأقل."));
        return;
    }
    accept();
}
