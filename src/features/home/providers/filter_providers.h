/*
 * Wires the home screen's filtering into the provider graph. One notifier holds the current filter
 * model, a queries object is built over the app database, and a summary plus two query streams
 * keyed by quick-search text are derived from the model. Both streams watch the filter state and
 * the queries, so a new filter model or a new database reaches every live entry. A missing quick
 * text (nullopt) is a key of its own.
 */
#pragma once

#include <QVector>
#include <memory>
#include <optional>

#include "platform/providers/providers.h"
#include "src/data/local/db/dao/over_database.h"
#include "src/data/local/db/database_providers.h"
#include "src/data/local/db/queries/filter_queries.h"
#include "src/features/home/providers/filter_state_notifier.h"
#include "src/features/home/providers/filter_summary.h"

inline const vprov::StateNotifierProvider<FilterStateNotifier> filterStateProvider(
    "filterStateProvider", [](vprov::Ref&) { return std::make_shared<FilterStateNotifier>(); });

inline const vprov::Provider<std::shared_ptr<FilterQueries>> filterQueriesProvider(
    "filterQueriesProvider", [](vprov::Ref& ref) {
        // Depends on the database provider, which both streams below reach through this one.
        return makeOverDatabase<FilterQueries>(ref.watch(appDatabaseProvider));
    });

// Follows each filter change and gives nullopt for the empty model, so a caller can hide the
// summary line.
inline const vprov::Provider<std::optional<QString>> filterSummaryProvider(
    "filterSummaryProvider",
    [](vprov::Ref& ref) { return filterSummary(*ref.watch(filterStateProvider)); });

// Keyed by the quick-search text. An entry goes once nothing watches it: every distinct text
// typed would otherwise keep a live query re-running after each write for the rest of the run.
inline const vprov::StreamProviderFamily<std::optional<QString>, QVector<Family>>
    filteredFamiliesProvider(
        "filteredFamiliesProvider",
        [](vprov::Ref& ref, const std::optional<QString>& quickQuery) {
            // Both the model and the queries are watched, so either changing re-runs the query
            // with the same quick text.
            const FilterStateModelPtr model = ref.watch(filterStateProvider);
            return ref.watch(filterQueriesProvider)->watchFilteredFamilies(*model, quickQuery);
        },
        vprov::Options{.autoDispose = true});

inline const vprov::StreamProviderFamily<std::optional<QString>, QVector<FamilyWithFilterMatch>>
    filteredFamiliesWithMatchProvider(
        "filteredFamiliesWithMatchProvider",
        [](vprov::Ref& ref, const std::optional<QString>& quickQuery) {
            // Same dependencies and disposal as filteredFamiliesProvider; only the query called
            // and the row type differ.
            const FilterStateModelPtr model = ref.watch(filterStateProvider);
            return ref.watch(filterQueriesProvider)
                ->watchFilteredFamiliesWithMatch(*model, quickQuery);
        },
        vprov::Options{.autoDispose = true});
