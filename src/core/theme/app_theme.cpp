#include "src/core/theme/app_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyleFactory>

namespace {

QString rgb(const QColor& c) {
    return c.name(QColor::HexRgb);
}

QPalette paletteOf(const AppColors& c) {
    QPalette p;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, c.screenBackground);
        p.setColor(group, QPalette::WindowText, c.onSurface);
        p.setColor(group, QPalette::Base, c.inputFill);
        p.setColor(group, QPalette::AlternateBase, c.surfaceVariant);
        p.setColor(group, QPalette::Text, c.onSurface);
        p.setColor(group, QPalette::PlaceholderText, c.onSurfaceVariant);
        p.setColor(group, QPalette::Button, c.surface);
        p.setColor(group, QPalette::ButtonText, c.primary);
        p.setColor(group, QPalette::BrightText, c.onError);
        p.setColor(group, QPalette::Highlight, c.primary);
        p.setColor(group, QPalette::HighlightedText, c.onPrimary);
        p.setColor(group, QPalette::Link, c.primary);
        p.setColor(group, QPalette::ToolTipBase, c.inverseSurface);
        p.setColor(group, QPalette::ToolTipText, c.inverseOnSurface);
        p.setColor(group, QPalette::Light, c.surface);
        p.setColor(group, QPalette::Midlight, c.surfaceVariant);
        p.setColor(group, QPalette::Mid, c.outlineVariant);
        p.setColor(group, QPalette::Dark, c.outline);
        p.setColor(group, QPalette::Shadow, c.onSurface);
    }
    QColor disabledText = c.onSurface;
    disabledText.setAlphaF(0.38f);
    for (QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    p.setColor(QPalette::Disabled, QPalette::Window, c.screenBackground);
    p.setColor(QPalette::Disabled, QPalette::Base, c.screenBackground);
    p.setColor(QPalette::Disabled, QPalette::Button, c.surfaceVariant);
    return p;
}

