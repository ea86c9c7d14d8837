#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel from changing a value the user is not editing: a drop-down, spin box or
// date field takes the wheel only while it has the keyboard focus; otherwise the wheel scrolls
// the page the field stands on.
class WheelGuard : public QObject {
    Q_OBJECT
  public:
    // Guards the field (one guard serves the whole application) and gives it Qt::StrongFocus, so
    // a wheel never focuses it either.
    static void install(QWidget* field);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
};
