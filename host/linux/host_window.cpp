#include "host/linux/host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdio>

#include "host/linux/first_frame_probe.h"
#include "host/linux/plugin_registrant.h"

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
    move(origin);
    resize(size);
    winId();
    if (!windowHandle()) {
        return false;
    }
    return onWindowCreated();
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
