/*
 * Stores the plugin's name, the shared messenger by reference, and a guarded pointer to the view.
 */
#include "engine/plugin_registrar.h"

namespace vengine {

PluginRegistrar::PluginRegistrar(QString pluginName, BinaryMessenger& messenger, QWidget* view)
    : pluginName_(std::move(pluginName)), messenger_(messenger), view_(view) {}

}  // namespace vengine
