#include "host/linux/plugin_registrant.h"

#include "engine/engine.h"
#include "plugins/plugin_names.h"
#include "plugins/url_launcher/url_launcher_linux.h"

void registerPlugins(vengine::Engine& engine) {
    // Only the URL launcher is built for Linux; the others of the list have no Linux side.
    registerUrlLauncherPlugin(
        engine.registrarForPlugin(QLatin1String(vplugins::kUrlLauncherPluginName)));
}
