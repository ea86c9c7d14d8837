#pragma once

class QWidget;

// Keeps the mouse wheel from changing a value the user is not editing (DesktopInput): a
// drop-down or date field never takes the wheel, a spin box or slider only while it has the
// keyboard focus; otherwise the wheel scrolls the page the field stands on.
namespace WheelGuard {

// Makes sure the application's filter is there and gives the field Qt::StrongFocus, so a wheel
// never focuses it either.
void install(QWidget* field);

}  // namespace WheelGuard
