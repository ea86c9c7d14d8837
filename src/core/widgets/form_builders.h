#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <initializer_list>

#include "src/core/theme/button_role.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/keep_value_combo_box.h"

class QCheckBox;
class QDateEdit;
class QDialog;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QWidget;

// Arabic text reads from the right in the application's left-to-right frame.
inline constexpr Qt::Alignment kArabicAlignment = Qt::AlignRight | Qt::AlignAbsolute;
inline constexpr Qt::Alignment kArabicLine = kArabicAlignment | Qt::AlignVCenter;

// The small caption above a form field.
QLabel* fieldLabel(const QString& text, QWidget* parent);

// A one-line plain-text label; a text from the user never turns into rich text.
QLabel* plainLabel(const QString& objectName, QWidget* parent,
                   Qt::Alignment alignment = kArabicLine);

// A plain-text label that wraps.
QLabel* textLabel(const QString& objectName, const QString& text, QWidget* parent);

// A "label: value" line of Arabic text as shown: the label as written (its ": " included), then
// the value with its left-to-right runs (dates, ids, phones, Latin names) isolated, so that the
// Arabic around them does not reorder them. For display only; stored texts keep their form.
QString labelledValue(const QString& label, const QString& value);

// Sets the widget's font to a pixel size and weight.
void setFontSize(QWidget* widget, int pixelSize, QFont::Weight weight = QFont::Normal);

// A one-line field that takes a text of any length.
QLineEdit* lineField(const QString& objectName, QWidget* parent);

// The value fields below take the mouse wheel only while they have the keyboard focus; otherwise
// the wheel scrolls the page they stand on (WheelGuard).
KeepValueComboBox* dropDown(const QString& objectName, const QStringList& options,
                            KeepValueComboBox::Unlisted unlisted, QWidget* parent);

QSpinBox* spinField(const QString& objectName, int minimum, int maximum, QWidget* parent);

// A date as the register writes it, yyyy-MM-dd.
QDateEdit* dateField(const QString& objectName, QWidget* parent);

// A tick box that reads right to left: the box beside the Arabic label's start.
QCheckBox* tickBox(const QString& objectName, const QString& text, QWidget* parent);

// A flat icon button with its tip as tooltip and accessible name; `color` as appIcon takes it.
QToolButton* iconButton(const QString& objectName, AppIcon icon, const QString& tip,
                        QWidget* parent, int iconSize = 22, const QColor& color = QColor());

QPushButton* roleButton(const QString& objectName, const QString& text, ButtonRole role,
                        QWidget* parent);

// A dialog's closing buttons, at its foot on the right: the quiet one (which rejects the
// dialog) then the main one, the default unless `cancelIsDefault`. The caller connects the
// main button.
struct DialogButtonRow {
    QHBoxLayout* layout = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* confirm = nullptr;
};
struct DialogButtonSpec {
    QString objectName;
    QString text;
};
DialogButtonRow dialogButtonRow(QDialog* dialog, const DialogButtonSpec& cancel,
                                const DialogButtonSpec& confirm,
                                ButtonRole confirmRole = ButtonRole::Filled,
                                bool cancelIsDefault = false);

// The frame of a notice dialog: its title, then `text` in a frameless scroll area that takes the
// spare height (never a horizontal bar), then the buttons row at the foot. Returns the scroll
// area.
QScrollArea* noticeFrame(QDialog* dialog, QWidget* title, QWidget* text, QLayout* buttons);

// Tab goes through the widgets in this order.
void chainTabOrder(std::initializer_list<QWidget*> widgets);
