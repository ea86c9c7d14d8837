#pragma once

#include <QColor>

// The light colour scheme of the seed 0xFF2196F3: the Material 3 tones that the seed's tonal
// palettes give for each role.
struct AppColors {
    static constexpr QRgb kSeed = 0xFF2196F3;

    QColor primary{0x00, 0x61, 0xA4};
    QColor onPrimary{0xFF, 0xFF, 0xFF};
    QColor primaryContainer{0xD1, 0xE4, 0xFF};
    QColor onPrimaryContainer{0x00, 0x1D, 0x36};
    QColor secondary{0x53, 0x5F, 0x70};
    QColor onSecondary{0xFF, 0xFF, 0xFF};
    QColor secondaryContainer{0xD7, 0xE3, 0xF7};
    QColor onSecondaryContainer{0x10, 0x1C, 0x2B};
    QColor error{0xBA, 0x1A, 0x1A};
    QColor onError{0xFF, 0xFF, 0xFF};
    QColor surface{0xFD, 0xFC, 0xFF};
    QColor onSurface{0x1A, 0x1C, 0x1E};
    QColor surfaceVariant{0xDF, 0xE2, 0xEB};
    QColor onSurfaceVariant{0x43, 0x47, 0x4E};
    QColor outline{0x73, 0x77, 0x7F};
    QColor outlineVariant{0xC3, 0xC7, 0xCF};
    QColor inverseSurface{0x2F, 0x30, 0x33};
    QColor inverseOnSurface{0xF1, 0xF0, 0xF4};
    QColor inversePrimary{0x9E, 0xCA, 0xFF};
    // Not a tone of the seed: the screens' own background.
    QColor screenBackground{0xF5, 0xF5, 0xF5};
    QColor onboardingBackground{0xF5, 0xF7, 0xFA};
    QColor inputFill{0xFF, 0xFF, 0xFF};
    // Hover and disabled tones of the button roles.
    QColor primaryHover{0xEE, 0xF3, 0xFB};
    QColor secondaryContainerHover{0xC9, 0xD7, 0xEE};
    QColor disabledContent{0x8B, 0x90, 0x98};
    // The message bar's dark strip, the bottom navigation bar's fill and its hovered item, the
    // floating button's drop shadow.
    QColor messageBarBackground{0x32, 0x32, 0x32};
    QColor navigationBarBackground{0xF1, 0xF4, 0xFA};
    QColor navigationItemHover{0xE6, 0xEB, 0xF3};
    QColor floatingShadow{0x00, 0x00, 0x00, 0x28};
    // The dimming laid over a window under a sheet or a dialog that a press on it closes.
    QColor scrim{0x00, 0x00, 0x00, 0x73};
    // The amber of the import dialogs' notices (a stopped run, rows left out).
    QColor notice{0xB2, 0x6A, 0x00};
    // The green of the done marks (received, paid).
    QColor success{0x2E, 0x7D, 0x32};
};

// The one scheme every widget draws with.
inline const AppColors& appColors() {
    static const AppColors colors;
    return colors;
}
