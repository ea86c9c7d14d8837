/*
 * Declares the SMS batch feature's providers: one background task scheduler, a controller built
 * from the preferences store and that scheduler, and a stream of the stored batch status.
 */
#pragma once

#include <memory>

#include "platform/providers/providers.h"
#include "platform/tasks/background_task_scheduler.h"
#include "src/core/services/preferences_providers.h"
#include "src/features/sms_batch/application/sms_batch_controller.h"
#include "src/features/sms_batch/providers/sms_batch_snapshot_source.h"

inline const vprov::Provider<std::shared_ptr<vtasks::BackgroundTaskScheduler>>
    backgroundTaskSchedulerProvider("backgroundTaskSchedulerProvider", [](vprov::Ref&) {
        return std::make_shared<vtasks::BackgroundTaskScheduler>();
    });

/* The controller gets both of its dependencies by reading them through ref rather than
   constructing its own. */
inline const vprov::Provider<std::shared_ptr<SmsBatchController>> smsBatchControllerProvider(
    "smsBatchControllerProvider", [](vprov::Ref& ref) {
        return std::make_shared<SmsBatchController>(ref.read(preferencesStoreProvider),
                                                    ref.read(backgroundTaskSchedulerProvider));
    });

/* Each watcher reads a snapshot source over the preferences store, which polls once a second only
   while it is listened to. */
inline const vprov::StreamProvider<SmsBatchSnapshot> smsBatchSnapshotProvider(
    "smsBatchSnapshotProvider",
    [](vprov::Ref& ref) { return watchSmsBatchSnapshot(ref.read(preferencesStoreProvider)); },
    vprov::Options{.autoDispose = true});
