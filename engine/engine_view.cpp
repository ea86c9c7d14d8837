#include "engine/engine_view.h"

#include <QLayout>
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
    prepare(this);
}

// What a frame needs before any pixel: every widget polished, every layout done. The window's
// first expose then paints the whole frame before it is flushed, so no half-drawn window is
// ever shown, and nothing is painted twice.
void EngineView::prepare(QWidget* widget) {
    widget->ensurePolished();
    if (QLayout* layout = widget->layout()) {
        layout->activate();
    }
    const QList<QWidget*> children = widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (!child->isHidden()) {
            prepare(child);
        }
    }
}

}  // namespace vengine
