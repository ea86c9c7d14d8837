#pragma once

#include "src/core/widgets/keep_value_combo_box.h"

// The search form's drop-down: its value at the right edge and the arrow at the left, as an
// Arabic field reads, drawn in the theme's outlined field look.
class SearchSelector : public KeepValueComboBox {
    Q_OBJECT
  public:
    explicit SearchSelector(const QStringList& options, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
