/*
 * Paints the search form's combo box itself rather than using the style's drawing. It draws a
 * rounded field filled with the input colour, or the screen background when disabled, and outlined
 * in the primary colour at double width while focused. A down chevron sits near the left edge, and
 * the current text, or the placeholder when nothing is selected, is right-aligned in right-to-left
 * direction. Behaviour comes from KeepValueComboBox built with Unlisted::Hold; the constructor
 * only adds the placeholder.
 */
#include "src/features/search/presentation/search_selector.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include "src/core/theme/app_colors.h"

namespace {

constexpr qreal kRadius = 12;
constexpr int kPadding = 12;
constexpr int kArrowWidth = 12;

}  // namespace

SearchSelector::SearchSelector(const QStringList& options, QWidget* parent)
    : KeepValueComboBox(options, Unlisted::Hold, parent) {
    setPlaceholderText(QStringLiteral("اختر…"));
}

void SearchSelector::paintEvent(QPaintEvent*) {
    // The colour set is built once, on the first paint of any selector, and reused by all of them.
    static const AppColors colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    const qreal pen = focused ? 2.0 : 1.0;
    // Insetting by half the pen width keeps the whole stroke inside the widget; at a 2-pixel
    // focused pen the box shrinks by 1 on each side.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, isEnabled() ? colors.inputFill : colors.screenBackground);
    painter.setPen(QPen(focused ? colors.primary : colors.outline, pen));
    painter.drawPath(path);

    const int middle = height() / 2;
    const int arrowLeft = kPadding;
    QPainterPath chevron;
    chevron.moveTo(arrowLeft, middle - 3);
    chevron.lineTo(arrowLeft + kArrowWidth / 2.0, middle + 3);
    chevron.lineTo(arrowLeft + kArrowWidth, middle - 3);
    painter.setPen(QPen(colors.onSurfaceVariant, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);

    // currentIndex is -1 when nothing is chosen, and then the placeholder is drawn in the dimmer
    // colour.
    const bool chosen = currentIndex() >= 0;
    const QString text = chosen ? currentText() : placeholderText();
    // The text area starts 8 pixels past the chevron's right end and stops kPadding short of the
    // right edge.
    const QRect textRect = rect().adjusted(arrowLeft + kArrowWidth + 8, 0, -kPadding, 0);
    painter.setPen(chosen ? colors.onSurface : colors.onSurfaceVariant);
    painter.setFont(font());
    QTextOption option(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    // Left eliding cuts the end of a right-to-left text that is too long and keeps its start
    // visible at the right.
    painter.drawText(QRectF(textRect),
                     fontMetrics().elidedText(text, Qt::ElideLeft, textRect.width()), option);
}
