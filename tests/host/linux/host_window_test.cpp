// The host window around the real app module, in this process.
#include "host/linux/host_window.h"

#include <gmock/gmock.h>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

#include "tests/support/async_wait.h"

namespace {

// Visibility of a scroll area's two bars; both stay false when the window has no scroll area at
// all.
struct ScrollBars {
    bool vertical = false;
    bool horizontal = false;
};

// HOME (and with it the application-support folder) points at a fresh folder meanwhile.
class FreshHome {
  public:
    // dir_ is declared before previous_, so the folder exists before HOME is pointed at it. The
    // destructor restores the saved value, and copying is deleted so that restore happens only
    // once.
    FreshHome() : previous_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toUtf8()); }
    ~FreshHome() { qputenv("HOME", previous_); }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

  private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

ScrollBars scrollBarsOf(const QWidget* window) {
    const auto* area = window->findChild<QScrollArea*>();
    return area ? ScrollBars{area->verticalScrollBar()->isVisible(),
                             area->horizontalScrollBar()->isVisible()}
                : ScrollBars{};
}

// The screen's scroll bars as they are when the window is first exposed, before it paints.
class FirstExpose : public QObject {
  public:
    // windowHandle() must already exist here, so this is built only after the window is opened.
    explicit FirstExpose(QWidget* window) : window_(window) {
        window->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // Records only the first Expose that leaves the window exposed. It returns false so the
        // event still reaches the window and the splash paints as usual.
        if (!seen && event->type() == QEvent::Expose && window_->windowHandle()->isExposed()) {
            seen = true;
            visible = window_->isVisible();
            bars = scrollBarsOf(window_);
        }
        return false;
    }

    bool seen = false;
    bool visible = false;
    ScrollBars bars;

  private:
    QWidget* window_;
};

TEST(HostWindow, FirstExposePaintsTheSplashAsItsLayoutSettles) {
    FreshHome home;
    HostWindow window{vengine::ProjectSettings(QStringLiteral(VELMORA_DATA_FOLDER))};
    ASSERT_TRUE(window.open(QStringLiteral("Velmora"), QPoint(10, 10), QSize(1280, 720)));
    EXPECT_FALSE(window.isVisible()) << "hidden until the engine's first frame";

    // Installed after open but before any event processing, so the first Expose cannot be missed.
    FirstExpose first(&window);
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.seen; }));
    EXPECT_TRUE(first.visible);
    ASSERT_NE(window.findChild<QScrollArea*>(QStringLiteral("splashScroll")), nullptr);
    // Letting events run lets the layout settle. Equal bars then mean the first painted frame
    // already had its final scroll bars.
    testsupport::drainEvents(30);
    const ScrollBars settled = scrollBarsOf(&window);
    EXPECT_EQ(first.bars.vertical, settled.vertical);
    EXPECT_EQ(first.bars.horizontal, settled.horizontal);
}

}  // namespace
