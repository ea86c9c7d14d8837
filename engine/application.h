#pragma once

#include <QApplication>
#include <memory>
#include <thread>

namespace vengine {

// The process's one Qt application object, made before any window or engine.
class Application {
  public:
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Runs the event loop until the last window closes; returns its exit code.
    int exec();
    // Returns once fontconfig's configuration is read while an application object reads it ahead;
    // at once otherwise. Called before anything may look a font up: Qt's first lookup would read
    // the configuration a second time beside it.
    static void awaitFontConfiguration();
    QApplication& qt() { return *app_; }

  private:
    std::unique_ptr<QApplication> app_;
    std::thread fontWarmUp_;
};

}  // namespace vengine
