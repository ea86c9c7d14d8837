#include "host/linux/plugin_registrant.h"

#include "engine/engine.h"

void registerPlugins(vengine::Engine& engine) {
    // No native plugin is built for Linux yet; each one is registered here with
    // engine.registrarForPlugin(<its registration name>) as it lands.
    (void)engine;
}
