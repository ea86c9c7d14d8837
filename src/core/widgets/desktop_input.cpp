#include "src/core/widgets/desktop_input.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>

namespace {

// A field whose value the wheel could change.
bool isValueField(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) ||
           qobject_cast<const QAbstractSpinBox*>(object) ||
           (qobject_cast<const QAbstractSlider*>(object) &&
            !qobject_cast<const QScrollBar*>(object));
}

// Fields whose value a wheel turned while scrolling past would change unseen: they never take it.
bool neverTakesTheWheel(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QDateTimeEdit*>(object);
}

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

// Handed to the page's viewport rather than left to travel up: Qt passes a wheel event on to
// the parents only when it came from the window system, and only until a widget takes it.
void scrollPageOf(QWidget* field, QWheelEvent* wheel) {
    QAbstractScrollArea* area = pageOf(field);
    if (!area) {
        // No page to scroll: the field still keeps its value.
        wheel->ignore();
        return;
    }
    QWidget* viewport = area->viewport();
    const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
    QWheelEvent toPage(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source(), wheel->pointingDevice());
    toPage.setTimestamp(wheel->timestamp());
    QApplication::sendEvent(viewport, &toPage);
    wheel->accept();
}

bool isEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

void DesktopInput::install() {
    static QPointer<DesktopInput> filter;
    if (!filter && QCoreApplication::instance()) {
        filter = new DesktopInput(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

bool DesktopInput::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Polish:
            // Qt gives a field with the wheel focus policy the focus before any filter sees the
            // wheel.
            if (isValueField(watched)) {
                auto* field = static_cast<QWidget*>(watched);
                if (field->focusPolicy() == Qt::WheelFocus) {
                    field->setFocusPolicy(Qt::StrongFocus);
                }
            }
            return false;
        case QEvent::Wheel: {
            if (!isValueField(watched)) {
                return false;
            }
            auto* field = static_cast<QWidget*>(watched);
            if (!neverTakesTheWheel(field) && field->hasFocus()) {
                return false;
            }
            scrollPageOf(field, static_cast<QWheelEvent*>(event));
            return true;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* button = qobject_cast<QAbstractButton*>(watched);
            if (!button || !isEnter(key) || !button->hasFocus() ||
                !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button))) {
                return false;
            }
            if (!key->isAutoRepeat() && button->isEnabled()) {
                button->click();
            }
            return true;
        }
        default:
            return false;
    }
}
