/*
 * Draws a small rounded label of text in two styles: Tag, filled and 24 high, and the other,
 * outlined and 32 high. sizeFor is static so a caller can measure a chip before creating one,
 * using the same font rule; sizeHint calls it on the chip's own text, and paintEvent elides the
 * text to the width left after padding.
 */
#include "src/core/widgets/chip.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "src/core/theme/app_colors.h"

namespace {

constexpr int kHorizontalPadding = 10;
constexpr int kTagHeight = 24;
constexpr int kOutlinedHeight = 32;

int heightOf(Chip::Style style) {
    return style == Chip::Style::Tag ? kTagHeight : kOutlinedHeight;
}

}  // namespace

Chip::Chip(const QString& text, Style style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style) {
    setFont(fontFor(style_, font()));
    // Maximum across: the chip may shrink below its hint, down to minimumSizeHint, but never grows
    // past it; its height is fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(text_);
}

QFont Chip::fontFor(Style style, const QFont& baseFont) {
    QFont f = baseFont;
    f.setPixelSize(style == Style::Tag ? 12 : 13);
    return f;
}

QSize Chip::sizeFor(const QString& text, Style style, const QFont& baseFont) {
    const QFontMetrics metrics(fontFor(style, baseFont));
    // Text width plus 10 of padding on each side plus 2: a text 20 pixels wide gives a 42 by 24
    // tag.
    return {metrics.horizontalAdvance(text) + 2 * kHorizontalPadding + 2, heightOf(style)};
}

void Chip::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setToolTip(text_);
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const {
    return sizeFor(text_, style_, font());
}

QSize Chip::minimumSizeHint() const {
    // The padding plus one ellipsis, the narrowest the elided text can become.
    return {2 * kHorizontalPadding + fontMetrics().horizontalAdvance(QStringLiteral("…")),
            heightOf(style_)};
}

void Chip::paintEvent(QPaintEvent*) {
    const AppColors& colors = appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = style_ == Style::Tag ? 8 : 8;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    if (style_ == Style::Tag) {
        painter.fillPath(path, colors.secondaryContainer);
        painter.setPen(colors.onSecondaryContainer);
    } else {
        painter.fillPath(path, colors.surface);
        painter.setPen(QPen(colors.outlineVariant, 1));
        painter.drawPath(path);
        painter.setPen(colors.onSurfaceVariant);
    }
    const QRect textBox = rect().adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    // The text box is 2 pixels wider than the text at the chip's size hint, so the text shows
    // whole unless the chip was squeezed.
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideRight, textBox.width());
    // In the text's own direction, so that an Arabic text is cut at its end, on the left.
    const int direction =
        text_.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    painter.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine | direction, shown);
}

void Chip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new base font changes sizeFor's measurement, so the layout must ask for the hint
        // again.
        updateGeometry();
    }
}
