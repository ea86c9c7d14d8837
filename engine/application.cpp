#include "engine/application.h"

#include <QFontDatabase>
#include <future>

#ifdef VENGINE_HAVE_FONTCONFIG
#include "engine/font_configuration.h"
#endif

namespace vengine {

namespace {

// Main thread only: set while an application object reads the fonts ahead.
std::shared_future<void> fontConfiguration;

// Reading the system's font set-up is the slowest step before the first text can be laid out. Its
// first half, fontconfig's configuration and caches, needs no application object and runs while
// the application object is made; the second, Qt's font list (QFontDatabase is thread-safe), as
// soon as that object exists, while the window, the engine and the app module start.
void warmUpFonts(std::promise<void> configured, std::future<bool> applicationMade) {
#ifdef VENGINE_HAVE_FONTCONFIG
    initializeFontConfiguration();
#endif
    configured.set_value();
    if (applicationMade.get()) {
        QFontDatabase::families();
    }
}

}  // namespace

Application::Application(int& argc, char** argv) {
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    std::promise<void> configured;
    fontConfiguration = configured.get_future().share();
    std::promise<bool> applicationMade;
    fontWarmUp_ = std::thread(warmUpFonts, std::move(configured), applicationMade.get_future());
    try {
        app_ = std::make_unique<QApplication>(argc, argv);
    } catch (...) {
        applicationMade.set_value(false);
        fontWarmUp_.join();
        fontConfiguration = {};
        throw;
    }
    applicationMade.set_value(true);
}

Application::~Application() {
    if (fontWarmUp_.joinable()) {
        fontWarmUp_.join();
    }
    fontConfiguration = {};
}

void Application::awaitFontConfiguration() {
    if (fontConfiguration.valid()) {
        fontConfiguration.wait();
    }
}

int Application::exec() {
    return QApplication::exec();
}

}  // namespace vengine
