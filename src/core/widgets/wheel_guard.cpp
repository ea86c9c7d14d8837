/*
 * Ensures the application-wide wheel filter exists, then gives the field StrongFocus.
 */
#include "src/core/widgets/wheel_guard.h"

#include <QWidget>

#include "src/core/widgets/desktop_input.h"

void WheelGuard::install(QWidget* field) {
    DesktopInput::install();
    field->setFocusPolicy(Qt::StrongFocus);
}
