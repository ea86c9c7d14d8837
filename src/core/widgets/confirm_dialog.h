#pragma once

#include <QDialog>
#include <QFuture>
#include <QString>

class QLabel;
class QPushButton;

// A question with a safe choice (a plain button) and an action (a filled button). Closing the
// dialog any other way counts as the safe choice. The dialog is as wide as its text on one line
// within bounds, and as tall as the text wrapped at that width.
class ConfirmDialog : public QDialog {
    Q_OBJECT
  public:
    // Ordinary: Enter chooses the action. Destructive (the action deletes): the action is a
    // danger button and Enter chooses the safe one.
    enum class Kind { Ordinary, Destructive };

    ConfirmDialog(const QString& title, const QString& text, const QString& confirmLabel,
                  const QString& cancelLabel, QWidget* parent = nullptr,
                  Kind kind = Kind::Ordinary);

    // True only when the user chose the action.
    static bool ask(QWidget* parent, const QString& title, const QString& text,
                    const QString& confirmLabel, const QString& cancelLabel,
                    Kind kind = Kind::Ordinary);
    // The same question without a nested event loop: window-modal, answered through the future
    // (false also when the dialog goes with its parent unanswered).
    static QFuture<bool> askAsync(QWidget* parent, const QString& title, const QString& text,
                                  const QString& confirmLabel, const QString& cancelLabel,
                                  Kind kind = Kind::Ordinary);

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

    QSize sizeHint() const override;

  private:
    QLabel* title_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
