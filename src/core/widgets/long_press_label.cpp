/*
 * A label that starts a single-shot timer on a left press and stops it on release or when the
 * cursor leaves the label. The timeout emits longPressed directly, so the signal fires only for a
 * press held in place for the delay.
 */
#include "src/core/widgets/long_press_label.h"

#include <QMouseEvent>

LongPressLabel::LongPressLabel(QWidget* parent) : QLabel(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDefaultDelayMs);
    connect(&timer_, &QTimer::timeout, this, &LongPressLabel::longPressed);
}

void LongPressLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        timer_.start();
    }
    QLabel::mousePressEvent(event);
}

void LongPressLabel::mouseReleaseEvent(QMouseEvent* event) {
    timer_.stop();
    QLabel::mouseReleaseEvent(event);
}

void LongPressLabel::mouseMoveEvent(QMouseEvent* event) {
    if (timer_.isActive() && !rect().contains(event->position().toPoint())) {
        timer_.stop();
    }
    QLabel::mouseMoveEvent(event);
}
