/*
 * Builds the SQL for the register's advanced filter and quick search, and runs it once, as a count
 * or live. Family criteria become conditions on Family f. The person criteria from
 * buildPersonFilterParts are used twice: as one semi-join that keeps families, and as the member
 * query that lists who matched. Each condition's values are appended right after its text, so
 * joining the conditions in order keeps the values in placeholder order. The live reads run both
 * queries inside one watched unit over liveReadSet.
 */
#include "src/data/local/db/queries/filter_queries.h"

#include "src/data/local/db/app_database.h"
#include "src/data/local/db/queries/id_list_json.h"

using vsql::SqlValue;

namespace {

// A criterion counts only when isBlank is false for it; an absent or blank text adds no condition.
bool counts(const std::optional<QString>& text) {
    return !isBlank(text);
}

// Dereferences without a check, so it is called only after counts has accepted the same text.
SqlValue trimmed(const std::optional<QString>& text) {
    return text->trimmed();
}

// LIKE without ESCAPE: "%" and "_" in the user's text stay wildcards.
SqlValue containsPattern(const std::optional<QString>& text) {
    // Example: "  ab " becomes "%ab%", which matches any value containing ab.
    return QLatin1Char('%') + text->trimmed() + QLatin1Char('%');
}

// Example: 3 gives "?,?,?", and 0 gives an empty string; every caller skips empty lists before
// calling this.
QString placeholders(qsizetype count) {
    QString marks;
    marks.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0) {
            marks += QLatin1Char(',');
        }
        marks += QLatin1Char('?');
    }
    return marks;
}

void appendAll(QVector<SqlValue>& values, const QStringList& texts) {
    for (const QString& t : texts) {
        values.append(t);
    }
}

// Adds one EXISTS per non-empty code list, so a person must carry at least one of that list's
// codes. Example: two codes X and Y on person_disease give "EXISTS (SELECT 1 FROM person_disease
// pd WHERE pd.person_id = p.id AND pd.disease_code IN (?,?))", and X then Y are appended.
void addCodeList(PersonFilterParts& parts, const QStringList& codes, const char* linkTable,
                 const char* alias, const char* codeColumn) {
    if (codes.isEmpty()) {
        return;
    }
    parts.conditions << QStringLiteral(
                            "EXISTS (SELECT 1 FROM %1 %2 WHERE %2.person_id = p.id AND "
                            "%2.%3 IN (%4))")
                            .arg(QLatin1String(linkTable), QLatin1String(alias),
                                 QLatin1String(codeColumn), placeholders(codes.size()));
    appendAll(parts.values, codes);
}

// The first placeholder takes the JSON array of family ids; the WHERE is already open, so person
// conditions are added with a leading AND.
const QString kMatchingPersonsHead = QStringLiteral(
    "SELECT p.family_id AS family_id, p.name AS name, p.national_id AS national_id,\n"
    "       p.relation_to_head AS relation_to_head, p.age AS age\n"
    "FROM PersonWithAge p\n"
    "WHERE p.family_id IN (SELECT value FROM json_each(?))\n");

}  // namespace

