/*
 * Turns a three-quarter arc by advancing its start angle on a timer that runs only while the
 * widget is shown, repainting on each tick.
 */
#include "src/core/widgets/busy_spinner.h"

#include <QPainter>

#include "src/core/theme/app_colors.h"

BusySpinner::BusySpinner(int diameter, QWidget* parent)
    : QWidget(parent), diameter_(diameter), color_(appColors().primary) {
    setFixedSize(diameter_, diameter_);
    // 16 ms is about 60 ticks a second; at 8 degrees a tick, a full turn takes 45 ticks, about
    // 0.72 seconds.
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

void BusySpinner::setColor(const QColor& color) {
    color_ = color;
    update();
}

void BusySpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void BusySpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tenth of the diameter, at least 2: a diameter of 24 gives 2.4. The box is inset by a full
    // stroke on each side so the round caps stay inside the widget.
    const qreal stroke = std::max(2.0, diameter_ / 10.0);
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    QPen pen(color_, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts sixteenths of a degree, anticlockwise.
    painter.drawArc(box, -angle_ * 16, 270 * 16);
}
