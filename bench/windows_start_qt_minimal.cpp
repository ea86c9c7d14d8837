// The reference of the Windows start-up benchmark for the release: the least a Qt Widgets
// program built with the same Qt does to show a window of the host's size, at the host's place,
// with one Arabic line, and paint it once. With VELMORA_START_MARK set it writes the performance
// counter to that file once its first frame is on screen, and closes.
#include <windows.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

class Mark : public QObject {
  public:
    explicit Mark(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* handle = qobject_cast<QWindow*>(watched);
        if (!done_ && event->type() == QEvent::Expose && handle && handle->isExposed()) {
            done_ = true;
            QTimer::singleShot(0, this, [this] { write(); });
        }
        return false;
    }

  private:
    void write() {
        wchar_t path[1024];
        const DWORD length = GetEnvironmentVariableW(L"VELMORA_START_MARK", path, 1024);
        if (length > 0 && length < 1024) {
            LARGE_INTEGER now;
            QueryPerformanceCounter(&now);
            if (FILE* file = _wfopen(path, L"wb")) {
                std::fprintf(file, "%lld\n", static_cast<long long>(now.QuadPart));
                std::fclose(file);
            }
            window_->close();
        }
    }

    QWidget* window_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmora"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("سجل العائلات")));
    window.move(10, 10);
    window.resize(1280, 720);
    window.winId();
    window.windowHandle()->installEventFilter(new Mark(&window));
    window.show();
    return app.exec();
}
