/*
 * Reads a family's per-member health-code counts and its aid history. Each read is a static
 * function over an open session, so it can also run inside another unit. Each watch pairs one of
 * these functions with its read set and re-runs it after writes to those tables. familyId is
 * copied into the query lambda.
 */
#include "src/data/local/db/queries/family_details_queries.h"

#include "src/data/local/db/app_database.h"

namespace {

// Gives one row per person of the family; each count is a correlated subquery, so a person without
// codes still appears with zeros.
const QString kHealthCountsSql = QStringLiteral(
    "SELECT\n"
    "  p.id AS personId,\n"
    "  (SELECT COUNT(*) FROM person_disease d WHERE d.person_id = p.id) AS chronicCount,\n"
    "  (SELECT COUNT(*) FROM person_disability d WHERE d.person_id = p.id) AS disabilityCount,\n"
    "  (SELECT COUNT(*) FROM person_war_injury w WHERE w.person_id = p.id) AS warInjuryCount\n"
    "FROM Person p\n"
    "WHERE p.family_id = ?\n");

// The LEFT JOIN keeps distributions whose aid type row is missing; those have a NULL name, which
// SQLite sorts before other names within the same date.
const QString kAidHistorySql = QStringLiteral(
    "SELECT\n"
    "  ad.family_id AS familyId,\n"
    "  ad.aid_type_id AS aidTypeId,\n"
    "  ad.aid_date AS aidDate,\n"
    "  ad.received AS received,\n"
    "  ad.paid_fee AS paidFee,\n"
    "  COALESCE(at.name, '—') AS aidName\n"
    "FROM aid_distribution ad\n"
    "LEFT JOIN aid_types at ON at.id = ad.aid_type_id\n"
    "WHERE ad.family_id = ?\n"
    "ORDER BY ad.aid_date DESC, at.name COLLATE NOCASE ASC\n");

}  // namespace

// Each set names the tables its query reads; a write to a table left out would not re-run the live
// read.
const QSet<QString>& FamilyDetailsQueries::healthCountsReadSet() {
    static const QSet<QString> tables = {
        QStringLiteral("Person"), QStringLiteral("person_disease"),
        QStringLiteral("person_disability"), QStringLiteral("person_war_injury")};
    return tables;
}

const QSet<QString>& FamilyDetailsQueries::aidHistoryReadSet() {
    static const QSet<QString> tables = {QStringLiteral("aid_distribution"),
                                         QStringLiteral("aid_types")};
    return tables;
}

QHash<qint64, PersonHealthCounts> FamilyDetailsQueries::healthCounts(vsql::Session& s,
                                                                     qint64 familyId) {
    QHash<qint64, PersonHealthCounts> counts;
    for (const vsql::ResultRow& row : s.select(kHealthCountsSql, {familyId})) {
        counts.insert(row.value(QStringLiteral("personId")).toInt(),
                      PersonHealthCounts{row.value(QStringLiteral("chronicCount")).toInt(),
                                         row.value(QStringLiteral("disabilityCount")).toInt(),
                                         row.value(QStringLiteral("warInjuryCount")).toInt()});
    }
    return counts;
}

QVector<AidHistoryItem> FamilyDetailsQueries::aidHistory(vsql::Session& s, qint64 familyId) {
    QVector<AidHistoryItem> items;
    for (const vsql::ResultRow& row : s.select(kAidHistorySql, {familyId})) {
        // Only a stored 1 counts as received or paid.
        items.append(AidHistoryItem{row.value(QStringLiteral("aidName")).toText(),
                                    row.value(QStringLiteral("aidDate")).toText(),
                                    row.value(QStringLiteral("received")).toInt() == 1,
                                    row.value(QStringLiteral("paidFee")).toInt() == 1});
    }
    return items;
}

vasync::Stream<QHash<qint64, PersonHealthCounts>> FamilyDetailsQueries::watchHealthCounts(
    qint64 familyId) const {
    return db_.connection().watch<QHash<qint64, PersonHealthCounts>>(
        healthCountsReadSet(),
        [familyId](vsql::Session& s) { return healthCounts(s, familyId); });
}

vasync::Stream<QVector<AidHistoryItem>> FamilyDetailsQueries::watchAidHistory(
    qint64 familyId) const {
    return db_.connection().watch<QVector<AidHistoryItem>>(
        aidHistoryReadSet(), [familyId](vsql::Session& s) { return aidHistory(s, familyId); });
}