QString styleSheetOf(const AppColors& c) {
    QString disabledFill = rgb(c.onSurface);
    QString sheet = QStringLiteral(R"(
QWidget#appBar { background: %1; }
QLabel#appBarTitle { font-size: 20px; color: %2; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox {
    background: %3; color: %2; border: 1px solid %4; border-radius: 12px;
    padding: 10px 12px; min-height: 24px;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus {
    border: 2px solid %5; padding: 9px 11px;
}
QLineEdit:disabled { color: %6; border-color: %7; }
QPushButton[buttonRole="filled"] {
    background: %5; color: %8; border: none; border-radius: 20px;
    padding: 10px 24px; min-height: 20px; font-weight: 600;
}
QPushButton[buttonRole="filled"]:hover { background: %9; }
QPushButton[buttonRole="filled"]:pressed { background: %10; }
QPushButton[buttonRole="filled"]:disabled { background: %7; color: %6; }
QPushButton[buttonRole="text"] {
    background: transparent; color: %5; border: none; border-radius: 20px; padding: 10px 12px;
    font-weight: 600;
}
QPushButton[buttonRole="text"]:hover { background: %11; }
QFrame[card="true"] { background: %1; border: 1px solid %12; border-radius: 12px; }
QLabel[fieldLabel="true"] { color: %13; font-size: 12px; }
)")
                        .arg(rgb(c.surface), rgb(c.onSurface), rgb(c.inputFill), rgb(c.outline),
                             rgb(c.primary), disabledFill, rgb(c.outlineVariant),
                             rgb(c.onPrimary), rgb(c.primary.lighter(112)))
                        .arg(rgb(c.primary.darker(115)), rgb(c.primaryContainer),
                             rgb(c.outlineVariant), rgb(c.onSurfaceVariant));
    sheet += QStringLiteral(R"(
QPushButton[buttonRole="tonal"] {
    background: %1; color: %2; border: none; border-radius: 20px; padding: 10px 20px;
    font-weight: 600;
}
QPushButton[buttonRole="tonal"]:hover { background: %3; }
QPushButton[buttonRole="tonal"]:focus { border: 2px solid %4; padding: 8px 18px; }
QPushButton[buttonRole="tonal"]:disabled { background: %5; color: %6; }
QPushButton[buttonRole="outlined"] {
    background: transparent; color: %4; border: 1px solid %7; border-radius: 20px;
    padding: 9px 16px; font-weight: 600;
}
QPushButton[buttonRole="outlined"]:hover { background: %8; }
QPushButton[buttonRole="outlined"]:focus { border: 2px solid %4; padding: 8px 15px; }
QPushButton[buttonRole="outlined"]:disabled { color: %6; border-color: %9; }
QPushButton[buttonRole="danger"] {
    background: %10; color: %11; border: none; border-radius: 20px;
    padding: 10px 24px; min-height: 20px; font-weight: 600;
}
QPushButton[buttonRole="danger"]:hover { background: %12; }
QPushButton[buttonRole="danger"]:disabled { background: %9; color: %6; }
)")
                 .arg(rgb(c.secondaryContainer), rgb(c.onSecondaryContainer),
                      rgb(c.secondaryContainerHover), rgb(c.primary), rgb(c.surfaceVariant),
                      rgb(c.disabledContent), rgb(c.outline), rgb(c.primaryHover),
                      rgb(c.outlineVariant))
                 .arg(rgb(c.error), rgb(c.onError), rgb(c.error.lighter(112)));
    // An open drop-down as a plain list under or over its box: whole, or with a scroll bar past
    // the visible count. The style's menu-like popup sized it a few pixels short of its rows and
    // then hid the last one under a scroller arrow.
    sheet += QStringLiteral("QComboBox { combobox-popup: 0; }\n");
    // The add-family form's save bar, under its scrolling fields.
    sheet += QStringLiteral(R"(
QWidget#addFamilySaveBar { background: %1; border-top: 1px solid %2; }
)")
                 .arg(rgb(c.surface), rgb(c.surfaceVariant));
    // The title of a screen that is not built yet.
    sheet += QStringLiteral(R"(
QLabel#placeholderTitle { font-size: 22px; color: %1; }
)")
                 .arg(rgb(c.onSurfaceVariant));
    // A form field's message under it; the family details' two compact actions by its heading.
    sheet += QStringLiteral(R"(
QLabel[fieldError="true"] { color: %1; font-size: 12px; }
QPushButton#familyDetailsEditButton, QPushButton#familyDetailsDeleteButton {
    padding: 8px 20px; min-height: 0px;
}
QPushButton#familyDetailsDeleteButton:focus { border: 2px solid %2; }
)")
                 .arg(rgb(c.error), rgb(c.onSurface));
    // Lines between parts; the search form's foot bar, section headers and compact buttons.
    sheet += QStringLiteral(R"(
QFrame[divider="true"] { color: %1; }
QWidget#searchFootBar { background: %2; border-top: 1px solid %1; }
QPushButton[sectionHeader="true"] { border: none; background: transparent; text-align: right; }
QPushButton[sectionHeader="true"]:focus { background: %3; border-radius: 12px; }
QPushButton[sectionHeader="true"] QLabel { color: %4; }
QWidget#searchScreen QPushButton[buttonRole="outlined"] { border-radius: 18px; padding: 7px 18px; }
QWidget#searchScreen QPushButton[buttonRole="outlined"]:hover { background: %5; }
QWidget#searchScreen QPushButton[buttonRole="outlined"]:focus { padding: 6px 17px; }
QWidget#searchScreen QPushButton[buttonRole="outlined"]:disabled { color: %6; }
QWidget#searchScreen QPushButton[buttonRole="tonal"] { border-radius: 18px; padding: 8px 16px; }
QWidget#searchScreen QPushButton[buttonRole="tonal"]:hover { background: %7; }
QWidget#searchScreen QPushButton[buttonRole="tonal"]:focus { padding: 6px 14px; }
)")
                 .arg(rgb(c.outlineVariant), rgb(c.surface),
                      QStringLiteral("rgba(%1, %2, %3, 0.08)")
                          .arg(c.primary.red())
                          .arg(c.primary.green())
                          .arg(c.primary.blue()),
                      rgb(c.onSurface), rgb(c.primaryContainer), rgb(c.outline),
                      rgb(c.secondaryContainer.darker(106)));
    // One focus ring a button: the role's own ring below, and no focus rectangle of the style
    // drawn inside it (a tool button left to the style keeps the style's mark, its only one).
    // Each ring's padding gives back its border, so focus moves nothing.
    sheet += QStringLiteral(R"(
QPushButton, QToolButton { outline: none; }
QToolButton[autoRaise="true"] { border: 2px solid transparent; border-radius: 8px; padding: 2px; }
QToolButton[autoRaise="true"]:hover { background: %3; }
QToolButton[autoRaise="true"]:pressed { background: %4; }
QToolButton[autoRaise="true"]:focus { border-color: %2; }
QPushButton[buttonRole="filled"]:focus, QPushButton[buttonRole="danger"]:focus {
    border: 2px solid %1; padding: 8px 22px;
}
QPushButton[buttonRole="text"]:focus { border: 2px solid %2; padding: 8px 10px; }
)")
                 .arg(rgb(c.onSurface), rgb(c.primary), rgb(c.navigationItemHover),
                      rgb(c.secondaryContainer));
    // The kit's date field, drawn as the other fields.
    sheet += QStringLiteral(R"(
QDateEdit {
    background: %1; color: %2; border: 1px solid %3; border-radius: 12px;
    padding: 10px 12px; min-height: 24px;
}
QDateEdit:focus { border: 2px solid %4; padding: 9px 11px; }
)")
                 .arg(rgb(c.inputFill), rgb(c.onSurface), rgb(c.outline), rgb(c.primary));
    // The settings screen's tiles: a whole line as one quiet button, its texts in the body's
    // tones (the sensitive section colours its own titles).
    sheet += QStringLiteral(R"(
QPushButton[settingsTile="true"] { border: none; background: transparent; text-align: right; }
QPushButton[settingsTile="true"]:hover { background: %1; border-radius: 12px; }
QPushButton[settingsTile="true"]:focus { background: %1; border-radius: 12px; }
QPushButton[settingsTile="true"] QLabel { color: %2; }
QPushButton[settingsTile="true"] QLabel[tileSubtitle="true"] { color: %3; }
QLabel[cardHeading="true"] { color: %2; }
)")
                 .arg(QStringLiteral("rgba(%1, %2, %3, 0.08)")
                          .arg(c.primary.red())
                          .arg(c.primary.green())
                          .arg(c.primary.blue()),
                      rgb(c.onSurface), rgb(c.onSurfaceVariant));
    // The import screen's choice cards and options sheet, the tones of the import dialogs' lines,
    // and the export screen's outlined button.
    sheet += QStringLiteral(R"(
QPushButton[importChoiceCard="true"] {
    background: %1; border: 1px solid %2; border-radius: 16px; text-align: right; padding: 0;
    margin: 1px;
}
QPushButton[importChoiceCard="true"]:hover { border: 1px solid %3; }
QPushButton[importChoiceCard="true"][emphasised="true"] { background: %4; border: 1px solid %3; }
QPushButton[importChoiceCard="true"]:focus { border: 2px solid %3; margin: 0; }
QPushButton[importChoiceCard="true"] QLabel { color: %5; background: transparent; }
QPushButton[importChoiceCard="true"] QLabel[importChoiceSubtitle="true"] { color: %6; }
QPushButton[importChoiceCard="true"] QLabel:disabled { color: %7; }
QLabel[importChoiceBadge="true"] { background: %8; border-radius: 22px; }
QPushButton[emphasised="true"] QLabel[importChoiceBadge="true"] { background: %1; }
QPushButton[importChoiceCard="true"][sheetEntry="true"] { border: none; background: transparent; }
QPushButton[importChoiceCard="true"][sheetEntry="true"]:hover,
QPushButton[importChoiceCard="true"][sheetEntry="true"]:focus { background: %9; border-radius: 12px; }
QFrame#importOptionsPanel { background: %1; border-top-left-radius: 20px; border-top-right-radius: 20px; }
QFrame#importOptionsHandle { background: %2; border-radius: 2px; }
)")
                 .arg(rgb(c.surface), rgb(c.outlineVariant), rgb(c.primary),
                      rgb(c.primaryContainer), rgb(c.onSurface), rgb(c.onSurfaceVariant),
                      rgb(c.disabledContent), rgb(c.surfaceVariant), rgb(c.primaryHover));
    sheet += QStringLiteral(R"(
QLabel[importTone="strong"] { font-weight: bold; }
QLabel[importTone="notice"] { color: %1; }
QLabel[importTone="alert"] { color: %2; }
QLabel[importTone="details"] { color: %3; font-size: 12px; }
QLabel[importTone="box"] { background: %4; border-radius: 8px; padding: 8px; }
QPushButton[familyExportCta="true"] {
    background: transparent; color: %5; border: 1px solid %5; border-radius: 8px;
    min-height: 46px; max-height: 46px; padding: 0 16px;
}
QPushButton[familyExportCta="true"]:hover { background: %6; }
QPushButton[familyExportCta="true"]:focus { border: 2px solid %5; padding: 0 15px; }
QPushButton[familyExportCta="true"]:disabled { color: %7; border: 1px solid %8; }
)")
                 .arg(rgb(c.notice), rgb(c.error), rgb(c.onSurfaceVariant),
                      rgb(c.secondaryContainer), rgb(c.primary), rgb(c.primaryHover),
                      rgb(c.disabledContent), rgb(c.outlineVariant));
    return sheet;
}

