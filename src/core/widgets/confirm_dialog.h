#pragma once

#include <QDialog>
#include <QFuture>
#include <QString>

class QPushButton;

// A question with a safe choice (a plain button) and an action (a filled button). Closing the
// dialog any other way counts as the safe choice.
class ConfirmDialog : public QDialog {
    Q_OBJECT
  public:
    ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel,
                  const QString& cancelLabel, QWidget* parent = nullptr);

    // True only when the user chose the action.
    static bool ask(QWidget* parent, const QString& title, const QString& text,
                    const QString& confirmLabel, const QString& cancelLabel);
    // The same question without a nested event loop: window-modal, answered through the future
    // (false also when the dialog goes with its parent unanswered).
    static QFuture<bool> askAsync(QWidget* parent, const QString& title, const QString& text,
                                  const QString& confirmLabel, const QString& cancelLabel);

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
