/*
 * Factory functions that create a configured Qt widget under the given parent and return it, so
 * screens build labels, fields and buttons the same way. Labels get plain text and absolute right
 * alignment, and the value fields that react to the wheel get WheelGuard. dialogButtonRow and
 * noticeFrame put together a dialog's foot and body: the row's layout is meant for noticeFrame's
 * buttons argument, and the caller connects the confirm button itself.
 */
#include "src/core/widgets/form_builders.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "src/core/utils/bidi_text.h"
#include "src/core/widgets/wheel_guard.h"

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The format is set before the text, so a caption that contains markup is shown as written and
    // is never auto-detected as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // This dynamic property lets a stylesheet pick out field captions from other labels.
    label->setProperty("fieldLabel", true);
    label->setAlignment(kArabicLine);
    return label;
}

QLabel* plainLabel(const QString& objectName, QWidget* parent, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment);
    return label;
}

QLabel* textLabel(const QString& objectName, const QString& text, QWidget* parent) {
    // Built on plainLabel, so the default kArabicLine alignment applies.
    QLabel* label = plainLabel(objectName, parent);
    label->setText(text);
    label->setWordWrap(true);
    return label;
}

QString labelledValue(const QString& label, const QString& value) {
    // Only the value passes through isolateLatinRuns; the label is joined as given, with its own
    // ": " and spacing.
    return label + isolateLatinRuns(value);
}

void setFontSize(QWidget* widget, int pixelSize, QFont::Weight weight) {
    // Starting from the widget's current font keeps its family and other attributes, so only the
    // size and weight change.
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    widget->setFont(font);
}

QLineEdit* lineField(const QString& objectName, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    // AlignAbsolute keeps the text at the right even under a right-to-left direction, where a
    // plain AlignRight would flip to the left.
    field->setAlignment(kArabicAlignment);
    // A pasted text is kept whole; a screen that wants a limit sets its own.
    field->setMaxLength(std::numeric_limits<int>::max());
    return field;
}

KeepValueComboBox* dropDown(const QString& objectName, const QStringList& options,
                            KeepValueComboBox::Unlisted unlisted, QWidget* parent) {
    // The options and the Unlisted policy are fixed here; the value is set later with setValue.
    auto* box = new KeepValueComboBox(options, unlisted, parent);
    box->setObjectName(objectName);
    WheelGuard::install(box);
    return box;
}

QSpinBox* spinField(const QString& objectName, int minimum, int maximum, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(objectName);
    // QSpinBox handles a maximum below the minimum itself by making the minimum the only allowed
    // value.
    field->setRange(minimum, maximum);
    WheelGuard::install(field);
    return field;
}

QDateEdit* dateField(const QString& objectName, QWidget* parent) {
    auto* field = new QDateEdit(parent);
    field->setObjectName(objectName);
    // Day and month are zero-padded, so every date shows at the same width.
    field->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    WheelGuard::install(field);
    return field;
}

QCheckBox* tickBox(const QString& objectName, const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(objectName);
    // The right-to-left direction puts the box at the right with the label text to its left, the
    // way the Arabic text reads.
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

QToolButton* iconButton(const QString& objectName, AppIcon icon, const QString& tip,
                        QWidget* parent, int iconSize, const QColor& color) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(appIcon(icon, color));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    // An icon-only button has no text, so the tip doubles as its accessible name.
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* roleButton(const QString& objectName, const QString& text, ButtonRole role,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    setButtonRole(button, role);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

DialogButtonRow dialogButtonRow(QDialog* dialog, const DialogButtonSpec& cancel,
                                const DialogButtonSpec& confirm, ButtonRole confirmRole,
                                bool cancelIsDefault) {
    DialogButtonRow row;
    row.cancel = roleButton(cancel.objectName, cancel.text, ButtonRole::Text, dialog);
    row.confirm = roleButton(confirm.objectName, confirm.text, confirmRole, dialog);
    // Auto-default is off on both buttons so that moving focus onto one does not make it the
    // default; only the button chosen by cancelIsDefault answers Enter.
    row.cancel->setAutoDefault(false);
    row.confirm->setAutoDefault(false);
    (cancelIsDefault ? row.cancel : row.confirm)->setDefault(true);
    // Only cancel is wired here, to reject; confirm is returned unconnected.
    QObject::connect(row.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The layout has no parent yet and is owned once the caller adds it to another layout.
    row.layout = new QHBoxLayout;
    // The stretch goes first, which pushes both buttons to the right end, cancel before confirm.
    row.layout->addStretch();
    row.layout->addWidget(row.cancel);
    row.layout->addWidget(row.confirm);
    return row;
}

QScrollArea* noticeFrame(QDialog* dialog, QWidget* title, QWidget* text, QLayout* buttons) {
    auto* scroll = new QScrollArea(dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget is kept at the viewport's width, so with the horizontal bar off the text
    // is laid out at that width instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);
    scroll->setMinimumHeight(80);
    // Passing the dialog as parent installs this as the dialog's top-level layout, so the dialog
    // must not already have one.
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(title);
    // Stretch factor 1 gives the scroll area all the spare height, and the title and buttons keep
    // their hinted sizes.
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(360);
    return scroll;
}

// Null entries are skipped without breaking the chain: for {a, nullptr, b} the order set is a then
// b.
void chainTabOrder(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous && w) {
            QWidget::setTabOrder(previous, w);
        }
        if (w) {
            previous = w;
        }
    }
}
