#pragma once

namespace vengine {
class Engine;
}

// Registers the native plugins with the engine, each with the registrar of its name, in a
// fixed order.
void registerPlugins(vengine::Engine& engine);
