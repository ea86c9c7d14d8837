/*
 * Lets the user confirm how an Excel sheet maps onto family fields before an import. askAsync
 * builds the dialog over the shared frame with a sheet picker, the detected header row, a mode
 * picker, a chip area summing up the current mapping and one dropdown per field. It then shows the
 * dialog and resolves with the stored result, or nullopt when cancelled or destroyed. Choosing a
 * sheet re-runs the service preview and rebuilds the field rows and the chips, while choosing a
 * column only edits _mapping and refreshes the chips. _confirm checks the two required fields,
 * warns about shared columns and stores the result before accepting.
 */
#include "src/features/import_export/presentation/import_mapping_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "src/core/widgets/chip.h"
#include "src/core/widgets/flow_layout.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/features/import_export/presentation/import_dialog_frame.h"

namespace {

constexpr int kMaxWidth = 560;
constexpr int kWarningMs = 5000;

// Always the first option of each field dropdown, which is why column indices are shifted by one
// when turned into options and back.
const QString kUnmapped = QStringLiteral("— غير مربوط —");

struct ModeChoice {
    ExcelImportMode mode;
    QString label;
};

// The order here sets the mode dropdown's entries; the first is upsert, which matches _mode's
// starting value.
const QVector<ModeChoice>& modeChoices() {
    static const QVector<ModeChoice> choices = {
        {ExcelImportMode::upsert, QStringLiteral("إضافة جديد + تحديث الموجود")},
        {ExcelImportMode::insertOnly, QStringLiteral("إضافة جديد فقط (تخطي الموجود)")},
        {ExcelImportMode::updateOnly, QStringLiteral("تحديث الموجود فقط")},
    };
    return choices;
}

// Numbers are 1-based; a blank header (after collapsing whitespace) reads as the column word
// followed by its number.
QString columnOption(const QStringList& headerLabels, int index) {
    const QString header = headerLabels.at(index).simplified();
    if (header.isEmpty()) {
        return QStringLiteral("عمود ") + QString::number(index + 1);
    }
    return QString::number(index + 1) + QStringLiteral(") ") + header;
}

// Option i+1 stands for column i. The number in each label keeps options distinct, which the
// handlers rely on when they map a chosen label back with indexOf.
QStringList columnOptions(const QStringList& headerLabels) {
    QStringList options{kUnmapped};
    for (int i = 0; i < headerLabels.size(); ++i) {
        options << columnOption(headerLabels, i);
    }
    return options;
}

// The fields in the order of the dialog.
const QVector<ImportField>& dialogFields() {
    // A field missing from this list gets no row and no chip even if the preview mapped it, yet it
    // stays in _mapping and reaches the result.
    static const QVector<ImportField> fields = {
        ImportField::headName,
        ImportField::headId,
        ImportField::phone,
        ImportField::altPhone,
        ImportField::headGender,
        ImportField::headMaritalStatus,
        ImportField::spouseName,
        ImportField::spouseId,
        ImportField::campName,
        ImportField::membersCount,
        ImportField::representativeName,
        ImportField::housingStatus,
        ImportField::accommodationStatus,
        ImportField::workStatus,
        ImportField::typeWork,
        ImportField::preAddress,
        ImportField::postAddress,
        ImportField::familyNotes,
    };
    return fields;
}

QString headerRowText(int headerRowIndex) {
    // The index is 0-based, so the user sees it plus one.
    return QStringLiteral("تم اكتشاف صف العناوين تلقائيًا: ") + QString::number(headerRowIndex + 1);
}

}  // namespace

// Unlike columnOption, this trims instead of simplifying and adds no number prefix; a negative or
// out-of-range index gives the unmapped word.
QString ImportMappingDialog::headerLabel(const QStringList& headerLabels, int columnIndex) {
    if (columnIndex < 0 || columnIndex >= headerLabels.size()) {
        return QStringLiteral("غير مربوط");
    }
    const QString header = headerLabels.at(columnIndex).trimmed();
    return header.isEmpty() ? QStringLiteral("عمود ") + QString::number(columnIndex + 1) : header;
}

// The sheet name and the mapping both start from the preview's suggestions.
ImportMappingDialog::ImportMappingDialog(std::shared_ptr<const ExcelImportService> service,
                                         PickedExcelFile file, ExcelSheetPreview preview,
                                         QWidget* parent)
    : QDialog(parent),
      _service(std::move(service)),
      _file(std::move(file)),
      _preview(std::move(preview)),
      _sheetName(_preview.selectedSheetName),
      _mapping(_preview.suggestedMapping) {}