// The conditions all target the same row p, so when joined by AND a single member must meet every
// one of them.
PersonFilterParts buildPersonFilterParts(const FilterStateModel& m) {
    PersonFilterParts parts;
    auto add = [&parts](const char* condition) {
        parts.conditions << QLatin1String(condition);
    };
    if (counts(m.gender)) {
        add("TRIM(p.gender) = TRIM(?)");
        parts.values << trimmed(m.gender);
    }
    // Only relation mode 1 filters here, by the listed relations; any other mode adds nothing in
    // this function.
    if (m.relationMode == 1 && !m.relations.isEmpty()) {
        parts.conditions
            << QStringLiteral("p.relation_to_head IN (%1)").arg(placeholders(m.relations.size()));
        appendAll(parts.values, m.relations);
    }
    // A member with no age fails both age bounds, as the IS NOT NULL test makes explicit.
    if (m.ageMin) {
        add("(p.age IS NOT NULL AND p.age >= ?)");
        parts.values << *m.ageMin;
    }
    if (m.ageMax) {
        add("(p.age IS NOT NULL AND p.age <= ?)");
        parts.values << *m.ageMax;
    }
    if (counts(m.birthDateFrom)) {
        add("(p.birth_date IS NOT NULL AND p.birth_date >= ?)");
        parts.values << trimmed(m.birthDateFrom);
    }
    if (counts(m.birthDateTo)) {
        add("(p.birth_date IS NOT NULL AND p.birth_date <= ?)");
        parts.values << trimmed(m.birthDateTo);
    }
    // Any set value filters here, false included, whereas the has-flags below add a condition only
    // when they are true.
    if (m.isPregnant) {
        add("p.is_pregnant = ?");
        parts.values << *m.isPregnant;
    }
    if (m.isLactating) {
        add("p.is_lactating = ?");
        parts.values << *m.isLactating;
    }
    // A has-flag and a code list of the same kind are independent EXISTS conditions, and both are
    // required when both are given.
    if (m.hasChronicDisease.value_or(false)) {
        add("EXISTS (SELECT 1 FROM person_disease pd WHERE pd.person_id = p.id)");
    }
    addCodeList(parts, m.chronicDiseaseCodes, "person_disease", "pd", "disease_code");
    if (m.hasDisability.value_or(false)) {
        add("EXISTS (SELECT 1 FROM person_disability dd WHERE dd.person_id = p.id)");
    }
    addCodeList(parts, m.disabilityCodes, "person_disability", "dd", "disability_code");
    if (m.hasWarInjury.value_or(false)) {
        add("EXISTS (SELECT 1 FROM person_war_injury wi WHERE wi.person_id = p.id)");
    }
    addCodeList(parts, m.warInjuryCodes, "person_war_injury", "wi", "war_injury_code");
    if (counts(m.personNotes)) {
        add("p.notes LIKE ?");
        parts.values << containsPattern(m.personNotes);
    }
    return parts;
}

// Family criteria are plain conditions on f; the quick search and the person criteria each add one
// condition. All conditions are joined by AND; with none, every family is returned, newest id
// first. Example: membersMin 3 and quick text ab give "SELECT f.* FROM Family f WHERE
// f.members_count >= ? AND (f.head_name LIKE ? OR ...) ORDER BY f.id DESC", with values 3 and then
// "%ab%" four times.
SqlStatement filteredFamiliesStatement(const FilterStateModel& m,
                                       const std::optional<QString>& quickQuery) {
    QStringList where;
    QVector<SqlValue> values;
    // Pairs each condition with its single value so that their orders cannot drift apart.
    auto add = [&](const char* condition, SqlValue value) {
        where << QLatin1String(condition);
        values << std::move(value);
    };
    if (m.membersMin) {
        add("f.members_count >= ?", *m.membersMin);
    }
    if (m.membersMax) {
        add("f.members_count <= ?", *m.membersMax);
    }
    if (counts(m.housingStatus)) {
        add("f.housing_status = ?", trimmed(m.housingStatus));
    }
    if (counts(m.preDisplacementAddress)) {
        add("f.pre_displacement_address LIKE ?", containsPattern(m.preDisplacementAddress));
    }
    if (counts(m.postDisplacementAddress)) {
        add("f.post_displacement_address LIKE ?", containsPattern(m.postDisplacementAddress));
    }
    if (counts(m.familyNotes)) {
        add("f.notes LIKE ?", containsPattern(m.familyNotes));
    }
    if (counts(m.workStatus)) {
        add("f.WorkStatus = ?", trimmed(m.workStatus));
    }
    if (counts(m.accommodationStatus)) {
        add("f.AccommodationStatus = ?", trimmed(m.accommodationStatus));
    }
    if (counts(m.typeWork)) {
        add("f.TypeWork LIKE ?", containsPattern(m.typeWork));
    }
    // Member conditions are semi-joins rather than correlated EXISTS: with no index on
    // Person.family_id a correlated subquery scans every member once per family.
    if (counts(m.headMaritalStatus)) {
        add("f.id IN (SELECT pH.family_id FROM Person pH WHERE pH.is_head = 1 AND "
            "TRIM(pH.marital_status) = TRIM(?))",
            trimmed(m.headMaritalStatus));
    }
    // One pattern is bound four times, once per column; COALESCE turns a missing phone or camp
    // name into an empty text before LIKE.
    if (counts(quickQuery)) {
        where << QStringLiteral(
            "(f.head_name LIKE ? OR f.head_id LIKE ? OR COALESCE(f.phone, '') LIKE ? OR "
            "COALESCE(f.CampName, '') LIKE ?)");
        const SqlValue pattern = containsPattern(quickQuery);
        values << pattern << pattern << pattern << pattern;
    }
    // A family passes when at least one member of PersonWithAge meets every person condition at
    // once, not when different members meet different ones.
    if (m.hasPersonFilters()) {
        const PersonFilterParts parts = buildPersonFilterParts(m);
        where << QStringLiteral("f.id IN (SELECT p.family_id FROM PersonWithAge p WHERE %1)")
                     .arg(parts.conditions.join(QLatin1String(" AND ")));
        values += parts.values;
    }
    QString sql = QStringLiteral("SELECT f.* FROM Family f");
    if (!where.isEmpty()) {
        sql += QLatin1String(" WHERE ") + where.join(QLatin1String(" AND "));
    }
    sql += QLatin1String(" ORDER BY f.id DESC");
    return {sql, values};
}

