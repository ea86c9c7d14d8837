#pragma once

#include <QDateTime>
#include <functional>

#include "platform/providers/providers.h"

// The search screen's clock: the ages of a birth-date range are counted up to its answer.
using SearchClock = std::function<QDateTime()>;

inline const vprov::StateProvider<SearchClock> searchClockProvider(
    "searchClockProvider",
    [](vprov::Ref&) { return SearchClock([] { return QDateTime::currentDateTime(); }); });
