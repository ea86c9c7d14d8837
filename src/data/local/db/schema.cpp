/*
 * Holds the SQL that shapes the local database: table creation from each table's column list, two
 * views over Person, seed rows for the three health code tables and the delete cascade rules.
 * create() and upgrade() share createTablesAndViews, which creates tables before views.
 * beforeOpen() enables foreign keys, rebuilds both views and runs the seeds, pairing each seed
 * statement with its argument list by index.
 */
#include "src/data/local/db/schema.h"

#include "src/core/register/health_codes.h"
#include "src/data/local/db/app_database.h"

namespace schema {

// Age is whole years: the day difference divided by 365.2425 and truncated by the cast, so 7305
// days give 20 and 7300 days give 19; a NULL or blank birth date gives NULL. The has_* columns
// come from rows in the link tables, not from Person's stored flags.
QString personWithAgeView() {
    return QStringLiteral(
        "CREATE VIEW IF NOT EXISTS PersonWithAge AS\n"
        "SELECT\n"
        "  p.id AS id,\n"
        "  p.family_id AS family_id,\n"
        "  p.is_head AS is_head,\n"
        "  p.name AS name,\n"
        "  p.national_id AS national_id,\n"
        "  p.birth_date AS birth_date,\n"
        "  p.gender AS gender,\n"
        "  p.relation_to_head AS relation_to_head,\n"
        "  p.is_pregnant AS is_pregnant,\n"
        "  p.is_lactating AS is_lactating,\n"
        "  p.notes AS notes,\n"
        "  CASE\n"
        "    WHEN p.birth_date IS NOT NULL AND TRIM(p.birth_date) <> ''\n"
        "    THEN CAST((julianday('now') - julianday(p.birth_date)) / 365.2425 AS INTEGER)\n"
        "    ELSE NULL\n"
        "  END AS age,\n"
        "  CASE WHEN EXISTS (SELECT 1 FROM person_disease pd WHERE pd.person_id = p.id) THEN 1 "
        "ELSE 0 END AS has_chronic_diseases,\n"
        "  CASE WHEN EXISTS (SELECT 1 FROM person_disability dd WHERE dd.person_id = p.id) THEN 1 "
        "ELSE 0 END AS has_disability,\n"
        "  CASE WHEN EXISTS (SELECT 1 FROM person_war_injury wi WHERE wi.person_id = p.id) THEN 1 "
        "ELSE 0 END AS has_war_injury\n"
        "FROM Person p;\n");
}

// Unlike PersonWithAge, this view exposes Person's stored flags and counts distinct codes per
// person in each link table; COALESCE turns the NULL of an unmatched LEFT JOIN into 0, so a person
// without links still appears once with zero counts.
QString personWithHealthView() {
    return QStringLiteral(
        "CREATE VIEW IF NOT EXISTS PersonWithHealth AS\n"
        "SELECT\n"
        "  p.id,\n"
        "  p.family_id,\n"
        "  p.is_head,\n"
        "  p.name,\n"
        "  p.national_id,\n"
        "  p.birth_date,\n"
        "  p.gender,\n"
        "  p.relation_to_head,\n"
        "  p.marital_status,\n"
        "  p.has_chronic_disease,\n"
        "  p.has_disability,\n"
        "  p.has_war_injury,\n"
        "  p.is_pregnant,\n"
        "  p.is_lactating,\n"
        "  p.notes,\n"
        "  COALESCE(cd.cnt, 0) AS chronicCount,\n"
        "  COALESCE(ds.cnt, 0) AS disabilityCount,\n"
        "  COALESCE(wi.cnt, 0) AS warInjuryCount\n"
        "FROM Person p\n"
        "LEFT JOIN (SELECT person_id, COUNT(DISTINCT disease_code) AS cnt FROM person_disease "
        "GROUP BY person_id) cd ON cd.person_id = p.id\n"
        "LEFT JOIN (SELECT person_id, COUNT(DISTINCT disability_code) AS cnt FROM "
        "person_disability GROUP BY person_id) ds ON ds.person_id = p.id\n"
        "LEFT JOIN (SELECT person_id, COUNT(DISTINCT war_injury_code) AS cnt FROM "
        "person_war_injury GROUP BY person_id) wi ON wi.person_id = p.id;\n");
}

// Appends one value list per statement, in the same order, so statements[i] goes with args[i] only
// when args starts empty, as in beforeOpen.
QStringList seedCodeStatements(QVector<QVector<vsql::SqlValue>>* args) {
    const std::pair<const char*, const QVector<HealthCodeName>*> tables[] = {
        {"disease_type", &chronicDiseaseCodes()},
        {"disability_type", &disabilityCodes()},
        {"war_injury_type", &warInjuryCodes()},
    };
    QStringList statements;
    for (const auto& [table, codes] : tables) {
        QStringList rows;
        QVector<vsql::SqlValue> values;
        for (int i = 0; i < codes->size(); ++i) {
            // One placeholder group per code: with three codes the statement reads VALUES (?, ?,
            // ?), (?, ?, ?), (?, ?, ?) and values holds nine entries.
            rows << QStringLiteral("(?, ?, ?)");
            // sort_order is the code's 1-based position in its list.
            values << (*codes)[i].code << (*codes)[i].nameAr << vsql::SqlValue(qint64(i + 1));
        }
        // Only the table name from the fixed list above is spliced into the text; codes and names
        // go in as bound values.
        statements << QStringLiteral(
                          "INSERT OR IGNORE INTO \"%1\" (\"code\", \"name_ar\", \"sort_order\") "
                          "VALUES %2;")
                          .arg(QString::fromUtf8(table), rows.join(QLatin1String(", ")));
        args->append(values);
    }
    return statements;
}

namespace {

void createTablesAndViews(vsql::Session& s, const AppDatabase& db) {
    for (const vsql::TableInfo* table : db.allTables()) {
        s.execute(table->createTableStatement());
    }
    s.execute(personWithAgeView());
    s.execute(personWithHealthView());
}

}  // namespace

void create(vsql::Session& s, const AppDatabase& db) {
    createTablesAndViews(s, db);
}

void upgrade(vsql::Session& s, const AppDatabase& db, int from, int to) {
    Q_UNUSED(from);
    Q_UNUSED(to);
    // Dropped first because the CREATE VIEW statements use IF NOT EXISTS and would otherwise leave
    // an older definition in place.
    s.execute(QStringLiteral("DROP VIEW IF EXISTS PersonWithAge"));
    s.execute(QStringLiteral("DROP VIEW IF EXISTS PersonWithHealth"));
    createTablesAndViews(s, db);
}

void beforeOpen(vsql::Session& s) {
    s.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
    s.execute(QStringLiteral("DROP VIEW IF EXISTS PersonWithAge"));
    s.execute(QStringLiteral("DROP VIEW IF EXISTS PersonWithHealth"));
    s.execute(personWithAgeView());
    s.execute(personWithHealthView());
    // Without these rows no health code could be stored: the link tables' keys need them.
    QVector<QVector<vsql::SqlValue>> args;
    const QStringList seeds = seedCodeStatements(&args);
    for (int i = 0; i < seeds.size(); ++i) {
        s.execute(seeds[i], args[i]);
    }
}

// Eight rules, one for each ON DELETE CASCADE reference in the column lists, naming the parent
// table and the dependent table; the RESTRICT references to the code tables have none.
const QVector<vsql::UpdateRule>& updateRules() {
    using vsql::UpdateKind;
    static const QVector<vsql::UpdateRule> rules = {
        {QStringLiteral("Family"), UpdateKind::Delete, QStringLiteral("Person"),
         UpdateKind::Delete},
        {QStringLiteral("Family"), UpdateKind::Delete, QStringLiteral("aid_distribution"),
         UpdateKind::Delete},
        {QStringLiteral("aid_types"), UpdateKind::Delete, QStringLiteral("aid_distribution"),
         UpdateKind::Delete},
        {QStringLiteral("aid_types"), UpdateKind::Delete, QStringLiteral("AidTarget"),
         UpdateKind::Delete},
        {QStringLiteral("Family"), UpdateKind::Delete, QStringLiteral("AidTarget"),
         UpdateKind::Delete},
        {QStringLiteral("Person"), UpdateKind::Delete, QStringLiteral("person_disease"),
         UpdateKind::Delete},
        {QStringLiteral("Person"), UpdateKind::Delete, QStringLiteral("person_disability"),
         UpdateKind::Delete},
        {QStringLiteral("Person"), UpdateKind::Delete, QStringLiteral("person_war_injury"),
         UpdateKind::Delete},
    };
    return rules;
}

}  // namespace schema
