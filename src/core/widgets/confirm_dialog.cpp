#include "src/core/widgets/confirm_dialog.h"
#include "src/core/theme/button_role.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>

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

    cancel_ = new QPushButton(cancelLabel, this);
    cancel_->setObjectName(QStringLiteral("confirmDialogCancel"));
    setButtonRole(cancel_, ButtonRole::Text);
    cancel_->setAutoDefault(false);
    confirm_ = new QPushButton(confirmLabel, this);
    confirm_->setObjectName(QStringLiteral("confirmDialogConfirm"));
    setButtonRole(confirm_, ButtonRole::Filled);
    confirm_->setAutoDefault(false);
    // Enter confirms, Escape cancels.
    confirm_->setDefault(true);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(titleLabel);
    layout->addWidget(textLabel);
    layout->addLayout(buttons);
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
