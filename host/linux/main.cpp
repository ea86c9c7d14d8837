/*
 * Starts the Linux host: reads the arguments first, gives them to the engine project in the data
 * folder, and opens a 1280x720 window, returning 1 when it cannot open.
 */
#include <QPoint>
#include <QSize>

#include "engine/application.h"
#include "engine/project_settings.h"
#include "host/linux/command_line.h"
#include "host/linux/host_window.h"
#include "host/linux/process_signals.h"

int main(int argc, char** argv) {
    ignoreFileSizeSignal();
    const QStringList arguments = commandLineArgumentsUtf8(argc, argv);
    vengine::Application app(argc, argv);

    vengine::ProjectSettings project(QStringLiteral("data"));
    project.setEntrypointArguments(arguments);

    HostWindow window(project);
    if (!window.open(QStringLiteral("Velmora"), QPoint(10, 10), QSize(1280, 720))) {
        return 1;
    }
    app.exec();
    return 0;
}
