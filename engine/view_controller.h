#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "engine/engine.h"
#include "engine/engine_view.h"
#include "engine/project_settings.h"

namespace vengine {

// The engine and its view for one window. Either may be missing when it could not be made:
// the view when there is no application object, the engine when the app module would not start.
class ViewController {
  public:
    // The view is made inside `viewParent` when one is given, before the app module builds its
    // root in it; the window that embeds the view then never moves a finished widget tree.
    // `placeView`, when given, puts the new view where it will live (a native parent outside Qt)
    // for the same reason.
    ViewController(int width, int height, const ProjectSettings& project,
                   QWidget* viewParent = nullptr,
                   const std::function<void(EngineView*)>& placeView = {});
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    Engine* engine() const { return engine_.get(); }
    // The view may be handed to a parent widget; the controller deletes it if it still lives.
    EngineView* view() const { return view_; }
    // Why the engine is missing; empty otherwise.
    const QString& errorString() const { return error_; }

  private:
    QPointer<EngineView> view_;
    std::unique_ptr<Engine> engine_;
    QString error_;
};

}  // namespace vengine
