#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

#include "src/core/theme/app_colors.h"

class QApplication;

// The application's one light theme: the seed's scheme as a palette, and one stylesheet for
// what a palette cannot say (centred app-bar titles, outlined white inputs with 12-px corners,
// filled buttons, cards).
struct AppTheme {
    AppColors colors;
    QPalette palette;
    QFont font;
    QString styleSheet;

    // Built anew on each call.
    static AppTheme light();

    // Fusion style, the palette, the font and the stylesheet for the whole application.
    void applyTo(QApplication& app) const;
};
