// Renders one location of the app, as the root view shows it, into a PNG. Runs offscreen with a
// fresh temporary application-support folder; --pref and --flag seed the preferences first.
#include <QApplication>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/providers/providers.h"
#include "src/app/korvane.h"
#include "src/app/router/app_router_providers.h"
#include "src/core/services/preferences_providers.h"
#include "velmora_identity.h"

namespace {

void settle(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

int usage() {
    std::fputs(
        "usage: render_route <location> <output.png> [<width>x<height>] [--pref key=text]... "
        "[--flag key]...\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fputs("render_route: no temporary folder\n", stderr);
        return 1;
    }
    qputenv("HOME", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString::fromUtf8(velmora::kOrganizationName));
    QCoreApplication::setApplicationName(QString::fromUtf8(velmora::kApplicationName));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 2) {
        return usage();
    }
    const QString location = args.takeFirst();
    const QString output = args.takeFirst();
    QSize size(1280, 720);
    vprov::ProviderContainer container;
    const auto store = container.read(preferencesStoreProvider);
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--pref") && !args.isEmpty()) {
            const QString pair = args.takeFirst();
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0) {
                return usage();
            }
            store->setString(pair.left(eq), pair.mid(eq + 1));
        } else if (arg == QLatin1String("--flag") && !args.isEmpty()) {
            store->setBool(args.takeFirst(), true);
        } else if (const QStringList wh = arg.split(QLatin1Char('x')); wh.size() == 2) {
            size = QSize(wh.at(0).toInt(), wh.at(1).toInt());
            if (size.isEmpty()) {
                return usage();
            }
        } else {
            return usage();
        }
    }

    int status = 0;
    {
        Korvane root(container);
        root.resize(size);
        root.show();
        settle(100);
        if (location != QLatin1String("/splash")) {
            container.read(appRouterProvider)->go(location);
        }
        settle(300);
        if (!root.grab().save(output, "PNG")) {
            std::fprintf(stderr, "render_route: could not write %s\n", qPrintable(output));
            status = 1;
        } else {
            std::printf("%s -> %s (%dx%d)\n", qPrintable(location), qPrintable(output),
                        size.width(), size.height());
        }
    }
    container.dispose();
    return status;
}
