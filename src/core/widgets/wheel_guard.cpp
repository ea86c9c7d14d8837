#include "src/core/widgets/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace {

// The scroll area whose page holds the widget: the nearest one with the widget in its viewport,
// not one whose scroll bars or corner it is part of.
QAbstractScrollArea* pageOf(QWidget* widget) {
    for (QWidget* w = widget; !w->isWindow() && (w = w->parentWidget());) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (area && area->viewport()->isAncestorOf(widget)) {
            return area;
        }
    }
    return nullptr;
}

}  // namespace

void WheelGuard::install(QWidget* field) {
    static QPointer<WheelGuard> guard;
    if (!guard) {
        guard = new WheelGuard(QCoreApplication::instance());
    }
    field->setFocusPolicy(Qt::StrongFocus);
    field->installEventFilter(guard);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) {
        return false;
    }
    auto* field = qobject_cast<QWidget*>(watched);
    if (!field || field->hasFocus()) {
        return false;
    }
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Handed to the page's viewport rather than left to travel up: Qt passes a wheel event on to
    // the parents only when it came from the window system, and only until a widget takes it.
    if (QAbstractScrollArea* area = pageOf(field)) {
        QWidget* viewport = area->viewport();
        const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
        QWheelEvent toPage(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                           wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                           wheel->source(), wheel->pointingDevice());
        toPage.setTimestamp(wheel->timestamp());
        QApplication::sendEvent(viewport, &toPage);
        wheel->accept();
        return true;
    }
    // No page to scroll: the field still keeps its value.
    wheel->ignore();
    return true;
}
