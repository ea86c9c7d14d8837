#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "engine/binary_messenger.h"

namespace vengine {

// What a native plugin gets from the engine when it registers: its channels and the view.
class PluginRegistrar {
  public:
    PluginRegistrar(QString pluginName, BinaryMessenger& messenger, QWidget* view);

    const QString& pluginName() const { return pluginName_; }
    BinaryMessenger& messenger() const { return messenger_; }
    // Null once the view is gone.
    QWidget* view() const { return view_; }

  private:
    QString pluginName_;
    BinaryMessenger& messenger_;
    QPointer<QWidget> view_;
};

}  // namespace vengine