QFuture<std::optional<ImportDialogResult>> ImportMappingDialog::askAsync(
    QWidget* screen, std::shared_ptr<const ExcelImportService> service, PickedExcelFile file,
    ExcelSheetPreview preview) {
    auto* dialog = new ImportMappingDialog(std::move(service), std::move(file), std::move(preview),
                                           screen);
    const ImportDialogFrame frame =
        importDialogFrame(dialog, QStringLiteral("importMappingDialog"),
                          QStringLiteral("تأكيد إعدادات الاستيراد"), kMaxWidth);
    // Raises the frame's minimum up to its maximum, so the dialog's width is fixed at 560.
    dialog->setMinimumWidth(kMaxWidth);

    QWidget* body = frame.body;
    QVBoxLayout* content = frame.content;

    const auto caption = [body](const QString& text) {
        QLabel* label = ::fieldLabel(text, body);
        return label;
    };
    content->addWidget(caption(QStringLiteral("الورقة")));
    KeepValueComboBox* sheet = dropDown(QStringLiteral("importMappingSheet"),
                                        dialog->_preview.sheetNames,
                                        KeepValueComboBox::Unlisted::Hold, body);
    sheet->setValue(dialog->_sheetName);
    content->addWidget(sheet);
    connect(sheet, &KeepValueComboBox::valueChosen, dialog, &ImportMappingDialog::_chooseSheet);

    dialog->_headerRow = importDialogLine(QStringLiteral("importMappingHeaderRow"),
                                          headerRowText(dialog->_preview.headerRowIndex), body,
                                          "box");
    content->addWidget(dialog->_headerRow);

    content->addWidget(caption(QStringLiteral("وضع الاستيراد")));
    QStringList modeLabels;
    for (const ModeChoice& choice : modeChoices()) {
        modeLabels << choice.label;
    }
    KeepValueComboBox* mode = dropDown(QStringLiteral("importMappingMode"), modeLabels,
                                       KeepValueComboBox::Unlisted::Hold, body);
    // Shows the first choice, upsert, which matches _mode's starting value.
    mode->setValue(modeLabels.first());
    content->addWidget(mode);
    // Labels are distinct, so at most one choice matches; an unknown label leaves _mode unchanged.
    connect(mode, &KeepValueComboBox::valueChosen, dialog, [dialog](const QString& label) {
        for (const ModeChoice& choice : modeChoices()) {
            if (choice.label == label) {
                dialog->_mode = choice.mode;
            }
        }
    });

    // Filled by _refreshChips, which replaces its layout and children on every change.
    dialog->_chips = new QWidget(body);
    dialog->_chips->setObjectName(QStringLiteral("importMappingChips"));
    content->addWidget(dialog->_chips);

    QLabel* fieldsTitle = importDialogLine(QStringLiteral("importMappingFieldsTitle"),
                                           QStringLiteral("ربط الأعمدة (الحقول الظاهرة فقط)"),
                                           body, "strong");
    content->addWidget(fieldsTitle);
    content->addWidget(importDialogLine(
        QStringLiteral("importMappingNote"),
        QStringLiteral("إلزامي: اسم وهوية رب الأسرة فقط. الزوج/ة اختياري — إن لم تُملأ هويته/اسمه تُستورد العائلة بدون زوج/ة."),
        body, "details"));

    dialog->_fields = new QWidget(body);
    dialog->_fields->setObjectName(QStringLiteral("importMappingFields"));
    dialog->_fieldsLayout = new QVBoxLayout(dialog->_fields);
    dialog->_fieldsLayout->setContentsMargins(0, 0, 0, 0);
    dialog->_fieldsLayout->setSpacing(4);
    content->addWidget(dialog->_fields);
    content->addStretch();

    QPushButton* cancel = roleButton(QStringLiteral("importMappingCancel"), QStringLiteral("إلغاء"),
                                     ButtonRole::Text, dialog);
    QPushButton* confirm = roleButton(QStringLiteral("importMappingConfirm"),
                                      QStringLiteral("معاينة الاستيراد"), ButtonRole::Filled, dialog);
    // Neither button becomes the default on focus, so pressing Enter does not close the dialog
    // through them.
    cancel->setAutoDefault(false);
    confirm->setAutoDefault(false);
    cancel->setProperty(MessageBar::kBottomBarProperty, true);
    frame.buttons->addWidget(cancel);
    frame.buttons->addWidget(confirm);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, dialog, &ImportMappingDialog::_confirm);

    // _buildFields must run before _refreshChips, because _refreshChips fills the per-field lines
    // that _buildFields registers.
    dialog->_buildFields();
    dialog->_refreshChips();

    // The answer is _result, which only _confirm sets; cancel, Escape and destruction all give
    // nullopt.
    return answerWhenClosed<std::optional<ImportDialogResult>>(
        dialog, [dialog](int) { return dialog->_result; }, std::nullopt);
}

void ImportMappingDialog::_chooseSheet(const QString& sheetName) {
    _sheetName = sheetName;
    try {
        _preview = _service->preview(_file, 0, sheetName);
    } catch (...) {
        // The earlier preview and its mapping stay; only the sheet's name has changed.
        return;
    }
    // A newly previewed sheet replaces every manual choice with the service's suggested mapping.
    _mapping = _preview.suggestedMapping;
    _headerRow->setText(headerRowText(_preview.headerRowIndex));
    _buildFields();
    _refreshChips();
}

