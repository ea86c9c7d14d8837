/*
 * Paints a rounded card by itself and, once made interactive, turns keys into signals.
 * highlighted_ picks the outline's colour and width; interactive_ governs focus, cursor, key
 * handling and the focus ring, and each focus change repaints so the ring appears and goes.
 */
#include "src/core/widgets/card_frame.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "src/core/theme/app_colors.h"

CardFrame::CardFrame(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    // Not opaque: the corners outside the rounded shape are left unpainted, and the parent shows
    // through them.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void CardFrame::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) {
        return;
    }
    highlighted_ = highlighted;
    update();
}

void CardFrame::setInteractive(bool interactive) {
    interactive_ = interactive;
    setFocusPolicy(interactive ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CardFrame::paintEvent(QPaintEvent*) {
    const AppColors& colors = appColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = highlighted_ ? 2.0 : 1.0;
    // The stroke is centred on the path, so the path is inset by half the pen to keep it inside
    // the widget: a 2-unit highlighted outline is inset by 1.
    const QRectF box = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, colors.surface);
    painter.setPen(QPen(highlighted_ ? colors.primary : colors.outlineVariant, pen));
    painter.drawPath(path);
    if (interactive_ && hasFocus()) {
        // The keyboard's place: a ring of its own inside the outline, so that it shows on a
        // highlighted card as well.
        QPainterPath ring;
        // Inset 3 pixels, inside the 2-pixel highlight outline, with radius 10 so it follows the
        // card's curve.
        ring.addRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), kRadius - 2, kRadius - 2);
        painter.setPen(QPen(colors.primary, 2.0));
        painter.drawPath(ring);
    }
}

void CardFrame::keyPressEvent(QKeyEvent* event) {
    if (interactive_) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                emit activated();
                // Handled keys return without reaching the base class, so they are not passed on
                // to the parent.
                return;
            case Qt::Key_Menu:
                emit contextActivated();
                return;
            case Qt::Key_F10:
                if (event->modifiers() & Qt::ShiftModifier) {
                    emit contextActivated();
                    return;
                }
                // Plain F10 falls through to the base handler.
                break;
            default:
                break;
        }
    }
    // A card that is not interactive passes every key on.
    QFrame::keyPressEvent(event);
}

void CardFrame::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
}

void CardFrame::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}
