#pragma once

#include <QObject>

// The mouse and keyboard conventions of a desktop application, for every widget of the
// application at once (an application event filter):
// - the wheel never changes a drop-down's or a date field's value: it scrolls the page they stand
//   on (an open list still scrolls its items); a spin box or slider takes it only while it has
//   the keyboard focus, and no wheel gives these fields the focus;
// - Enter and the keypad's Enter press the focused push or tool button, as Space does.
class DesktopInput : public QObject {
    Q_OBJECT
  public:
    // Once per application; later calls do nothing.
    static void install();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};
