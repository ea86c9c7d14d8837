#pragma once

#include <windows.h>

class QWidget;

namespace vengine {

// The end point of the Windows start-up benchmark: with VELMORA_START_MARK naming a file, the
// first time the view is on screen and painted, the performance counter goes to that file and
// the top-level window is asked to close. Without the variable, nothing is installed.
void installStartMark(QWidget* view, HWND viewWindow);

}  // namespace vengine
