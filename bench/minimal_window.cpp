// The reference for the start-up benchmark: a Qt Widgets program that shows one empty window of
// the application's size. With VELMORA_FIRST_FRAME_PROBE=exit it reports its first frame on
// screen the way velmora does, and quits.
#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

class FirstFrameProbe : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!done_ && event->type() == QEvent::Expose && window && window->isExposed()) {
            done_ = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::fputs("first-frame\n", stdout);
                    std::fflush(stdout);
                    if (qEnvironmentVariable("VELMORA_FIRST_FRAME_PROBE") ==
                        QLatin1String("exit")) {
                        QCoreApplication::exit(0);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

  private:
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    window.move(10, 10);
    window.resize(1280, 720);
    window.winId();
    if (qEnvironmentVariableIsSet("VELMORA_FIRST_FRAME_PROBE")) {
        window.windowHandle()->installEventFilter(new FirstFrameProbe(&window));
    }
    window.show();
    return QApplication::exec();
}
