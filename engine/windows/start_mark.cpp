/*
 * On the view's first expose while its native window is visible, writes the performance counter to
 * the file named by VELMORA_START_MARK, then posts WM_CLOSE to that window's top-level ancestor.
 * The filter is a child of the QWindow it watches and is deleted with it.
 */
#include "engine/windows/start_mark.h"

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <string>

namespace vengine {

namespace {

std::wstring markPath() {
    wchar_t path[1024];
    const DWORD length = GetEnvironmentVariableW(L"VELMORA_START_MARK", path, 1024);
    // An unset variable returns 0, and a value of 1024 characters or more returns the size it
    // needs; both give the empty path, and then nothing is installed.
    return length > 0 && length < 1024 ? std::wstring(path, length) : std::wstring();
}

class StartMark : public QObject {
  public:
    StartMark(QWindow* window, HWND viewWindow, std::wstring path)
        : QObject(window), viewWindow_(viewWindow), path_(std::move(path)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (!done_ && event->type() == QEvent::Expose && window && window->isExposed() &&
            IsWindowVisible(viewWindow_)) {
            // Set at once, so later exposes never schedule a second mark.
            done_ = true;
            // The view paints and flushes while it handles the expose; mark after that.
            QMetaObject::invokeMethod(
                this, [this] { mark(); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    void mark() {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        if (FILE* file = _wfopen(path_.c_str(), L"wb")) {
            std::fprintf(file, "%lld\n", static_cast<long long>(now.QuadPart));
            std::fclose(file);
        }
        // Posted rather than sent, so the close runs from the message loop after the file is
        // closed.
        PostMessageW(GetAncestor(viewWindow_, GA_ROOT), WM_CLOSE, 0, 0);
    }

    HWND viewWindow_;
    std::wstring path_;
    bool done_ = false;
};

}  // namespace

void installStartMark(QWidget* view, HWND viewWindow) {
    std::wstring path = markPath();
    if (path.empty() || !view || !view->windowHandle()) {
        return;
    }
    QWindow* window = view->windowHandle();
    window->installEventFilter(new StartMark(window, viewWindow, std::move(path)));
}

}  // namespace vengine
