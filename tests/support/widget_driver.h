#pragma once

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include "platform/async/action_runner.h"
#include "tests/support/async_wait.h"

// Drives real widgets as a user would: found by object name, typed into key by key, clicked,
// chosen from; and waits for state with the usual cap.
namespace testsupport {

// The named descendant of root, or null.
template <class W = QWidget>
W* findNamed(const QObject* root, const QString& name) {
    return root ? root->findChild<W*>(name) : nullptr;
}

// Types the text key by key into the widget as it stands (its caret, its selection).
inline void type(QWidget* widget, const QString& text) {
    ASSERT_NE(widget, nullptr);
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

inline void typeInto(const QObject* root, const QString& name, const QString& text) {
    QWidget* field = findNamed(root, name);
    ASSERT_NE(field, nullptr) << name.toStdString();
    type(field, text);
}

// Empties a line edit and types the text into it.
inline void retype(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    type(field, text);
}

inline void click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                      button->rect().isEmpty() ? QPoint() : button->rect().center());
}

inline void clickNamed(const QObject* root, const QString& name) {
    auto* button = findNamed<QAbstractButton>(root, name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    click(button);
}

// A click at a point of a window, given to the topmost widget there as the window system would
// (QTest gives a widget's click to that widget itself, whatever lies over it).
inline void clickWindowAt(QWidget* window, const QPoint& point) {
    QWidget* under = window->childAt(point);
    if (!under) {
        under = window;
    }
    QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(window, point));
}

// Picks the option as the user would from the open list.
inline void choose(QComboBox* box, const QString& option) {
    ASSERT_NE(box, nullptr);
    const int index = box->findText(option);
    ASSERT_GE(index, 0) << option.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
}

inline void chooseNamed(const QObject* root, const QString& name, const QString& option) {
    choose(findNamed<QComboBox>(root, name), option);
}

// Notches of the mouse wheel over the middle of the widget, as the window system sends them:
// negative towards the page's end.
inline void turnWheel(QWidget* widget, int notches) {
    ASSERT_NE(widget, nullptr);
    const QPointF local = QRectF(widget->rect()).center();
    QWheelEvent wheel(local, widget->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// Waits until the runner has no action in flight.
inline bool waitUntilIdle(const vasync::ActionRunner* runner, int timeoutMs = 20000) {
    return waitUntil([runner] { return !runner || !runner->isBusy(); }, timeoutMs);
}

}  // namespace testsupport
