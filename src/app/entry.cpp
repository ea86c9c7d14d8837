// The app module's entry routine, exported as "main" for the engine.
#include <QApplication>
#include <memory>

#include "engine/entry_context.h"
#include "platform/cloud/cloud_app.h"
#include "platform/launcher/channel_url_launcher.h"
#include "platform/launcher/url_launcher.h"
#include "platform/providers/providers.h"
#include "src/app/korvane.h"
#include "src/core/services/app_settings_providers.h"
#include "velmora_identity.h"

// C++ reserves the name main for the program's own entry, so the routine gets another name in
// C++ and the symbol name the engine looks for.
#ifdef _WIN32
#define VELMORA_APP_ENTRY __declspec(dllexport)
#else
#define VELMORA_APP_ENTRY __attribute__((visibility("default")))
#endif
extern "C" VELMORA_APP_ENTRY int velmoraAppMain(
    vengine::EntryContext* context) __asm__("main");

int velmoraAppMain(vengine::EntryContext* context) {
    try {
        // The UI bindings are the engine's application object; nothing runs without it.
        if (!context || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
            return 1;
        }
        QCoreApplication::setOrganizationName(QString::fromUtf8(velmora::kOrganizationName));
        QCoreApplication::setApplicationName(QString::fromUtf8(velmora::kApplicationName));
        QCoreApplication::setApplicationVersion(QString::fromUtf8(velmora::kVersion));

        // Lives for the whole run: disposed when the engine shuts down, after the root widget.
        auto container = std::make_shared<vprov::ProviderContainer>();
        context->addShutdownStep([container] { container->dispose(); });

        // The cloud app from the deployment's settings; without valid ones there is none, and
        // the announcement skips.
        vcloud::CloudApp::initializeDefault(container->read(appSettingsProvider).cloudOptions());
        container->setState(urlLauncherProvider,
                            std::shared_ptr<vlaunch::UrlLauncher>(
                                std::make_shared<vlaunch::ChannelUrlLauncher>(context->messenger())));
        context->setRootWidget(new Korvane(*container, context->rootParent()));
        return 0;
    } catch (...) {
        // Nothing may leave the routine into the engine's C caller: a failure is its result.
        return 1;
    }
}
