#pragma once

#include <algorithm>

// Where a top-level window goes on its monitor, for both hosts: a rectangle that lies inside the
// monitor's work area stays as asked; otherwise it shrinks to at most the work area's size and
// moves in just far enough to lie inside it, so no edge (or close button) is off the screen.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const WindowRect&) const = default;
};

inline WindowRect FitIntoWorkArea(WindowRect window, const WindowRect& work) {
    window.width = std::min(window.width, work.width);
    window.height = std::min(window.height, work.height);
    window.x = std::clamp(window.x, work.x, work.x + work.width - window.width);
    window.y = std::clamp(window.y, work.y, work.y + work.height - window.height);
    return window;
}
