#pragma once

#include <QList>
#include <QVector>
#include <QWidget>

#include "platform/async/action_runner.h"
#include "platform/providers/providers.h"

class BusySpinner;
class QCheckBox;
class QLabel;
class QPushButton;
class ScreenActionRunner;

// "/settings-export": the whole register to a workbook with the columns the user ticks (31, as
// the families export has them), with four presets. Never passes family ids or matches.
class SettingsExportScreen : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsExportScreen(vprov::ProviderContainer& container, QWidget* parent = nullptr);

    bool isBusy() const;
    const QVector<bool>& mask() const { return _mask; }

  private:
    void _setAll(bool flag);
    void _familyOnly();
    void _membersOnly();
    void _setMask(QVector<bool> mask);
    void _export();
    void _render();

    vprov::ProviderContainer& _container;
    ScreenActionRunner* _actions = nullptr;
    const vasync::ActionRunner::Action _exporting;
    QVector<bool> _mask;

    QList<QPushButton*> _presets;
    QList<QCheckBox*> _rows;
    QPushButton* _exportButton = nullptr;
    BusySpinner* _spinner = nullptr;
};
