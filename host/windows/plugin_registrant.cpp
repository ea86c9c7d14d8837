/*
 * Registers each native plugin named in the registration order with the engine. RegisterCallFor
 * maps a name to that plugin's register function, and RegisterPlugins hands the function the
 * registrar the engine returns for the same name.
 */
#include "host/windows/plugin_registrant.h"

#include <string_view>

#include "plugins/connectivity_monitor/connectivity_monitor_win.h"
#include "plugins/permission_handler/permission_handler_win.h"
#include "plugins/plugin_names.h"
#include "plugins/url_launcher/url_launcher_win.h"

namespace {

using RegisterCall = void (*)(VelmoraPluginRegistrarRef);

// Names are compared as string_view, so by their characters and not by pointer. A name that
// matches none of the three plugins yields nullptr and is skipped below.
RegisterCall RegisterCallFor(const char* name) {
    const std::string_view plugin(name);
    if (plugin == vplugins::kConnectivityMonitorPluginName) {
        return velmora_connectivity_monitor_register;
    }
    if (plugin == vplugins::kPermissionHandlerPluginName) {
        return velmora_permission_handler_register;
    }
    if (plugin == vplugins::kUrlLauncherPluginName) {
        return velmora_url_launcher_register;
    }
    return nullptr;
}

}  // namespace

void RegisterPlugins(VelmoraEngineRef engine) {
    for (const char* name : vplugins::kPluginRegistrationOrder) {
        if (RegisterCall call = RegisterCallFor(name)) {
            call(velmora_engine_registrar_for_plugin(engine, name));
        }
    }
}
