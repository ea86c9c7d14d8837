#include "engine/view_controller.h"

#include <QApplication>

namespace vengine {

ViewController::ViewController(int width, int height, const ProjectSettings& project,
                               QWidget* viewParent) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        error_ = QStringLiteral("There is no application object to make the view with");
        return;
    }
    view_ = new EngineView(viewParent);
    view_->resize(width, height);
    auto engine = std::make_unique<Engine>(project, view_);
    if (engine->start()) {
        engine_ = std::move(engine);
    } else {
        error_ = engine->errorString();
    }
}

ViewController::~ViewController() {
    engine_.reset();
    delete view_.data();
}

}  // namespace vengine
