#pragma once

#include <QVariantMap>
#include <optional>

#include "platform/prefs/preferences_store.h"

// Push messages: nothing delivers them on this desktop, so there is no handler and no
// notification channel. Only a payload left in the preferences is taken, once.
class PushMessagingService {
  public:
    static constexpr const char* kPendingPayloadKey = "push.pending_payload";

    // The pending payload's JSON object, removed from the store first; none when there is
    // none, when it is no JSON object, or on any failure.
    static std::optional<QVariantMap> consumePendingPayload(vprefs::PreferencesStore& prefs);
};
