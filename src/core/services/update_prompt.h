#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include "src/core/services/update_manifest.h"

// What the update check shows, through the screen that asked for it. The prompt goes with
// that screen: once it is gone the check shows nothing more.
class UpdatePrompt : public QObject {
    Q_OBJECT
  public:
    enum class Choice { Later, Download };

    using QObject::QObject;

    // A transient message.
    virtual void showSnack(const QString& text) = 0;
    // The update dialog, closed only by its two buttons; the future gives the one pressed.
    virtual QFuture<Choice> showUpdateDialog(const UpdateManifest& manifest) = 0;
};
