#include "src/core/widgets/confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

#include "src/core/widgets/form_builders.h"

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel,
                             const QString& cancelLabel, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setModal(true);

    auto* titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("confirmDialogTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 20px;"));
    titleLabel->setWordWrap(true);
    titleLabel->setVisible(!title.isEmpty());

    auto* textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("confirmDialogText"));
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setText(text);
    textLabel->setWordWrap(true);

    // Enter confirms, Escape cancels.
    const DialogButtonRow buttons =
        dialogButtonRow(this, {QStringLiteral("confirmDialogCancel"), cancelLabel},
                        {QStringLiteral("confirmDialogConfirm"), confirmLabel});
    cancel_ = buttons.cancel;
    confirm_ = buttons.confirm;
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(titleLabel);
    layout->addWidget(textLabel);
    layout->addLayout(buttons.layout);
    setMinimumWidth(320);
}

bool ConfirmDialog::ask(QWidget* parent, const QString& title, const QString& text,
                        const QString& confirmLabel, const QString& cancelLabel) {
    QPointer<ConfirmDialog> dialog =
        new ConfirmDialog(title, text, confirmLabel, cancelLabel, parent);
    const int result = dialog->exec();
    // The parent may have gone while the dialog ran its own loop.
    delete dialog.data();
    return result == QDialog::Accepted;
}

QFuture<bool> ConfirmDialog::askAsync(QWidget* parent, const QString& title, const QString& text,
                                      const QString& confirmLabel, const QString& cancelLabel) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* dialog = new ConfirmDialog(title, text, confirmLabel, cancelLabel, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    const auto answer = [promise](bool yes) {
        if (promise->future().isFinished()) {
            return;
        }
        promise->addResult(yes);
        promise->finish();
    };
    connect(dialog, &QDialog::finished, dialog,
            [answer](int result) { answer(result == QDialog::Accepted); });
    connect(dialog, &QObject::destroyed, [answer] { answer(false); });
    dialog->show();
    return promise->future();
}
