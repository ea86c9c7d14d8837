#pragma once

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "platform/providers/providers.h"
#include "src/core/services/update_checker_service.h"
#include "src/core/services/update_prompt.h"

// The update check's messages and dialog over one screen; a child of it, so it goes with it.
class ScreenUpdatePrompt : public UpdatePrompt {
    Q_OBJECT
  public:
    explicit ScreenUpdatePrompt(QWidget* screen);

    void showSnack(const QString& text) override;
    QFuture<Choice> showUpdateDialog(const UpdateManifest& manifest) override;

  private:
    QPointer<QWidget> screen_;
};

// A new checker from the run's settings, preferences and URL launcher.
UpdateCheckerService updateCheckerFrom(vprov::ProviderContainer& container);

// Runs a check through the screen; the future finishes when it is over (see checkForUpdates).
QFuture<void> checkForUpdatesOn(vprov::ProviderContainer& container, QWidget* screen,
                                bool manual);
