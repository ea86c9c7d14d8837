/*
 * Runs the app module's entry routine against a Context that forwards each request to the engine's
 * own fields, then drives frames for it. Frame callbacks collect until drawFrame runs, and each
 * drawn frame posts them to a later turn of the event loop. scheduleFrame uses frameScheduled_ so
 * that repeated requests before a draw queue only one draw. Shutdown clears the view's root first,
 * then runs the module's shutdown steps in reverse order of registration.
 */
#include "engine/engine.h"

#include <QDir>
#include <QFileInfo>

#include "engine/application.h"
#include "engine/entry_context.h"

namespace vengine {

class Engine::Context final : public EntryContext {
  public:
    explicit Context(Engine& engine) : engine_(engine) {}

    QStringList arguments() const override { return engine_.project_.entrypointArguments(); }
    void setRootWidget(QWidget* root) override {
        if (engine_.view_) {
            engine_.view_->setRootWidget(root);
        } else {
            // Without a view the root has nowhere to live, and the engine owns it, so it is
            // deleted at once.
            delete root;
        }
    }
    // The QPointer gives null once the view has been destroyed.
    QWidget* rootParent() override { return engine_.view_.data(); }
    BinaryMessenger& messenger() override { return engine_.messenger_; }
    void addShutdownStep(std::function<void()> step) override {
        engine_.shutdownSteps_.push_back(std::move(step));
    }

  private:
    Engine& engine_;
};

Engine::Engine(ProjectSettings project, EngineView* view, QObject* parent)
    : QObject(parent), project_(std::move(project)), view_(view), context_(new Context(*this)) {}

Engine::~Engine() {
    shutdown();
}

bool Engine::start() {
    const QString path = project_.appModulePath();
    // A relative name would make QLibrary search its library paths, so such a path is refused
    // before any load.
    if (!QFileInfo(path).isAbsolute()) {
        error_ = QStringLiteral("The app module path is not absolute: %1").arg(path);
        return false;
    }
    module_.setFileName(path);
    if (!module_.load()) {
        error_ = module_.errorString();
        return false;
    }
    // resolve returns null when the module does not export the symbol.
    const auto entry = reinterpret_cast<EntryRoutine>(module_.resolve(kEntryRoutineName));
    if (!entry) {
        error_ = QStringLiteral("The app module %1 has no entry routine \"%2\"")
                     .arg(QDir::toNativeSeparators(path), QLatin1String(kEntryRoutineName));
        return false;
    }
    Application::awaitFontConfiguration();
    const int status = entry(context_.get());
    if (status != 0) {
        error_ = QStringLiteral("The app module's entry routine failed with status %1").arg(status);
        return false;
    }
    return true;
}

PluginRegistrar& Engine::registrarForPlugin(const QString& pluginName) {
    // operator[] inserts a null pointer for a name seen for the first time, and the check below
    // fills it. A second request for the same name returns the same registrar.
    auto& registrar = registrars_[pluginName];
    if (!registrar) {
        registrar = std::make_unique<PluginRegistrar>(pluginName, messenger_, view_.data());
    }
    return *registrar;
}

void Engine::setNextFrameCallback(std::function<void()> callback) {
    if (callback) {
        frameCallbacks_.push_back(std::move(callback));
        scheduleFrame();
    }
}

void Engine::forceRedraw() {
    drawFrame();
}

void Engine::drawFrame() {
    // Cleared before anything else, even without a view, so a later setNextFrameCallback can
    // schedule a new draw.
    frameScheduled_ = false;
    if (!view_) {
        return;
    }
    view_->drawFrame();
    // std::exchange empties the list, so callbacks added after this point wait for the next frame
    // rather than this one.
    for (auto& callback : std::exchange(frameCallbacks_, {})) {
        QMetaObject::invokeMethod(
            this,
            [callback = std::move(callback)] {
                // A throwing callback is swallowed so the exception never leaves the Qt event
                // loop.
                try {
                    callback();
                } catch (...) {
                }
            },
            Qt::QueuedConnection);
    }
}

void Engine::scheduleFrame() {
    if (frameScheduled_) {
        return;
    }
    frameScheduled_ = true;
    // With `this` as the context object, the queued draw is discarded if the engine is destroyed
    // first.
    QMetaObject::invokeMethod(
        this, [this] { drawFrame(); }, Qt::QueuedConnection);
}

void Engine::shutdown() {
    if (view_) {
        // The root goes before the steps, as EntryContext promises.
        view_->setRootWidget(nullptr);
    }
    for (auto it = shutdownSteps_.rbegin(); it != shutdownSteps_.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
    // A later call then runs no step twice.
    shutdownSteps_.clear();
}

}  // namespace vengine
