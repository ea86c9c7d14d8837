/*
 * Prints one line describing a window to standard output after the first expose of its native
 * window, then quits the application if asked. A FirstFrameProbe filters the QWindow's events,
 * flags the first exposed one, and queues the report so that it runs after painting.
 */
#include "host/linux/first_frame_probe.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

constexpr const char* kVariable = "VELMORA_FIRST_FRAME_PROBE";

QString visibleScreenName(const QWidget* window) {
    // The search covers every descendant, not only direct children, and takes the first visible
    // match.
    const QList<QWidget*> widgets = window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        if (widget->isVisible() && widget->objectName().endsWith(QLatin1String("Screen"))) {
            return widget->objectName();
        }
    }
    return {};
}

class FirstFrameProbe : public QObject {
  public:
    FirstFrameProbe(QWidget* window, bool exitAfter)
        : QObject(window), window_(window), exitAfter_(exitAfter) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (!done_ && event->type() == QEvent::Expose && handle && handle->isExposed()) {
            done_ = true;
            // The window paints and flushes while it handles the expose; report after that.
            QMetaObject::invokeMethod(
                this, [this] { report(); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    void report() {
        // The widget may be gone by the time the queued call runs; the QPointer then reads null.
        if (!window_) {
            return;
        }
        const QRect frame = window_->frameGeometry();
        const QString line = QStringLiteral("first-frame title=%1 size=%2x%3 screen=%4 frame=%5,%6,%7x%8\n")
                                 .arg(window_->windowTitle())
                                 .arg(window_->width())
                                 .arg(window_->height())
                                 .arg(visibleScreenName(window_))
                                 .arg(frame.x())
                                 .arg(frame.y())
                                 .arg(frame.width())
                                 .arg(frame.height());
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
        if (exitAfter_) {
            // The running event loop returns 0 once control is back in it.
            QCoreApplication::exit(0);
        }
    }

    QPointer<QWidget> window_;
    bool exitAfter_;
    bool done_ = false;
};

}  // namespace

void installFirstFrameProbe(QWidget* window) {
    // Without a native window there is no QWindow to filter, so nothing is installed.
    if (!qEnvironmentVariableIsSet(kVariable) || !window->windowHandle()) {
        return;
    }
    // Any value installs the probe; only the exact value "exit" also quits.
    const bool exitAfter = qEnvironmentVariable(kVariable) == QLatin1String("exit");
    window->windowHandle()->installEventFilter(new FirstFrameProbe(window, exitAfter));
}