// The values follow the text: the JSON id list first, then the person values. With no person
// conditions, every member of the listed families is returned, ordered by family id and then
// person id.
SqlStatement matchingPersonsStatement(const QVector<qint64>& familyIds,
                                      const FilterStateModel& model) {
    const PersonFilterParts parts = buildPersonFilterParts(model);
    SqlStatement statement;
    statement.sql = kMatchingPersonsHead;
    if (!parts.conditions.isEmpty()) {
        statement.sql += QLatin1String(" AND ") + parts.conditions.join(QLatin1String(" AND ")) +
                         QLatin1Char('\n');
    }
    statement.sql += QLatin1String("ORDER BY p.family_id ASC, p.id ASC\n");
    statement.values << idListJson(familyIds);
    statement.values += parts.values;
    return statement;
}

// Writes to any of these tables re-run both watched family lists.
const QSet<QString>& FilterQueries::liveReadSet() {
    static const QSet<QString> tables = {
        QStringLiteral("Family"),
        QStringLiteral("Person"),
        QStringLiteral("person_disease"),
        QStringLiteral("person_disability"),
        QStringLiteral("person_war_injury"),
        QStringLiteral("disease_type"),
    };
    return tables;
}

QVector<Family> FilterQueries::runFilteredFamilies(vsql::Session& s, const AppDatabase& db,
                                                   const FilterStateModel& model,
                                                   const std::optional<QString>& quickQuery) {
    // Both the one-shot and the live lists call this, so they run the same statement.
    const SqlStatement statement = filteredFamiliesStatement(model, quickQuery);
    return db.families().mapAll(s.select(statement.sql, statement.values));
}

FilterMatchesByFamily FilterQueries::fetchMatchingPersonsPerFamily(vsql::Session& s,
                                                                   const QVector<qint64>& familyIds,
                                                                   const FilterStateModel& model) {
    FilterMatchesByFamily matches;
    // Without person criteria there is nothing to list per family, and an empty id list needs no
    // query; both cases give an empty map.
    if (!model.hasPersonFilters() || familyIds.isEmpty()) {
        return matches;
    }
    const SqlStatement statement = matchingPersonsStatement(familyIds, model);
    for (const vsql::ResultRow& row : s.select(statement.sql, statement.values)) {
        const SqlValue& relation = row.value(QStringLiteral("relation_to_head"));
        const SqlValue& age = row.value(QStringLiteral("age"));
        // Families with no matching member get no entry; a NULL relation or age becomes an empty
        // optional.
        matches[row.value(QStringLiteral("family_id")).toInt()].append(FilterMatchPerson{
            row.value(QStringLiteral("name")).toText(),
            row.value(QStringLiteral("national_id")).toText(),
            relation.isNull() ? std::nullopt : std::optional<QString>(relation.toText()),
            age.isNull() ? std::nullopt : std::optional<qint64>(age.toInt()),
        });
    }
    return matches;
}

