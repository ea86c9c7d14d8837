#pragma once

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/binary_messenger.h"
#include "engine/engine_view.h"
#include "engine/plugin_registrar.h"
#include "engine/project_settings.h"

namespace vengine {

// Runs the app module of a project inside a view: loads it by absolute path, calls its entry
// routine, and serves it channels, plugin registrars and frame callbacks. The module stays
// loaded for the rest of the process (objects it made may outlive the engine's own shutdown).
class Engine : public QObject {
    Q_OBJECT
  public:
    Engine(ProjectSettings project, EngineView* view, QObject* parent = nullptr);
    // Deletes the root widget, then runs the module's shutdown steps.
    ~Engine() override;

    // Loads the module and runs its entry routine; false (see errorString) when the module is
    // missing, has no entry routine, or its entry routine fails.
    bool start();
    const QString& errorString() const { return error_; }

    const ProjectSettings& project() const { return project_; }
    BinaryMessenger& messenger() { return messenger_; }
    // One registrar per plugin name, made at the first request.
    PluginRegistrar& registrarForPlugin(const QString& pluginName);

    // Called once, on a later turn of the event loop, after the next frame the engine draws;
    // a frame is scheduled if none is drawn before.
    void setNextFrameCallback(std::function<void()> callback);
    // Draws a frame now.
    void forceRedraw();

  private:
    class Context;

    void drawFrame();
    void scheduleFrame();
    void shutdown();

    ProjectSettings project_;
    QPointer<EngineView> view_;
    BinaryMessenger messenger_;
    std::map<QString, std::unique_ptr<PluginRegistrar>> registrars_;
    std::vector<std::function<void()>> frameCallbacks_;
    std::vector<std::function<void()>> shutdownSteps_;
    std::unique_ptr<Context> context_;
    QLibrary module_;
    QString error_;
    bool frameScheduled_ = false;
};

}  // namespace vengine
