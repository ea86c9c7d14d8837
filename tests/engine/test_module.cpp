// A minimal app module for the engine tests. ENGINE_TEST_MODULE_MODE=fail makes its entry
// routine fail; otherwise it installs a label showing its arguments, answers the channel
// "echo", and records in ENGINE_TEST_SHUTDOWN whether its root was gone when it shut down.
#include <QLabel>
#include <QPointer>

#include "engine/entry_context.h"
#include "engine/message_channel.h"

extern "C" __attribute__((visibility("default"))) int testModuleMain(
    vengine::EntryContext* context) __asm__("main");

int testModuleMain(vengine::EntryContext* context) {
    if (qEnvironmentVariable("ENGINE_TEST_MODULE_MODE") == QLatin1String("fail")) {
        return 3;
    }
    auto* root = new QLabel(context->arguments().join(QLatin1Char('|')));
    root->setObjectName(QStringLiteral("moduleRoot"));
    context->setRootWidget(root);
    vengine::MessageChannel(context->messenger(), QStringLiteral("echo"))
        .setMessageHandler([](const QVariant& message) {
            return QVariant(QStringLiteral("echo:") + message.toString());
        });
    context->addShutdownStep([root = QPointer<QLabel>(root)] {
        qputenv("ENGINE_TEST_SHUTDOWN", root ? "root-alive" : "root-gone");
    });
    return 0;
}
