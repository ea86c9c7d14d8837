#pragma once

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>

#include "src/core/theme/app_theme.h"

namespace testsupport {

// The app's theme (style, palette, font, stylesheet) for the life of the scope, as the root view
// applies it; what was there before comes back after, so the tests after run as they would alone.
class AppThemeScope {
  public:
    AppThemeScope()
        : font_(QApplication::font()),
          palette_(QApplication::palette()),
          styleSheet_(qApp->styleSheet()) {
        AppTheme::light().applyTo(*qApp);
    }
    ~AppThemeScope() {
        qApp->setStyleSheet(styleSheet_);
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }
    AppThemeScope(const AppThemeScope&) = delete;
    AppThemeScope& operator=(const AppThemeScope&) = delete;

  private:
    QFont font_;
    QPalette palette_;
    QString styleSheet_;
};

}  // namespace testsupport
