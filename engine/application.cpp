#include "engine/application.h"

#include <QFontDatabase>

namespace vengine {

Application::Application(int& argc, char** argv) {
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    app_ = std::make_unique<QApplication>(argc, argv);
    // Reading the system's font list is the slowest step before the first text can be laid
    // out; it runs (QFontDatabase is thread-safe) while the window, the engine and the app
    // module start.
    fontWarmUp_ = std::thread([] { QFontDatabase::families(); });
}

Application::~Application() {
    if (fontWarmUp_.joinable()) {
        fontWarmUp_.join();
    }
}

int Application::exec() {
    return QApplication::exec();
}

}  // namespace vengine
