/*
 * Asks for a file name in a right-to-left modal dialog with a note, a labelled line field, and
 * cancel and continue buttons. The continue button and Enter in the field both go through
 * _continue, which accepts only when the trimmed text is not empty. askAsync shows the dialog
 * without a nested loop and deletes it when it closes. It settles a shared promise once: with the
 * trimmed name when the dialog is accepted, or with nullopt when it is rejected or destroyed
 * first.
 */
#include "src/core/widgets/excel_name_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "src/core/widgets/form_builders.h"

ExcelNameDialog::ExcelNameDialog(const QString& initialName, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("excelNameDialog"));
    setWindowTitle(QStringLiteral("اسم الملف"));
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    QLabel* note = textLabel(
        QStringLiteral("excelNameDialogNote"),
        QStringLiteral("بعد التأكيد ستفتح نافذة النظام لاختيار مكان الحفظ. يمكنك هناك تعديل الاسم "
                       "أو المجلد إن دعم النظام ذلك."),
        this);
    note->setAlignment(kArabicAlignment | Qt::AlignTop);
    setFontSize(note, 12);

    QLabel* label = fieldLabel(QStringLiteral("اسم الملف"), this);
    _field = lineField(QStringLiteral("excelNameDialogField"), this);
    _field->setPlaceholderText(QStringLiteral("يُضاف .xlsx تلقائياً إن لزم"));
    _field->setText(initialName);
    label->setBuddy(_field);

    const DialogButtonRow buttons =
        dialogButtonRow(this, {QStringLiteral("excelNameDialogCancel"), QStringLiteral("إلغاء")},
                        {QStringLiteral("excelNameDialogConfirm"), QStringLiteral("متابعة")});
    _cancel = buttons.cancel;
    _confirm = buttons.confirm;
    // The click and Enter share one check, so neither of them can accept a blank name.
    connect(_confirm, &QPushButton::clicked, this, &ExcelNameDialog::_continue);
    connect(_field, &QLineEdit::returnPressed, this, &ExcelNameDialog::_continue);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(note);
    layout->addWidget(label);
    layout->addWidget(_field);
    layout->addLayout(buttons.layout);
    chainTabOrder({_field, _cancel, _confirm});
    setMinimumWidth(360);
    _field->setFocus();
}

QString ExcelNameDialog::typedName() const {
    return _field->text().trimmed();
}

void ExcelNameDialog::_continue() {
    if (!typedName().isEmpty()) {
        accept();
    }
}

QFuture<std::optional<QString>> ExcelNameDialog::askAsync(QWidget* parent,
                                                          const QString& initialName) {
    // The promise is shared by both slots so either can finish it; start puts the future in the
    // running state before it is returned.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    auto* dialog = new ExcelNameDialog(initialName, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With no parent there is no window to block, so the whole application is blocked.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    const auto answer = [promise](std::optional<QString> name) {
        // Whichever slot runs first settles the future; a later call finds it finished and
        // returns, so the future never gets a second result.
        if (promise->future().isFinished()) {
            return;
        }
        promise->addResult(std::move(name));
        promise->finish();
    };
    // The dialog is the context object, and the slot reads typedName from the dialog while the
    // dialog still exists.
    connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        answer(result == QDialog::Accepted ? std::optional<QString>(dialog->typedName())
                                           : std::nullopt);
    });
    // Settles with nothing when the dialog is destroyed before it finishes, for example together
    // with its parent.
    connect(dialog, &QObject::destroyed, [answer] { answer(std::nullopt); });
    dialog->show();
    return promise->future();
}
