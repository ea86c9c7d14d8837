// A minimal app module for the engine tests. ENGINE_TEST_MODULE_MODE=fail makes its entry
// routine fail; otherwise it installs a label showing its arguments, made inside the engine's root
// parent (without a parent when the mode is "detached"; its property "parentAtCreation" says
// which), answers the channel "echo", and records in ENGINE_TEST_SHUTDOWN whether its root was
// gone when it shut down.
#include <QLabel>
#include <QPointer>

#include "engine/entry_context.h"
#include "engine/message_channel.h"

extern "C" __attribute__((visibility("default"))) int testModuleMain(
    vengine::EntryContext* context) __asm__("main");

int testModuleMain(vengine::EntryContext* context) {
    const QString mode = qEnvironmentVariable("ENGINE_TEST_MODULE_MODE");
    if (mode == QLatin1String("fail")) {
        return 3;
    }
    QWidget* parent = mode == QLatin1String("detached") ? nullptr : context->rootParent();
    auto* root = new QLabel(context->arguments().join(QLatin1Char('|')), parent);
    root->setObjectName(QStringLiteral("moduleRoot"));
    root->setProperty("parentAtCreation", QVariant::fromValue<QObject*>(parent));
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
