#pragma once

// The registration names of the native plugins, in the order every host registers them. A host
// registers only the plugins it builds, keeping this order.
namespace vplugins {

inline constexpr const char* kConnectivityMonitorPluginName = "connectivity_monitor";
inline constexpr const char* kPermissionHandlerPluginName = "permission_handler";
inline constexpr const char* kUrlLauncherPluginName = "url_launcher";

inline constexpr const char* kPluginRegistrationOrder[] = {
    kConnectivityMonitorPluginName,
    kPermissionHandlerPluginName,
    kUrlLauncherPluginName,
};

// The channel each plugin listens on.
inline constexpr const char* kConnectivityMonitorChannel = "velmora/connectivity_monitor";
inline constexpr const char* kPermissionHandlerChannel = "velmora/permission_handler";
inline constexpr const char* kUrlLauncherChannel = "velmora/url_launcher";

}  // namespace vplugins
