/*
 * Makes the view, lets the caller place it, then makes and starts the engine inside it. A failure
 * at either stage is written to error_ and leaves the later object null.
 */
#include "engine/view_controller.h"

#include <QApplication>

namespace vengine {

ViewController::ViewController(int width, int height, const ProjectSettings& project,
                               QWidget* viewParent,
                               const std::function<void(EngineView*)>& placeView) {
    // Widgets need a QApplication, not only a QCoreApplication.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        error_ = QStringLiteral("There is no application object to make the view with");
        return;
    }
    view_ = new EngineView(viewParent);
    view_->resize(width, height);
    if (placeView) {
        placeView(view_);
    }
    // The engine gets the already placed view, so the module builds its root inside it.
    auto engine = std::make_unique<Engine>(project, view_);
    if (engine->start()) {
        engine_ = std::move(engine);
    } else {
        error_ = engine->errorString();
    }
}

ViewController::~ViewController() {
    // The engine goes first so that its shutdown, which clears the root through the view, runs
    // while the view still exists.
    engine_.reset();
    delete view_.data();
}

}  // namespace vengine
