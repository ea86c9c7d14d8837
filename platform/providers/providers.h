#pragma once

#include "platform/providers/future_provider.h"
#include "platform/providers/provider.h"
#include "platform/providers/provider_container.h"
#include "platform/providers/provider_family.h"
#include "platform/providers/state_notifier.h"
#include "platform/providers/state_notifier_provider.h"
#include "platform/providers/state_provider.h"
#include "platform/providers/stream_provider.h"
