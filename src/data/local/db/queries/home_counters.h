#pragma once

#include <QtGlobal>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/database_providers.h"

class AppDatabase;

// How many families and persons the register holds.
struct HomeCounters {
    qint64 familyCount = 0;
    qint64 personCount = 0;
};

// Counted again after every write to either table.
vasync::Stream<HomeCounters> watchHomeCounters(AppDatabase& db);

inline const vprov::StreamProvider<HomeCounters> homeCountersProvider(
    "homeCountersProvider",
    [](vprov::Ref& ref) { return watchHomeCounters(*ref.watch(appDatabaseProvider)); },
    vprov::Options{.autoDispose = true});
