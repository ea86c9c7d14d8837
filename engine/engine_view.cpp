#include "engine/engine_view.h"

#include <QImage>
#include <QVBoxLayout>

namespace vengine {

EngineView::EngineView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("engineView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void EngineView::setRootWidget(QWidget* root) {
    if (root_ == root) {
        return;
    }
    delete root_.data();
    root_ = root;
    if (root) {
        layout()->addWidget(root);
    }
}

void EngineView::drawFrame() {
    if (isVisible()) {
        repaint();
        return;
    }
    const qreal ratio = devicePixelRatioF();
    QImage frame(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    if (frame.isNull()) {
        return;
    }
    frame.setDevicePixelRatio(ratio);
    frame.fill(Qt::transparent);
    render(&frame);
}

}  // namespace vengine
