#pragma once

#include <QtGlobal>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/database_providers.h"

class AppDatabase;

// The dashboard's counters: families, persons and aid marks.
struct DashboardCounts {
    qint64 families = 0;
    qint64 persons = 0;
    qint64 aids = 0;

    bool operator==(const DashboardCounts&) const = default;
};

// One query of three counts, run again after every write to one of their tables.
vasync::Stream<DashboardCounts> watchDashboardCounts(AppDatabase& db);

inline const vprov::StreamProvider<DashboardCounts> dashboardCountsProvider(
    "dashboardCountsProvider",
    [](vprov::Ref& ref) { return watchDashboardCounts(*ref.read(appDatabaseProvider)); },
    vprov::Options{.autoDispose = true});
