#pragma once

#include <QDialog>
#include <QVector>

#include "src/features/aid_distribution/presentation/aid_distribution_screen.h"

class QCheckBox;

// Which of the aid export's 17 columns to write; all chosen when it opens. Right to left.
class AidDistributionScreen::AidExportColumnsDialog : public QDialog {
  public:
    static const QStringList& labels();

    explicit AidExportColumnsDialog(QWidget* parent);
    // The flags chosen when the dialog was accepted.
    const QVector<bool>& mask() const { return _mask; }

  private:
    void _setAll(bool value);
    void _export();

    QVector<bool> _mask;
    QVector<QCheckBox*> _boxes;
};
