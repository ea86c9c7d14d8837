/*
 * An event filter that uses a single-shot timer to tell a long left press from a tap. installOn
 * puts a dynamic property naming the target on the target and on each child it has at that moment,
 * so a press on any of them is reported for the target. A press starts the timer, and leaving the
 * target's rect cancels it. A timeout sets fired_ and emits longPressed; the release that follows
 * is then swallowed, and otherwise a release inside the target emits tapped.
 */
#include "src/core/widgets/long_press_filter.h"

#include <QMouseEvent>

namespace {
const char* const kTargetProperty = "_longPressTarget";
}

LongPressFilter::LongPressFilter(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDefaultDelayMs);
    connect(&timer_, &QTimer::timeout, this, &LongPressFilter::onTimeout);
}

void LongPressFilter::installOn(QWidget* target) {
    target->installEventFilter(this);
    // The property stores the target itself, so targetOf resolves both the widget and its children
    // to that same target.
    target->setProperty(kTargetProperty, QVariant::fromValue<QObject*>(target));
    for (QWidget* child : target->findChildren<QWidget*>()) {
        child->installEventFilter(this);
        child->setProperty(kTargetProperty, QVariant::fromValue<QObject*>(target));
    }
}

QWidget* LongPressFilter::targetOf(QObject* watched) const {
    return qobject_cast<QWidget*>(watched->property(kTargetProperty).value<QObject*>());
}

bool LongPressFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // A watched object without the property gives null here; the timer still runs, but
                // onTimeout and the release then do nothing.
                pressed_ = targetOf(watched);
                fired_ = false;
                timer_.start();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (pressed_ && timer_.isActive()) {
                // Global coordinates are mapped into the target, because the event may come from a
                // child whose own coordinates differ.
                const QPoint at = pressed_->mapFromGlobal(mouse->globalPosition().toPoint());
                if (!pressed_->rect().contains(at)) {
                    timer_.stop();
                    pressed_ = nullptr;
                }
            }
            break;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !pressed_) {
                break;
            }
            // Both fields are read and reset together, so the next press starts from a clean state
            // even if this release returns early.
            QPointer<QWidget> target = std::exchange(pressed_, nullptr);
            const bool wasLong = std::exchange(fired_, false);
            timer_.stop();
            // Returning true swallows the release, so the widget under a long press does not also
            // act on it as a click.
            if (wasLong) {
                return true;
            }
            const QPoint at = target->mapFromGlobal(mouse->globalPosition().toPoint());
            if (target->rect().contains(at)) {
                emit tapped(target);
            }
            break;
        }
        default:
            break;
    }
    return false;
}

void LongPressFilter::onTimeout() {
    // pressed_ is a QPointer, so a target deleted during the hold reads as null and no signal is
    // sent.
    if (!pressed_) {
        return;
    }
    fired_ = true;
    emit longPressed(pressed_);
}
