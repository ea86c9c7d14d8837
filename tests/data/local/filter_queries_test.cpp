/*
 * Tests FilterQueries against RegisterFixture's six families. It covers how a FilterStateModel and
 * an optional quick search become one SQL statement with bound values, the family lists and counts
 * that come back newest first, the per-family lookup of matching members, and when the live lists
 * re-run. Family conditions test Family columns directly, and head marital status goes through a
 * subquery on head persons. All person criteria form one subquery on PersonWithAge, so they must
 * hold for the same member. The match lookup passes its family ids as one JSON array, which keeps
 * its parameter count fixed however many families it covers.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "src/data/local/db/queries/filter_queries.h"
#include "src/data/local/db/schema.h"
#include "tests/data/local/register_fixture.h"
#include "tests/support/async_wait.h"

using testsupport::await;
using testsupport::waitUntil;

namespace {

class FilterQueriesTest : public RegisterFixture {
  protected:
    // Family numbers (1-based, insertion order) to their ids, in list order.
    QVector<qint64> families(std::initializer_list<int> numbers) const {
        QVector<qint64> out;
        for (int n : numbers) {
            out << ids[n - 1];
        }
        return out;
    }

    // Collects family ids in the order runFilteredFamilies returns them, so cases check order as
    // well as membership.
    QVector<qint64> run(const FilterStateModel& model,
                        const std::optional<QString>& quick = std::nullopt) {
        QVector<qint64> out;
        for (const Family& f : await(queries.runFilteredFamilies(model, quick))) {
            out << f.id;
        }
        return out;
    }

    // Caps SQLite's host parameters on the fixture connection; used to show that the match lookup
    // does not bind one parameter per family.
    void limitBoundParameters(int limit) {
        fixture.run<int>([limit](vsql::Session& s) {
            return sqlite3_limit(s.connection().handle(), SQLITE_LIMIT_VARIABLE_NUMBER, limit);
        });
    }

    FilterQueries queries{db()};
};

// One row of the criteria table: a label for the trace, the model, the quick search text and the
// expected family numbers.
struct ModelCase {
    const char* name;
    FilterStateModel model;
    std::optional<QString> quick;
    std::initializer_list<int> expected;  // family numbers, newest first
};

}  // namespace

TEST_F(FilterQueriesTest, EachCriterionSelectsItsFamiliesNewestFirst) {
    // Keeps only the year of a birth date 36 years back and starts it at the beginning of that
    // year, so the bound admits anyone born in that year or later.
    const QString from36 = bornYearsAgo(36).left(4) + QStringLiteral("-01-01");
    // Rules the table pins. Blank texts add no condition, and other texts are trimmed. Quick
    // search matches head name, head id, phone or camp name with LIKE, so a percent sign inside it
    // acts as a wildcard, and Arabic-Indic digits are not folded. Members without a birth date
    // never pass an age or birth-date bound. Relations count only when relationMode is 1. Head
    // marital status matches heads only. All person criteria must hold for one member.
    const ModelCase cases[] = {
        {"empty", {}, {}, {6, 5, 4, 3, 2, 1}},
        {"blank housing", {.housingStatus = QStringLiteral("   ")}, {}, {6, 5, 4, 3, 2, 1}},
        {"housing", {.housingStatus = QStringLiteral("خيمة")}, {}, {3, 1}},
        {"housing trimmed", {.housingStatus = QStringLiteral(" خيمة ")}, {}, {3, 1}},
        {"members min", {.membersMin = 2}, {}, {6, 2, 1}},
        {"members max", {.membersMax = 1}, {}, {5, 4, 3}},
        {"members range", {.membersMin = 2, .membersMax = 3}, {}, {2, 1}},
        {"head marital trimmed both sides",
         {.headMaritalStatus = QStringLiteral(" أرملة")},
         {},
         {3}},
        {"head marital of heads", {.headMaritalStatus = QStringLiteral("متزوج")}, {}, {2, 1}},
        {"head marital of a non-head only",
         {.headMaritalStatus = QStringLiteral("متزوجة")},
         {},
         {}},
        {"pre address contains", {.preDisplacementAddress = QStringLiteral("الرمال")}, {}, {1}},
        {"post address contains", {.postDisplacementAddress = QStringLiteral("رفح")}, {}, {3}},
        {"family notes contain", {.familyNotes = QStringLiteral("خيمة")}, {}, {1}},
        {"work status", {.workStatus = QStringLiteral("لا يعمل")}, {}, {2}},
        {"accommodation", {.accommodationStatus = QStringLiteral("مستأجر")}, {}, {1}},
        {"type of work contains", {.typeWork = QStringLiteral("حد")}, {}, {4}},
        {"quick head id trimmed", {}, QStringLiteral(" 100200 "), {1}},
        {"quick phone", {}, QStringLiteral("0599333"), {4}},
        {"quick head name", {}, QStringLiteral("خديجة"), {3}},
        {"quick camp name", {}, QStringLiteral("مخيم الأمل"), {4}},
        {"quick blank", {}, QStringLiteral("   "), {6, 5, 4, 3, 2, 1}},
        {"quick wildcard percent", {}, QStringLiteral("أح%علي"), {1}},
        {"quick percent alone with no phone", {}, QStringLiteral("%"), {6, 5, 4, 3, 2, 1}},
        {"quick no match", {}, QStringLiteral("zzz"), {}},
        {"quick not digit-folded", {}, QStringLiteral("١٠٠٢٠٠"), {}},
        {"female aged 60+ is one member",
         {.gender = QStringLiteral("أنثى"), .ageMin = 60},
         {},
         {3}},
        {"female up to 30", {.gender = QStringLiteral(" أنثى "), .ageMax = 30}, {}, {6, 2}},
        {"age min", {.ageMin = 60}, {}, {3, 2}},
        {"no birth date never matches age", {.ageMin = 0}, {}, {6, 3, 2, 1}},
        {"no birth date never matches born to",
         {.birthDateTo = QStringLiteral("9999-12-31")},
         {},
         {6, 3, 2, 1}},
        {"born from", {.birthDateFrom = from36}, {}, {6, 2, 1}},
        {"born to trimmed", {.birthDateTo = QStringLiteral(" ") + bornYearsAgo(60)}, {}, {3, 2}},
        {"pregnant", {.isPregnant = true}, {}, {1}},
        {"pregnant false alone is empty", {.isPregnant = false}, {}, {6, 5, 4, 3, 2, 1}},
        {"not pregnant women",
         {.gender = QStringLiteral("أنثى"), .isPregnant = false},
         {},
         {6, 5, 3, 2}},
        {"lactating", {.isLactating = true}, {}, {2}},
        {"chronic disease", {.hasChronicDisease = true}, {}, {6, 1}},
        {"chronic false alone is empty", {.hasChronicDisease = false}, {}, {6, 5, 4, 3, 2, 1}},
        {"disease code whatever the others",
         {.chronicDiseaseCodes = {QStringLiteral("DIAB")}},
         {},
         {1}},
        {"disease codes any of",
         {.chronicDiseaseCodes = {QStringLiteral("CARD"), QStringLiteral("ASTH")}},
         {},
         {6}},
        {"disability", {.hasDisability = true}, {}, {3}},
        {"disability code", {.disabilityCodes = {QStringLiteral("MOB")}}, {}, {3}},
        {"disability code nobody has", {.disabilityCodes = {QStringLiteral("HEAR")}}, {}, {}},
        {"war injury", {.hasWarInjury = true}, {}, {5}},
        {"war injury code", {.warInjuryCodes = {QStringLiteral("AMP")}}, {}, {5}},
        {"relation", {.relations = {QStringLiteral("زوجة")}, .relationMode = 1}, {}, {1}},
        {"relations any of",
         {.relations = {QStringLiteral("ابنة"), QStringLiteral("زوجة")}, .relationMode = 1},
         {},
         {6, 2, 1}},
        {"relations ignored in mode 0",
         {.gender = QStringLiteral("ذكر"),
          .relations = {QStringLiteral("زوجة")},
          .relationMode = 0},
         {},
         {6, 2, 1}},
        {"person notes contain", {.personNotes = QStringLiteral("القدم")}, {}, {5}},
        {"family and person criteria",
         {.housingStatus = QStringLiteral("خيمة"), .gender = QStringLiteral("أنثى")},
         {},
         {3, 1}},
        {"boy with a chronic disease is one member",
         {.gender = QStringLiteral("ذكر"), .ageMax = 15, .hasChronicDisease = true},
         {},
         {1}},
        {"chronic disease and female never together",
         {.gender = QStringLiteral("أنثى"), .hasChronicDisease = true},
         {},
         {}},
        {"quick and person criteria", {.isPregnant = true}, QStringLiteral("0599"), {1}},
    };
    // A false pregnancy or chronic flag on its own leaves all six families, while beside a gender
    // the false pregnancy flag narrows the list to members marked not pregnant.
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.model, c.quick), families(c.expected));
        // The count query must agree with the list for every case.
        EXPECT_EQ(await(queries.countFilteredFamilies(c.model, c.quick)),
                  static_cast<qint64>(c.expected.size()));
    }
}

TEST_F(FilterQueriesTest, TheEmptyModelSendsTheBareStatement) {
    // With no criteria there is no WHERE clause and nothing is bound.
    const SqlStatement statement = filteredFamiliesStatement({}, std::nullopt);
    EXPECT_EQ(statement.sql, QStringLiteral("SELECT f.* FROM Family f ORDER BY f.id DESC"));
    EXPECT_TRUE(statement.values.isEmpty());

    // Running it leaves that one statement alone in the log.
    run({});
    EXPECT_EQ(fixture.takeStatements(),
              QStringList{QStringLiteral("SELECT f.* FROM Family f ORDER BY f.id DESC")});
}

TEST_F(FilterQueriesTest, FamilyConditionsComeInTheirOrderWithTheirValues) {
    // Conditions come in the order members, housing, the two addresses, notes, work,
    // accommodation, type of work, head marital status, quick search, and then the person
    // subquery.
    const FilterStateModel model{
        .housingStatus = QStringLiteral(" خيمة "),
        .membersMin = 2,
        .membersMax = 8,
        .headMaritalStatus = QStringLiteral("متزوج "),
        .preDisplacementAddress = QStringLiteral("غزة"),
        .postDisplacementAddress = QStringLiteral(" رفح"),
        .workStatus = QStringLiteral("يعمل"),
        .accommodationStatus = QStringLiteral("مستأجر"),
        .typeWork = QStringLiteral("نجار"),
        .familyNotes = QStringLiteral("50%"),
        .gender = QStringLiteral("أنثى"),
        .ageMin = 18,
    };
    const SqlStatement statement = filteredFamiliesStatement(model, QStringLiteral(" 059 "));
    EXPECT_EQ(statement.sql,
              QStringLiteral(
                  "SELECT f.* FROM Family f WHERE f.members_count >= ? AND f.members_count <= ? "
                  "AND f.housing_status = ? AND f.pre_displacement_address LIKE ? AND "
                  "f.post_displacement_address LIKE ? AND f.notes LIKE ? AND f.WorkStatus = ? AND "
                  "f.AccommodationStatus = ? AND f.TypeWork LIKE ? AND f.id IN (SELECT "
                  "pH.family_id FROM Person pH WHERE pH.is_head = 1 AND TRIM(pH.marital_status) = "
                  "TRIM(?)) AND (f.head_name LIKE ? OR f.head_id LIKE ? OR COALESCE(f.phone, '') "
                  "LIKE ? OR COALESCE(f.CampName, '') LIKE ?) AND f.id IN (SELECT p.family_id "
                  "FROM PersonWithAge p WHERE TRIM(p.gender) = TRIM(?) AND (p.age IS NOT NULL AND "
                  "p.age >= ?)) ORDER BY f.id DESC"));
    // Texts are trimmed before binding and LIKE values are wrapped in percent signs. A percent
    // already in the text stays, so 50% becomes %50%%. The quick text is bound once for each of
    // its four columns.
    const QVector<vsql::SqlValue> expected = {qint64(2),
                                              qint64(8),
                                              QStringLiteral("خيمة"),
                                              QStringLiteral("%غزة%"),
                                              QStringLiteral("%رفح%"),
                                              QStringLiteral("%50%%"),
                                              QStringLiteral("يعمل"),
                                              QStringLiteral("مستأجر"),
                                              QStringLiteral("%نجار%"),
                                              QStringLiteral("متزوج"),
                                              QStringLiteral("%059%"),
                                              QStringLiteral("%059%"),
                                              QStringLiteral("%059%"),
                                              QStringLiteral("%059%"),
                                              QStringLiteral("أنثى"),
                                              qint64(18)};
    EXPECT_EQ(statement.values, expected);
    // The statement runs as built.
    EXPECT_TRUE(run(model, QStringLiteral(" 059 ")).isEmpty());
}

TEST_F(FilterQueriesTest, PersonConditionsComeInTheirOrderWithTheirValues) {
    const FilterStateModel model{
        .personNotes = QStringLiteral(" قدم "),
        .gender = QStringLiteral(" أنثى"),
        .relations = {QStringLiteral("ابنة "), QStringLiteral("زوجة")},
        .relationMode = 1,
        .ageMin = 1,
        .ageMax = 90,
        .isPregnant = false,
        .isLactating = true,
        .hasChronicDisease = true,
        .hasDisability = true,
        .hasWarInjury = true,
        .chronicDiseaseCodes = {QStringLiteral("DIAB")},
        .disabilityCodes = {QStringLiteral("MOB"), QStringLiteral("VIS")},
        .warInjuryCodes = {QStringLiteral("AMP")},
        .birthDateFrom = QStringLiteral(" 1950-01-01"),
        .birthDateTo = QStringLiteral("2020-12-31 "),
    };
    // Person conditions use the p alias so they fit the PersonWithAge subquery; each relation and
    // each code gets its own placeholder inside IN.
    const PersonFilterParts parts = buildPersonFilterParts(model);
    // Each has-flag adds an EXISTS check without a value, and a code list adds a second EXISTS
    // restricted to those codes, so both can apply together.
    const QStringList expected = {
        QStringLiteral("TRIM(p.gender) = TRIM(?)"),
        QStringLiteral("p.relation_to_head IN (?,?)"),
        QStringLiteral("(p.age IS NOT NULL AND p.age >= ?)"),
        QStringLiteral("(p.age IS NOT NULL AND p.age <= ?)"),
        QStringLiteral("(p.birth_date IS NOT NULL AND p.birth_date >= ?)"),
        QStringLiteral("(p.birth_date IS NOT NULL AND p.birth_date <= ?)"),
        QStringLiteral("p.is_pregnant = ?"),
        QStringLiteral("p.is_lactating = ?"),
        QStringLiteral("EXISTS (SELECT 1 FROM person_disease pd WHERE pd.person_id = p.id)"),
        QStringLiteral("EXISTS (SELECT 1 FROM person_disease pd WHERE pd.person_id = p.id AND "
                       "pd.disease_code IN (?))"),
        QStringLiteral("EXISTS (SELECT 1 FROM person_disability dd WHERE dd.person_id = p.id)"),
        QStringLiteral("EXISTS (SELECT 1 FROM person_disability dd WHERE dd.person_id = p.id AND "
                       "dd.disability_code IN (?,?))"),
        QStringLiteral("EXISTS (SELECT 1 FROM person_war_injury wi WHERE wi.person_id = p.id)"),
        QStringLiteral("EXISTS (SELECT 1 FROM person_war_injury wi WHERE wi.person_id = p.id AND "
                       "wi.war_injury_code IN (?))"),
        QStringLiteral("p.notes LIKE ?"),
    };
    EXPECT_EQ(parts.conditions, expected);
    // Relations and codes are bound unchanged, texts trimmed, flags as 1 or 0.
    const QVector<vsql::SqlValue> values = {QStringLiteral("أنثى"),
                                            QStringLiteral("ابنة "),
                                            QStringLiteral("زوجة"),
                                            qint64(1),
                                            qint64(90),
                                            QStringLiteral("1950-01-01"),
                                            QStringLiteral("2020-12-31"),
                                            qint64(0),
                                            qint64(1),
                                            QStringLiteral("DIAB"),
                                            QStringLiteral("MOB"),
                                            QStringLiteral("VIS"),
                                            QStringLiteral("AMP"),
                                            QStringLiteral("%قدم%")};
    EXPECT_EQ(parts.values, values);
}

TEST_F(FilterQueriesTest, FalseHealthFlagsAddNothingButFalsePregnancyDoes) {
    const PersonFilterParts parts = buildPersonFilterParts({.isPregnant = false,
                                                            .isLactating = false,
                                                            .hasChronicDisease = false,
                                                            .hasDisability = false,
                                                            .hasWarInjury = false});
    // Pregnancy and lactation are matched both ways and bind 0 when false, while the three health
    // flags add a condition only when true.
    EXPECT_EQ(parts.conditions, (QStringList{QStringLiteral("p.is_pregnant = ?"),
                                             QStringLiteral("p.is_lactating = ?")}));
    EXPECT_EQ(parts.values, (QVector<vsql::SqlValue>{qint64(0), qint64(0)}));
}

TEST_F(FilterQueriesTest, MatchedMembersPerFamilyInPersonOrder) {
    // Relations include the head, so the father of family 6 can match; ageMax 30 then drops older
    // members.
    const FilterStateModel model{
        .relations = {QStringLiteral("رب الأسرة"), QStringLiteral("ابن"), QStringLiteral("ابنة")},
        .relationMode = 1,
        .ageMax = 30};
    // Families are passed newest first, yet the result is keyed by family and holds members in
    // person id order.
    const FilterMatchesByFamily matches =
        await(queries.fetchMatchingPersonsPerFamily(families({6, 5, 4, 3, 2, 1}), model));
    // Only three families have a member aged 30 or under in those relations; family 4 has none and
    // gets no key.
    EXPECT_EQ(matches.size(), 3);
    EXPECT_EQ(matches.value(ids[0]),
              (QVector<FilterMatchPerson>{{QStringLiteral("علي"), QStringLiteral("100200302"),
                                           QStringLiteral("ابن"), 10}}));
    EXPECT_EQ(matches.value(ids[1]),
              (QVector<FilterMatchPerson>{{QStringLiteral("ليلى"), QStringLiteral("200300401"),
                                           QStringLiteral("ابنة"), 20}}));
    EXPECT_EQ(
        matches.value(ids[5]),
        (QVector<FilterMatchPerson>{
            {QStringLiteral("يوسف"), QStringLiteral("700800900"), QStringLiteral("رب الأسرة"), 30},
            {QStringLiteral("ريم"), QStringLiteral("700800901"), QStringLiteral("ابنة"), 5}}));
    EXPECT_FALSE(matches.contains(ids[3]));
}

TEST_F(FilterQueriesTest, MatchedMembersOnlyOfTheGivenFamiliesAndAgeNoneWithoutBirthDate) {
    // Only families 5 and 3 are asked about, so only their keys come back even though other
    // families have women.
    const FilterMatchesByFamily matches = await(queries.fetchMatchingPersonsPerFamily(
        families({5, 3}), {.gender = QStringLiteral("أنثى")}));
    EXPECT_EQ(matches.keys().size(), 2);
    // A member without a birth date still matches on gender and reports her age as nullopt.
    EXPECT_EQ(matches.value(ids[4]),
              (QVector<FilterMatchPerson>{{QStringLiteral("منى"), QStringLiteral("600700800"),
                                           QStringLiteral("رب الأسرة"), std::nullopt}}));
    EXPECT_EQ(matches.value(ids[2]).size(), 1);
}

TEST_F(FilterQueriesTest, MatchLookupStatementAndItsValues) {
    // Ids keep their given order in the JSON text, and the person conditions follow the family
    // restriction with their values after the array.
    const SqlStatement statement =
        matchingPersonsStatement({7, 3}, {.gender = QStringLiteral("أنثى"), .ageMin = 60});
    EXPECT_EQ(statement.sql,
              QStringLiteral(
                  "SELECT p.family_id AS family_id, p.name AS name, p.national_id AS national_id,\n"
                  "       p.relation_to_head AS relation_to_head, p.age AS age\n"
                  "FROM PersonWithAge p\n"
                  "WHERE p.family_id IN (SELECT value FROM json_each(?))\n"
                  " AND TRIM(p.gender) = TRIM(?) AND (p.age IS NOT NULL AND p.age >= ?)\n"
                  "ORDER BY p.family_id ASC, p.id ASC\n"));
    EXPECT_EQ(statement.values, (QVector<vsql::SqlValue>{QStringLiteral("[7,3]"),
                                                         QStringLiteral("أنثى"), qint64(60)}));
}

TEST_F(FilterQueriesTest, NoLookupWithoutPersonCriteriaOrWithoutFamilies) {
    // No person criterion, no families, or only a false pregnancy flag: each returns an empty map.
    EXPECT_TRUE(await(queries.fetchMatchingPersonsPerFamily(
                          families({1, 2}), {.housingStatus = QStringLiteral("خيمة")}))
                    .isEmpty());
    EXPECT_TRUE(await(queries.fetchMatchingPersonsPerFamily({}, {.gender = QStringLiteral("أنثى")}))
                    .isEmpty());
    EXPECT_TRUE(await(queries.fetchMatchingPersonsPerFamily(families({1}), {.isPregnant = false}))
                    .isEmpty());
    // None of the three calls sent a statement.
    EXPECT_TRUE(fixture.takeStatements().isEmpty());
}

TEST_F(FilterQueriesTest, MatchLookupTakesMoreFamiliesThanTheParameterLimit) {
    // With at most 20 parameters, 5000 ids still work because they travel as one JSON text; five
    // of the six families have a woman.
    limitBoundParameters(20);
    QVector<qint64> many;
    for (qint64 id = 5000; id > 0; --id) {
        many << id;
    }
    const FilterMatchesByFamily matches =
        await(queries.fetchMatchingPersonsPerFamily(many, {.gender = QStringLiteral("أنثى")}));
    EXPECT_EQ(matches.size(), 5);
    EXPECT_EQ(matches.value(ids[5]).first().name, QStringLiteral("ريم"));
}

TEST_F(FilterQueriesTest, ADatabaseFailureReachesTheCaller) {
    // Dropping the view that person criteria read makes both the list and the lookup fail; the
    // SqliteError reaches the caller through await.
    fixture.run<int>([](vsql::Session& s) {
        s.execute(QStringLiteral("DROP VIEW PersonWithAge"));
        return 0;
    });
    EXPECT_THROW(await(queries.runFilteredFamilies({.ageMin = 1})), vsql::SqliteError);
    EXPECT_THROW(await(queries.fetchMatchingPersonsPerFamily(families({1}), {.ageMin = 1})),
                 vsql::SqliteError);
}

namespace {

// One write to try against the live lists: the table it touches, the action run in a fixture
// session, and whether both lists must re-run.
struct Write {
    const char* table;
    std::function<void(vsql::Session&, AppDatabase&, qint64 family)> write;
    bool rerun;
};

// Adds a code row to a lookup table with a raw statement, then reports an insert on that table so
// watches depending on it can re-run.
void plainInsert(vsql::Session& s, const char* table, const QString& code) {
    s.execute(QStringLiteral("INSERT INTO \"%1\" (code, name_ar) VALUES (?, ?)")
                  .arg(QLatin1String(table)),
              {code, code});
    s.report(QLatin1String(table), vsql::UpdateKind::Insert);
}

}  // namespace

TEST_F(FilterQueriesTest, LiveListsRerunAfterWritesToTheirTablesOnly) {
    // Family, Person, the three person link tables and disease_type make both lists re-run;
    // disability_type, war_injury_type and the aid tables do not.
    const Write writes[] = {
        {"Family",
         [](vsql::Session& s, AppDatabase& db, qint64) {
             s.insert(db.families(),
                      FamiliesCompanion::insert(QStringLiteral("جديد"), QStringLiteral("999")));
         },
         true},
        {"Person",
         [](vsql::Session& s, AppDatabase& db, qint64 f) {
             s.insert(db.persons(),
                      PersonsCompanion::insert(f, QStringLiteral("فرد"), QStringLiteral("1")));
         },
         true},
        {"person_disease",
         [](vsql::Session& s, AppDatabase& db, qint64) {
             s.insert(db.personDiseases(),
                      PersonDiseasesCompanion::insert(1, QStringLiteral("CARD")));
         },
         true},
        {"person_disability",
         [](vsql::Session& s, AppDatabase& db, qint64) {
             s.insert(db.personDisabilities(),
                      PersonDisabilitiesCompanion::insert(1, QStringLiteral("VIS")));
         },
         true},
        {"person_war_injury",
         [](vsql::Session& s, AppDatabase& db, qint64) {
             s.insert(db.personWarInjuries(),
                      PersonWarInjuriesCompanion::insert(1, QStringLiteral("BURN")));
         },
         true},
        {"disease_type",
         [](vsql::Session& s, AppDatabase&, qint64) {
             plainInsert(s, "disease_type", QStringLiteral("NEWD"));
         },
         true},
        {"disability_type",
         [](vsql::Session& s, AppDatabase&, qint64) {
             plainInsert(s, "disability_type", QStringLiteral("NEWB"));
         },
         false},
        {"war_injury_type",
         [](vsql::Session& s, AppDatabase&, qint64) {
             plainInsert(s, "war_injury_type", QStringLiteral("NEWW"));
         },
         false},
        {"aid_types",
         [](vsql::Session& s, AppDatabase& db, qint64) {
             s.insert(db.aidTypes(), AidTypesCompanion::insert(QStringLiteral("سلة"),
                                                               QStringLiteral("2025-03-01")));
         },
         false},
        {"aid_distribution",
         [](vsql::Session& s, AppDatabase& db, qint64 f) {
             s.insert(db.aidDistribution(),
                      AidDistributionCompanion::insert(f, 1, QStringLiteral("2025-03-01")));
         },
         false},
        {"AidTarget",
         [](vsql::Session& s, AppDatabase& db, qint64 f) {
             s.insert(db.aidTargets(),
                      AidTargetsCompanion::insert(1, QStringLiteral("2025-03-01"), f));
         },
         false},
    };
    int plain = 0;
    int withMatch = 0;
    // An empty model and a gender model: the plain list has no person subquery, yet both are
    // expected to re-run after the same writes.
    auto s1 = queries.watchFilteredFamilies({}, std::nullopt).listen([&](const QVector<Family>&) {
        ++plain;
    });
    auto s2 =
        queries.watchFilteredFamiliesWithMatch({.gender = QStringLiteral("أنثى")}, std::nullopt)
            .listen([&](const QVector<FamilyWithFilterMatch>&) { ++withMatch; });
    // Both lists must deliver their first run before the writes start, so the counters begin at
    // one.
    ASSERT_TRUE(waitUntil([&] { return plain == 1 && withMatch == 1; }));
    for (const Write& w : writes) {
        SCOPED_TRACE(w.table);
        const int before = plain;
        fixture.run<int>([&](vsql::Session& s) {
            // Person and aid writes use family 4 as their owner.
            w.write(s, db(), ids[3]);
            return 0;
        });
        if (w.rerun) {
            ASSERT_TRUE(waitUntil([&] { return plain == before + 1 && withMatch == before + 1; }));
        } else {
            // Gives an unwanted re-run time to arrive before checking that none came.
            testsupport::drainEvents(150);
        }
        EXPECT_EQ(plain, before + (w.rerun ? 1 : 0));
        // The two lists stay in step, so a write re-runs both or neither.
        EXPECT_EQ(withMatch, plain);
    }
}

TEST_F(FilterQueriesTest, AddingAMemberRefreshesTheListWithTheNewMatch) {
    std::optional<QVector<FamilyWithFilterMatch>> latest;
    auto sub = queries
                   .watchFilteredFamiliesWithMatch({.gender = QStringLiteral("أنثى"), .ageMin = 60},
                                                   std::nullopt)
                   .listen([&](const QVector<FamilyWithFilterMatch>& list) { latest = list; });
    ASSERT_TRUE(waitUntil([&] { return latest.has_value(); }));
    // At first only family 3 has a woman aged 60 or over.
    ASSERT_EQ(latest->size(), 1);
    EXPECT_EQ(latest->first().family.id, ids[2]);
    EXPECT_EQ(latest->first().matches.size(), 1);

    // A re-run for the fixture's own writes may still be on its way with the old list.
    person(ids[3], QStringLiteral("أم محمود"), QStringLiteral("555666778"), [](auto& p) {
        p.gender = QStringLiteral("أنثى");
        p.birthDate = bornYearsAgo(80);
    });
    ASSERT_TRUE(waitUntil([&] { return latest->size() == 2; }));
    // The new member puts family 4 ahead of family 3 in newest-first order, and its match shows no
    // relation and age 80.
    EXPECT_EQ(latest->at(0).family.id, ids[3]);
    EXPECT_EQ(latest->at(0).matches,
              (QVector<FilterMatchPerson>{
                  {QStringLiteral("أم محمود"), QStringLiteral("555666778"), std::nullopt, 80}}));
    EXPECT_EQ(latest->at(1).family.id, ids[2]);
}

TEST_F(FilterQueriesTest, WithFamilyCriteriaOnlyEveryMatchListIsEmpty) {
    std::optional<QVector<FamilyWithFilterMatch>> latest;
    auto sub = queries
                   .watchFilteredFamiliesWithMatch({.housingStatus = QStringLiteral("خيمة")},
                                                   QStringLiteral("خديجة"))
                   .listen([&](const QVector<FamilyWithFilterMatch>& list) { latest = list; });
    ASSERT_TRUE(waitUntil([&] { return latest.has_value(); }));
    ASSERT_EQ(latest->size(), 1);
    EXPECT_EQ(latest->first().family.headName, QStringLiteral("خديجة"));
    // Family criteria and quick search alone give no member matches, and no json_each lookup is
    // sent.
    EXPECT_TRUE(latest->first().matches.isEmpty());
    EXPECT_TRUE(fixture.takeStatements().filter(QStringLiteral("json_each")).isEmpty());
}

TEST_F(FilterQueriesTest, ALiveListFailureIsAnErrorEventAndTheNextWriteRunsItAgain) {
    int data = 0;
    int errors = 0;
    auto sub = queries.watchFilteredFamilies({.ageMin = 60}, std::nullopt)
                   .listen([&](const QVector<Family>&) { ++data; },
                           [&](const std::exception_ptr&) { ++errors; });
    ASSERT_TRUE(waitUntil([&] { return data == 1; }));
    // Dropping the view and reporting a Person update makes the re-run fail, which must arrive as
    // exactly one error event.
    fixture.run<int>([](vsql::Session& s) {
        s.execute(QStringLiteral("DROP VIEW PersonWithAge"));
        s.report(QStringLiteral("Person"), vsql::UpdateKind::Update);
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return errors == 1; }));
    fixture.run<int>([](vsql::Session& s) {
        // Restoring the view and reporting again re-runs the same subscription successfully, so an
        // error does not end the stream.
        s.execute(schema::personWithAgeView());
        s.report(QStringLiteral("Person"), vsql::UpdateKind::Update);
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] { return data == 2; }));
    EXPECT_EQ(errors, 1);
}