QFont fontOf() {
    QFont font;
    // Latin first, then the Arabic faces, then colour pictographs (the system's fallback would
    // draw them from a monochrome symbol face); DejaVu Sans for whatever none has.
#ifdef Q_OS_WIN
    // Windows has its own colour face, and where it has none (older systems, wine) the symbols
    // face the program brings draws them. Only families the system has are named: for one it
    // lacks, Windows hands out a stand-in face of its own, whose metrics can make a line millions
    // of pixels wide, or crash the text engine.
    QStringList families = {QStringLiteral("Noto Sans"),        QStringLiteral("Noto Sans Arabic"),
                            QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Segoe UI Emoji"),
                            QStringLiteral("Noto Sans Symbols2"), QStringLiteral("DejaVu Sans")};
    families.removeIf([](const QString& family) { return !QFontDatabase::hasFamily(family); });
    font.setFamilies(families);
#else
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans Arabic"),
                      QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Noto Color Emoji"),
                      QStringLiteral("DejaVu Sans")});
#endif
    font.setPixelSize(14);
    return font;
}

}  // namespace

AppTheme AppTheme::light() {
    AppTheme theme;
    theme.palette = paletteOf(theme.colors);
    theme.font = fontOf();
    theme.styleSheet = styleSheetOf(theme.colors);
    return theme;
}

void AppTheme::applyTo(QApplication& app) const {
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
    }
    QApplication::setPalette(palette);
    QApplication::setFont(font);
    app.setStyleSheet(styleSheet);
}
