#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include "host/linux/first_frame_probe.h"

namespace benchsupport {

// The start-up references open their window as velmora's host does: same title, place and size,
// made natively before it is shown, with the host's own first-frame probe.
inline void showLikeVelmora(QWidget& window) {
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.move(QPoint(10, 10));
    window.resize(QSize(1280, 720));
    window.winId();
    installFirstFrameProbe(&window);
    window.show();
}

}  // namespace benchsupport