QFuture<QVector<Family>> FilterQueries::runFilteredFamilies(
    const FilterStateModel& model, const std::optional<QString>& quickQuery) {
    // model and quickQuery are captured by value, so the caller's objects need not outlive the
    // queued unit.
    return db_.connection().run<QVector<Family>>([db = &db_, model, quickQuery](vsql::Session& s) {
        return runFilteredFamilies(s, *db, model, quickQuery);
    });
}

QFuture<qint64> FilterQueries::countFilteredFamilies(const FilterStateModel& model,
                                                     const std::optional<QString>& quickQuery) {
    // Wraps the list statement as a subquery, so the count uses the same conditions and values as
    // the list; the inner ORDER BY does not change the count.
    return db_.connection().run<qint64>([model, quickQuery](vsql::Session& s) {
        const SqlStatement statement = filteredFamiliesStatement(model, quickQuery);
        const vsql::ResultSet rows = s.select(
            QStringLiteral("SELECT COUNT(*) AS n FROM (") + statement.sql + QStringLiteral(")"),
            statement.values);
        return rows.isEmpty() ? qint64(0) : rows.first().value(QStringLiteral("n")).toInt();
    });
}

QFuture<FilterMatchesByFamily> FilterQueries::fetchMatchingPersonsPerFamily(
    QVector<qint64> familyIds, const FilterStateModel& model) {
    // Uses the same guard as the session version, checked before queueing so that no database unit
    // runs for an empty answer.
    if (!model.hasPersonFilters() || familyIds.isEmpty()) {
        return QtFuture::makeReadyFuture(FilterMatchesByFamily());
    }
    return db_.connection().run<FilterMatchesByFamily>(
        [familyIds = std::move(familyIds), model](vsql::Session& s) {
            return fetchMatchingPersonsPerFamily(s, familyIds, model);
        });
}

vasync::Stream<QVector<Family>> FilterQueries::watchFilteredFamilies(
    const FilterStateModel& model, const std::optional<QString>& quickQuery) {
    return db_.connection().watch<QVector<Family>>(
        liveReadSet(), [db = &db_, model, quickQuery](vsql::Session& s) {
            return runFilteredFamilies(s, *db, model, quickQuery);
        });
}

vasync::Stream<QVector<FamilyWithFilterMatch>> FilterQueries::watchFilteredFamiliesWithMatch(
    const FilterStateModel& model, const std::optional<QString>& quickQuery) {
    return db_.connection().watch<QVector<FamilyWithFilterMatch>>(
        liveReadSet(), [db = &db_, model, quickQuery](vsql::Session& s) {
            // Both queries run in the same unit, so the matches are read together with the family
            // list they belong to.
            const QVector<Family> families = runFilteredFamilies(s, *db, model, quickQuery);
            FilterMatchesByFamily matches;
            if (model.hasPersonFilters() && !families.isEmpty()) {
                QVector<qint64> ids;
                ids.reserve(families.size());
                for (const Family& f : families) {
                    ids.append(f.id);
                }
                matches = fetchMatchingPersonsPerFamily(s, ids, model);
            }
            QVector<FamilyWithFilterMatch> list;
            list.reserve(families.size());
            for (const Family& f : families) {
                // matches.value gives an empty member list for families without an entry, and so
                // for every family when no person criterion is set.
                list.append({f, matches.value(f.id)});
            }
            return list;
        });
}
