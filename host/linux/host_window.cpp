#include "host/linux/host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>

#include "host/linux/first_frame_probe.h"
#include "host/linux/plugin_registrant.h"
#include "host/window_fit.h"

HostWindow::HostWindow(vengine::ProjectSettings project) : project_(std::move(project)) {
    setObjectName(QStringLiteral("hostWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

HostWindow::~HostWindow() {
    onWindowDestroying();
}

bool HostWindow::open(const QString& title, const QPoint& origin, const QSize& size) {
    onWindowDestroying();
    setWindowTitle(title);
    winId();
    if (!windowHandle()) {
        return false;
    }
    placeInWorkArea(origin, size);
    return onWindowCreated();
}

// `origin` is the frame's top-left corner, `size` the inside's, as move() and resize() take
// them. A window manager tells the frame only once the window is mapped: until then the frame
// counts as what the platform says (nothing under X11), and the first move or resize after it
// is known checks the fit again.
void HostWindow::placeInWorkArea(const QPoint& origin, const QSize& size) {
    const QMargins frame = windowHandle()->frameMargins();
    frameKnown_ = !frame.isNull();
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    WindowRect placed{origin.x(), origin.y(), size.width() + frameWidth, size.height() + frameHeight};
    if (screen) {
        const QRect work = screen->availableGeometry();
        placed = FitIntoWorkArea(placed, {work.x(), work.y(), work.width(), work.height()});
    }
    move(placed.x, placed.y);
    resize(placed.width - frameWidth, placed.height - frameHeight);
}

bool HostWindow::event(QEvent* event) {
    const bool result = QWidget::event(event);
    if (!frameKnown_ && isVisible() && windowHandle() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        !windowHandle()->frameMargins().isNull()) {
        placeInWorkArea(frameGeometry().topLeft(), this->size());
    }
    return result;
}

vengine::Engine* HostWindow::engine() const {
    return controller_ ? controller_->engine() : nullptr;
}

void HostWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    onWindowDestroying();
}

bool HostWindow::onWindowCreated() {
    controller_ = std::make_unique<vengine::ViewController>(width(), height(), project_, this);
    vengine::Engine* engine = controller_->engine();
    if (!engine || !controller_->view()) {
        std::fprintf(stderr, "velmora: %s\n", qPrintable(controller_->errorString()));
        return false;
    }
    registerPlugins(*engine);
    attachContent(controller_->view());
    installFirstFrameProbe(this);
    engine->setNextFrameCallback([this] { reveal(); });
    engine->forceRedraw();
    return true;
}

void HostWindow::onWindowDestroying() {
    controller_.reset();
}

void HostWindow::attachContent(QWidget* content) {
    layout()->addWidget(content);
    content->setFocus();
}

void HostWindow::reveal() {
    showNormal();
    // Showing delivers the widgets' pending resizes, and scroll areas answer with layout requests
    // that would otherwise run after the first expose: a scroll bar would come or go one frame
    // late.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}
