#pragma once

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <optional>

#include "platform/async/stream.h"
#include "platform/sqlite/session.h"
#include "src/data/local/db/records.h"
#include "src/data/local/models/family_with_filter_match.h"
#include "src/data/local/models/filter_match_person.h"
#include "src/data/local/models/filter_state_model.h"

class AppDatabase;

using FilterMatchesByFamily = QHash<qint64, QVector<FilterMatchPerson>>;

// SQL text with its values in placeholder order.
struct SqlStatement {
    QString sql;
    QVector<vsql::SqlValue> values;
};

// The person criteria over "PersonWithAge p": condition texts and their values in order.
struct PersonFilterParts {
    QStringList conditions;
    QVector<vsql::SqlValue> values;
};

PersonFilterParts buildPersonFilterParts(const FilterStateModel& model);

// The filtered family list's statement: "SELECT f.* FROM Family f [WHERE ...] ORDER BY f.id DESC".
SqlStatement filteredFamiliesStatement(const FilterStateModel& model,
                                       const std::optional<QString>& quickQuery);

// The matched members of the listed families; the ids travel as one JSON array, so the list is
// not bounded by SQLite's limit on bound parameters.
SqlStatement matchingPersonsStatement(const QVector<qint64>& familyIds,
                                      const FilterStateModel& model);

// Turns the advanced filter and the quick-search text into the register's family lists.
class FilterQueries {
  public:
    explicit FilterQueries(AppDatabase& db) : db_(db) {}

    // The tables whose writes re-run the live filtered lists.
    static const QSet<QString>& liveReadSet();

    QFuture<QVector<Family>> runFilteredFamilies(
        const FilterStateModel& model, const std::optional<QString>& quickQuery = std::nullopt);
    // How many families runFilteredFamilies would give, counted by the database.
    QFuture<qint64> countFilteredFamilies(const FilterStateModel& model,
                                          const std::optional<QString>& quickQuery = std::nullopt);
    QFuture<FilterMatchesByFamily> fetchMatchingPersonsPerFamily(QVector<qint64> familyIds,
                                                                 const FilterStateModel& model);

    vasync::Stream<QVector<Family>> watchFilteredFamilies(const FilterStateModel& model,
                                                          const std::optional<QString>& quickQuery);
    vasync::Stream<QVector<FamilyWithFilterMatch>> watchFilteredFamiliesWithMatch(
        const FilterStateModel& model, const std::optional<QString>& quickQuery);

    // The same work inside a unit already running on the database worker.
    static QVector<Family> runFilteredFamilies(vsql::Session& s, const AppDatabase& db,
                                               const FilterStateModel& model,
                                               const std::optional<QString>& quickQuery);
    static FilterMatchesByFamily fetchMatchingPersonsPerFamily(vsql::Session& s,
                                                               const QVector<qint64>& familyIds,
                                                               const FilterStateModel& model);

  private:
    AppDatabase& db_;
};
