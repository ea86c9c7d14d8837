#pragma once

#include <QFuture>
#include <QVariantMap>
#include <optional>

namespace vprefs {
class PreferencesStore;
}

// Entry of the background task that would send an SMS batch. This platform cannot send: it
// records the batch as failed with the reason and answers true; when that recording fails it
// records the failure's text instead and answers false.
QFuture<bool> executeSmsBatchTask(vprefs::PreferencesStore& prefs,
                                  const std::optional<QVariantMap>& input);