void ImportMappingDialog::_buildFields() {
    // Old rows leave the layout now and are deleted later; their labels leave _mappedLines just
    // below, so _refreshChips never touches them.
    while (QLayoutItem* item = _fieldsLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    _mappedLines.clear();
    // Copied into each row's handler, so a choice is mapped back against the very options its
    // dropdown was filled with.
    const QStringList options = columnOptions(_preview.headerLabels);
    for (const ImportField field : dialogFields()) {
        const ImportFieldInfo& info = importFieldInfo(field);
        auto* row = new QWidget(_fields);
        row->setObjectName(QStringLiteral("importMappingRow_") + info.key);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 6, 0, 0);
        column->setSpacing(4);
        column->addWidget(fieldLabel(info.label, row));
        KeepValueComboBox* box = dropDown(QStringLiteral("importMappingField_") + info.key, options,
                                          KeepValueComboBox::Unlisted::Hold, row);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(20);
        // Example: column 2 shows options[3]. An unmapped field, or a column index past the
        // headers, shows the unmapped entry, while _mapping keeps whatever index it had.
        const int mapped = _mapping.value(field, -1);
        box->setValue(mapped >= 0 && mapped + 1 < options.size() ? options.at(mapped + 1)
                                                                 : kUnmapped);
        column->addWidget(box);
        QLabel* line = importDialogLine(QStringLiteral("importMappingMapped_") + info.key,
                                        QString(), row, "details");
        column->addWidget(line);
        _mappedLines.insert(field, line);
        connect(box, &KeepValueComboBox::valueChosen, this,
                [this, field, options](const QString& v) {
                    // The unmapped entry at index 0 becomes -1 and a label not found becomes -2;
                    // both remove the field's mapping.
                    _mapField(field, static_cast<int>(options.indexOf(v)) - 1);
                });
        _fieldsLayout->addWidget(row);
    }
}

void ImportMappingDialog::_mapField(ImportField field, int columnIndex) {
    if (columnIndex < 0) {
        _mapping.remove(field);
    } else {
        _mapping.insert(field, columnIndex);
    }
    _refreshChips();
}

void ImportMappingDialog::_refreshChips() {
    // Deleting the layout leaves its widgets behind; they are hidden now, so old chips disappear
    // at once, and deleted later.
    delete _chips->layout();
    for (QWidget* old : _chips->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    auto* layout = new QVBoxLayout(_chips);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    auto* flow = new FlowLayout;
    flow->setFlowDirection(Qt::RightToLeft);
    bool any = false;
    for (const ImportField field : dialogFields()) {
        const ImportFieldInfo& info = importFieldInfo(field);
        const auto it = _mapping.constFind(field);
        QLabel* line = _mappedLines.value(field);
        // An unmapped field clears and hides the line under its dropdown and gets no chip.
        if (it == _mapping.constEnd()) {
            if (line) {
                line->clear();
                line->hide();
            }
            continue;
        }
        const QString header = headerLabel(_preview.headerLabels, it.value());
        if (line) {
            line->setText(QStringLiteral("المربوط: ") + header);
            line->show();
        }
        auto* chip =
            new Chip(info.label + QStringLiteral(" ← ") + header, Chip::Style::Tag, _chips);
        chip->setObjectName(QStringLiteral("importMappingChip_") + info.key);
        flow->addWidget(chip);
        any = true;
    }
    // The title appears only with at least one chip, and the whole area is hidden when there are
    // none.
    if (any) {
        layout->addWidget(importDialogLine(QStringLiteral("importMappingChipsTitle"),
                                           QStringLiteral("الربط التلقائي المكتشف"), _chips,
                                           "strong"));
    }
    layout->addLayout(flow);
    _chips->setVisible(any);
}

void ImportMappingDialog::_confirm() {
    // Both head fields are required; otherwise a message shows and the dialog stays open.
    if (!_mapping.contains(ImportField::headName) || !_mapping.contains(ImportField::headId)) {
        MessageBar::show(this, QStringLiteral("يجب ربط اسم رب الأسرة وهوية رب الأسرة."));
        return;
    }
    QSet<int> columns;
    bool shared = false;
    // Any repeated column index sets shared. Example: name on column 0 and id on column 0 share
    // it.
    for (const int column : _mapping) {
        shared = shared || columns.contains(column);
        columns.insert(column);
    }
    // Sharing only warns; the dialog still closes with the mapping as it is.
    if (shared) {
        // The warning goes on the parent, since this dialog closes right after and deletes itself.
        if (QWidget* screen = parentWidget()) {
            MessageBar::show(
                screen,
                QStringLiteral("تنبيه: أكثر من حقل مربوط بنفس العمود. راجع الربط (مثلاً عمود #) قبل الاستيراد."),
                std::nullopt, kWarningMs);
        }
    }
    _result = ImportDialogResult{_sheetName, _preview.headerRowIndex, _mapping, _mode};
    accept();
}
