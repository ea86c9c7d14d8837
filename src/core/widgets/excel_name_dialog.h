#pragma once

#include <QDialog>
#include <QFuture>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

// Asks for an export's file name before the platform's save dialog, right to left. Continuing
// with a blank field does nothing; cancelling or closing the dialog gives nothing.
class ExcelNameDialog : public QDialog {
    Q_OBJECT
  public:
    ExcelNameDialog(const QString& initialName, QWidget* parent = nullptr);

    // Window-modal over the parent's window, answered through the future with the typed name
    // trimmed (nothing also when the dialog goes with its parent unanswered).
    static QFuture<std::optional<QString>> askAsync(QWidget* parent, const QString& initialName);

    QLineEdit* nameField() const { return _field; }
    QPushButton* confirmButton() const { return _confirm; }
    QPushButton* cancelButton() const { return _cancel; }
    // The accepted name, trimmed.
    QString typedName() const;

  private:
    void _continue();

    QLineEdit* _field = nullptr;
    QPushButton* _confirm = nullptr;
    QPushButton* _cancel = nullptr;
};
