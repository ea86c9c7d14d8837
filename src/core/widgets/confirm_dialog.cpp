#include "src/core/widgets/confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "src/core/widgets/form_builders.h"

namespace {

constexpr int kMinWidth = 320;
constexpr int kMaxWidth = 480;
constexpr int kSide = 24;
// Room at each end of a wrapped line for letters whose ink reaches past their advance, as an
// Arabic line's last letter can: the label paints there, its text wraps inside it.
constexpr int kInkRoom = 6;

QLabel* wrappedLabel(const QString& objectName, const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setContentsMargins(kInkRoom, 0, kInkRoom, 0);
    return label;
}

}  // namespace

ConfirmDialog::ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel,
                             const QString& cancelLabel, QWidget* parent, Kind kind)
    : QDialog(parent) {
    setObjectName(QStringLiteral("confirmDialog"));
    setWindowTitle(title);
    setModal(true);

    title_ = wrappedLabel(QStringLiteral("confirmDialogTitle"), title, this);
    title_->setStyleSheet(QStringLiteral("font-size: 20px;"));
    title_->setVisible(!title.isEmpty());
    text_ = wrappedLabel(QStringLiteral("confirmDialogText"), text, this);

    // Enter confirms, Escape cancels; Enter keeps what a destructive action would delete.
    const bool destructive = kind == Kind::Destructive;
    const DialogButtonRow buttons =
        dialogButtonRow(this, {QStringLiteral("confirmDialogCancel"), cancelLabel},
                        {QStringLiteral("confirmDialogConfirm"), confirmLabel},
                        destructive ? ButtonRole::Danger : ButtonRole::Filled, destructive);
    cancel_ = buttons.cancel;
    confirm_ = buttons.confirm;
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSide - kInkRoom, 24, kSide - kInkRoom, 16);
    layout->setSpacing(16);
    layout->addWidget(title_);
    layout->addWidget(text_);
    layout->addLayout(buttons.layout);
    setMinimumWidth(kMinWidth);
}

// A window sized by its layout takes its width from here and its height from the layout at that
// width: the text wrapped as it will be drawn.
QSize ConfirmDialog::sizeHint() const {
    int line = 0;
    for (const QLabel* label : {title_, text_}) {
        if (!label->isHidden()) {
            const QMargins room = label->contentsMargins();
            line = std::max(line, label->fontMetrics().horizontalAdvance(label->text()) +
                                      room.left() + room.right());
        }
    }
    const QMargins margins = layout()->contentsMargins();
    const int width =
        std::max(std::clamp(line + margins.left() + margins.right(), kMinWidth, kMaxWidth),
                 layout()->minimumSize().width());
    return {width, layout()->totalHeightForWidth(width)};
}

bool ConfirmDialog::ask(QWidget* parent, const QString& title, const QString& text,
                        const QString& confirmLabel, const QString& cancelLabel, Kind kind) {
    QPointer<ConfirmDialog> dialog =
        new ConfirmDialog(title, text, confirmLabel, cancelLabel, parent, kind);
    const int result = dialog->exec();
    // The parent may have gone while the dialog ran its own loop.
    delete dialog.data();
    return result == QDialog::Accepted;
}

QFuture<bool> ConfirmDialog::askAsync(QWidget* parent, const QString& title, const QString& text,
                                      const QString& confirmLabel, const QString& cancelLabel,
                                      Kind kind) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto* dialog = new ConfirmDialog(title, text, confirmLabel, cancelLabel, parent, kind);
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
