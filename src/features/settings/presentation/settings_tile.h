#pragma once

#include <QColor>
#include <QPushButton>

#include "src/core/widgets/app_icons.h"

// One line of a settings section: a round tinted icon, the title in semi-bold over its
// subtitle, and an arrow at the end; the whole line is the button.
class SettingsTile : public QPushButton {
    Q_OBJECT
  public:
    SettingsTile(const QString& objectName, AppIcon icon, const QString& title,
                 const QString& subtitle, const QColor& color, bool tintTitle, QWidget* parent);

    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }

    QSize sizeHint() const override;

  private:
    QString title_;
    QString subtitle_;
};
