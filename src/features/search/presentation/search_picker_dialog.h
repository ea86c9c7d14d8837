#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;
class QPushButton;

// A multiple choice over a fixed list: one tick row per label, "تم" to take the ticks and
// "إلغاء" (or closing the dialog) to leave everything as it was. The ticks live in the
// dialog alone until it is accepted.
class SearchPickerDialog : public QDialog {
    Q_OBJECT
  public:
    SearchPickerDialog(const QString& title, const QStringList& labels, const QList<bool>& ticked,
                       QWidget* parent = nullptr);

    // The rows' ticks, in the list's order.
    QList<bool> ticks() const;

  private:
    QList<QCheckBox*> rows_;
};
