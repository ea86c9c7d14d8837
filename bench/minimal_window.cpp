// The floor for the start-up benchmark: a Qt Widgets program that shows one empty window of the
// application's size. It never loads a font nor lays out any text. With
// VELMORA_FIRST_FRAME_PROBE=exit it reports its first frame on screen the way velmora does, and
// quits.
#include <QApplication>
#include <QWidget>

#include "bench/support/reference_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    benchsupport::showLikeVelmora(window);
    return QApplication::exec();
}
