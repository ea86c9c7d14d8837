#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>

#include "platform/prefs/preferences_store.h"
#include "platform/tasks/background_task_scheduler.h"
#include "src/features/sms_batch/application/sms_batch_controller.h"

// A real preferences file in a fresh folder, and a controller over it.
class SmsPrefsTest : public ::testing::Test {
  protected:
    QString prefsPath() const { return dir_.filePath(QStringLiteral("prefs.json")); }
    // A second store over the same file sees only what was written to it.
    vprefs::PreferencesStore reopened() const { return vprefs::PreferencesStore(prefsPath()); }

    QTemporaryDir dir_;
    std::shared_ptr<vprefs::PreferencesStore> prefs_ =
        std::make_shared<vprefs::PreferencesStore>(prefsPath());
    SmsBatchController controller_{prefs_, std::make_shared<vtasks::BackgroundTaskScheduler>()};
};
