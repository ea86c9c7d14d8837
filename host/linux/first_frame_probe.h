#pragma once

class QWidget;

// A seam for tests and the start-up benchmark. When the environment variable
// VELMORA_FIRST_FRAME_PROBE is set, the first frame of the window on screen prints one line to
// standard output:
//   first-frame title=<window title> size=<width>x<height> screen=<object name>
//     frame=<x>,<y>,<width>x<height> (the frame's place on the screen)
// where the screen is the first visible descendant whose object name ends in "Screen"
// (empty when there is none). With the value "exit" the application then quits with status 0.
// Does nothing when the variable is unset. Call before the window is shown.
void installFirstFrameProbe(QWidget* window);
