#pragma once

#include <QUrl>
#include <QVariant>

namespace vengine {
class PluginRegistrar;
}

// The URL launcher on Linux: answers its channel, opening https links with a host in the
// desktop's default handler.
void registerUrlLauncherPlugin(vengine::PluginRegistrar& registrar);

namespace vplugins::url_launcher {
// What the plugin does with one decoded message; opens through `open` (the desktop's handler
// by default, a recorder in tests).
QVariant answerMessage(const QVariant& message, bool (*open)(const QUrl&));
}  // namespace vplugins::url_launcher
