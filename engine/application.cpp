#include "engine/application.h"

namespace vengine {

Application::Application(int& argc, char** argv) {
    QApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    app_ = std::make_unique<QApplication>(argc, argv);
}

Application::~Application() = default;

int Application::exec() {
    return QApplication::exec();
}

}  // namespace vengine
