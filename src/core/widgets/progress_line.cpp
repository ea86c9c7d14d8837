/*
 * Paints a thin track that shows either a filled share or a sweeping segment. A timer advances the
 * sweep's phase while the line has no value and is visible. setValue, showEvent and hideEvent all
 * go through updateTimer, so the timer runs only when there is no value and the widget is visible.
 * paintEvent reads value_ and phase_ on each repaint.
 */
#include "src/core/widgets/progress_line.h"

#include <QPainter>
#include <algorithm>

#include "src/core/theme/app_colors.h"

namespace {
constexpr int kFrameMs = 16;
constexpr int kPhases = 120;  // one sweep in about two seconds
}  // namespace

ProgressLine::ProgressLine(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // The phase wraps after 120 ticks and stays in 0..119; at 16 ms a tick the sweep repeats
        // about every 1.9 s.
        phase_ = (phase_ + 1) % kPhases;
        update();
    });
}

void ProgressLine::setValue(std::optional<double> value) {
    if (value) {
        // Out-of-range shares are pinned to the ends: 1.3 becomes 1.0 and -0.2 becomes 0.
        value = std::clamp(*value, 0.0, 1.0);
    }
    value_ = value;
    updateTimer();
    update();
}

void ProgressLine::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateTimer();
}

void ProgressLine::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateTimer();
}

void ProgressLine::updateTimer() {
    if (!value_ && isVisible()) {
        // Start is called only when the timer is idle, so a repeated setValue(nullopt) does not
        // restart a running sweep's interval.
        if (!timer_.isActive()) {
            timer_.start();
        }
    } else {
        timer_.stop();
    }
}

void ProgressLine::paintEvent(QPaintEvent*) {
    const AppColors& colors = appColors();
    QPainter painter(this);
    const QRectF track = rect();
    painter.fillRect(track, colors.primaryContainer);
    const qreal w = track.width();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    if (value_) {
        const qreal filled = w * *value_;
        // In right-to-left the fill grows from the right edge: w 200 and value 0.25 give filled 50
        // at x 150.
        const qreal x = rightToLeft ? w - filled : 0;
        painter.fillRect(QRectF(x, 0, filled, track.height()), colors.primary);
        return;
    }
    // A segment of 40 % of the width entering at one end and leaving at the other.
    const qreal segment = w * 0.4;
    const qreal t = static_cast<qreal>(phase_) / kPhases;
    // At phase 0 the segment lies just off the left end, and at the last phase it has almost left
    // the right end: w 100, segment 40 and phase 60 give t 0.5 and start 30.
    qreal start = -segment + t * (w + segment);
    if (rightToLeft) {
        // Mirrors the start so the segment enters from the right: phase 0 gives 100 + 40 - 40 =
        // 100.
        start = w - start - segment;
    }
    const qreal left = std::max<qreal>(0, start);
    const qreal right = std::min<qreal>(w, start + segment);
    if (right > left) {
        painter.fillRect(QRectF(left, 0, right - left, track.height()), colors.primary);
    }
}
