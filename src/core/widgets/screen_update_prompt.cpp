/*
 * Ties the update checker to one screen. ScreenUpdatePrompt sends the check's messages to that
 * screen's message bar and opens its dialog over the screen. checkForUpdatesOn builds a new
 * checker from the container's providers for each check and gives it a new prompt.
 */
#include "src/core/widgets/screen_update_prompt.h"

#include "platform/async/when_finished.h"
#include "platform/launcher/url_launcher.h"
#include "src/core/services/app_settings_providers.h"
#include "src/core/services/preferences_providers.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/update_dialog.h"

ScreenUpdatePrompt::ScreenUpdatePrompt(QWidget* screen) : UpdatePrompt(screen), screen_(screen) {}

void ScreenUpdatePrompt::showSnack(const QString& text) {
    // A check can finish after its screen is gone; the message is then dropped.
    if (screen_) {
        MessageBar::show(screen_, text);
    }
}

QFuture<UpdatePrompt::Choice> ScreenUpdatePrompt::showUpdateDialog(const UpdateManifest& manifest) {
    // A screen that has gone reaches the dialog as a null pointer.
    return UpdateDialog::showFor(manifest, screen_.data());
}

UpdateCheckerService updateCheckerFrom(vprov::ProviderContainer& container) {
    return UpdateCheckerService(container.read(appSettingsProvider),
                                container.read(preferencesStoreProvider),
                                container.read(urlLauncherProvider));
}

QFuture<void> checkForUpdatesOn(vprov::ProviderContainer& container, QWidget* screen,
                                bool manual) {
    // One prompt per check; it goes with the screen, or once the check is over.
    auto* prompt = new ScreenUpdatePrompt(screen);
    QFuture<void> done = updateCheckerFrom(container).checkForUpdates(prompt, manual);
    // The prompt is deleted once the check's future finishes, whatever its outcome.
    vasync::whenFinished(done, prompt, [prompt](const QFuture<void>&) { prompt->deleteLater(); });
    return done;
}
