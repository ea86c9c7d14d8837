/*
 * Draws a pill-shaped push button with an icon and an optional label, and keeps it pinned at a
 * chosen corner of its parent. The constructor watches the parent with an event filter, so each
 * resize, layout request or show of the parent reruns place. place sets the geometry from sizeHint
 * and the corner, then raises the button over its siblings; setCorner reruns it too. The width
 * comes from fixed padding, icon and gap plus the text advance, and the height is fixed at 56.
 */
#include "src/core/widgets/floating_action_button.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include "src/core/theme/app_colors.h"

namespace {
constexpr int kHeight = 56;
constexpr int kIconSize = 24;
constexpr int kPadding = 16;
constexpr int kGap = 12;
}  // namespace

FloatingActionButton::FloatingActionButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent) {
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(kIconSize, kIconSize));
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    setFont(f);
    // Not auto-default, so giving it the focus inside a dialog does not make it that dialog's
    // default button.
    setAutoDefault(false);
    if (parent) {
        parent->installEventFilter(this);
    }
    resize(sizeHint());
    place();
}

void FloatingActionButton::setCorner(Qt::Corner corner) {
    corner_ = corner;
    place();
}

QSize FloatingActionButton::sizeHint() const {
    // Example: a text 80 wide gives 16*2 + 24 + 80 + 12 = 148 by 56; an empty text gives 56 by 56.
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + kGap;
    return {kPadding * 2 + kIconSize + textWidth, kHeight};
}

bool FloatingActionButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest ||
         event->type() == QEvent::Show)) {
        place();
    }
    return QPushButton::eventFilter(watched, event);
}

void FloatingActionButton::place() {
    QWidget* host = parentWidget();
    if (!host) {
        return;
    }
    const QSize size = sizeHint();
    // Only the two left corners put the button at the left edge, and only the two top corners put
    // it at the top. For a 400 by 300 parent and a 148 by 56 button at the bottom right, x = 400 -
    // 148 - 16 = 236 and y = 300 - 56 - 16 = 228.
    const bool left = corner_ == Qt::BottomLeftCorner || corner_ == Qt::TopLeftCorner;
    const bool top = corner_ == Qt::TopLeftCorner || corner_ == Qt::TopRightCorner;
    const int x = left ? kMargin : host->width() - size.width() - kMargin;
    const int y = top ? kMargin : host->height() - size.height() - kMargin;
    setGeometry(QRect(QPoint(x, y), size));
    raise();
}

void FloatingActionButton::paintEvent(QPaintEvent*) {
    const AppColors& colors = appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is inset one pixel at each side and two at the bottom, leaving room for the shadow
    // path 1.5 lower, which shows only below the pill.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -2);
    QPainterPath shadow;
    shadow.addRoundedRect(box.translated(0, 1.5), 16, 16);
    painter.fillPath(shadow, colors.floatingShadow);
    QPainterPath path;
    path.addRoundedRect(box, 16, 16);
    // Disabled takes precedence over pressed, and pressed over hover or focus; each of the last
    // two darkens the tonal fill by one small step.
    QColor fill = colors.primaryContainer;
    if (!isEnabled()) {
        fill = colors.surfaceVariant;
    } else if (isDown()) {
        fill = fill.darker(112);
    } else if (underMouse() || hasFocus()) {
        fill = fill.darker(105);
    }
    painter.fillPath(path, fill);
    if (hasFocus()) {
        painter.setPen(QPen(colors.primary, 2));
        painter.drawPath(path);
    }
    const QRect iconBox(kPadding, (height() - kIconSize) / 2, kIconSize, kIconSize);
    icon().paint(&painter, iconBox);
    if (!text().isEmpty()) {
        painter.setPen(colors.onPrimaryContainer);
        // The label starts just past the icon and the gap and stops at the right padding.
        const QRect textBox(iconBox.right() + 1 + kGap, 0,
                            width() - iconBox.right() - 1 - kGap - kPadding, height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    }
}
