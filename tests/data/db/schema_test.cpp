/*
 * Holds the stored database schema and its behaviour to fixed expectations. The first test reads,
 * through the sqlite3 command-line tool, the stored statement of each table, the view names, the
 * absence of own indexes and triggers, the user version and every foreign key, and compares each
 * with literal text. The other tests work through a DbFixture to exercise constraints, defaults,
 * cascading deletes, id reuse and the two views.
 */
#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>
#include <optional>

#include "tests/data/db/db_fixture.h"

namespace {

// What the engine keeps of each CREATE TABLE statement (it drops "IF NOT EXISTS" and ";").
const std::pair<const char*, const char*>
    kStoredTables
        [] =
            {
                {"Family",
                 R"(CREATE TABLE "Family" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "head_name" TEXT NOT NULL, "head_id" TEXT NOT NULL UNIQUE, "phone" TEXT NULL, "alt_phone" TEXT NULL, "members_count" INTEGER NOT NULL DEFAULT 0, "camp_support_count" INTEGER NOT NULL DEFAULT 0, "has_detailed_persons" INTEGER NOT NULL DEFAULT 0 CHECK ("has_detailed_persons" IN (0, 1)), "housing_status" TEXT NULL, "AccommodationStatus" TEXT NULL, "WorkStatus" TEXT NULL, "TypeWork" TEXT NULL, "CampName" TEXT NULL, "RepresentativeName" TEXT NULL, "support_type" TEXT NULL, "pre_displacement_address" TEXT NULL, "post_displacement_address" TEXT NULL, "notes" TEXT NULL, "any_disability" INTEGER NOT NULL DEFAULT 0 CHECK ("any_disability" IN (0, 1))))"},
                {"Person",
                 R"(CREATE TABLE "Person" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "family_id" INTEGER NOT NULL REFERENCES Family (id) ON DELETE CASCADE, "name" TEXT NOT NULL, "national_id" TEXT NOT NULL, "birth_date" TEXT NULL, "gender" TEXT NULL, "relation_to_head" TEXT NULL, "marital_status" TEXT NULL, "is_head" INTEGER NOT NULL DEFAULT 0 CHECK ("is_head" IN (0, 1)), "has_chronic_disease" INTEGER NOT NULL DEFAULT 0 CHECK ("has_chronic_disease" IN (0, 1)), "has_disability" INTEGER NOT NULL DEFAULT 0 CHECK ("has_disability" IN (0, 1)), "has_war_injury" INTEGER NOT NULL DEFAULT 0 CHECK ("has_war_injury" IN (0, 1)), "is_pregnant" INTEGER NOT NULL DEFAULT 0 CHECK ("is_pregnant" IN (0, 1)), "is_lactating" INTEGER NOT NULL DEFAULT 0 CHECK ("is_lactating" IN (0, 1)), "chronic_disease_type" TEXT NULL, "chronic_disease_other" TEXT NULL, "disability_type" TEXT NULL, "disability_other" TEXT NULL, "war_injury_type" TEXT NULL, "war_injury_other" TEXT NULL, "notes" TEXT NULL))"},
                {"aid_types",
                 R"(CREATE TABLE "aid_types" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "created_at" TEXT NOT NULL, "pay_aid" TEXT NULL, "has_fee" INTEGER NOT NULL DEFAULT 0 CHECK ("has_fee" IN (0, 1)), "fee_amount" REAL NOT NULL DEFAULT 0.0, UNIQUE ("name", "created_at")))"},
                {"aid_distribution",
                 R"(CREATE TABLE "aid_distribution" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "family_id" INTEGER NOT NULL REFERENCES Family (id) ON DELETE CASCADE, "aid_type_id" INTEGER NOT NULL REFERENCES aid_types (id) ON DELETE CASCADE, "aid_date" TEXT NOT NULL, "paid_fee" INTEGER NOT NULL DEFAULT 0 CHECK ("paid_fee" IN (0, 1)), "received" INTEGER NOT NULL DEFAULT 0 CHECK ("received" IN (0, 1)), UNIQUE ("family_id", "aid_type_id", "aid_date")))"},
                {"AidTarget",
                 R"(CREATE TABLE "AidTarget" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "aid_type_id" INTEGER NOT NULL REFERENCES aid_types (id) ON DELETE CASCADE, "date" TEXT NOT NULL, "family_id" INTEGER NOT NULL REFERENCES Family (id) ON DELETE CASCADE, UNIQUE ("aid_type_id", "date", "family_id")))"},
                {"disease_type",
                 R"(CREATE TABLE "disease_type" ("code" TEXT NOT NULL, "name_ar" TEXT NULL, "name_en" TEXT NULL, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), "sort_order" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("code")))"},
                {"disability_type",
                 R"(CREATE TABLE "disability_type" ("code" TEXT NOT NULL, "name_ar" TEXT NULL, "name_en" TEXT NULL, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), "sort_order" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("code")))"},
                {"war_injury_type",
                 R"(CREATE TABLE "war_injury_type" ("code" TEXT NOT NULL, "name_ar" TEXT NULL, "name_en" TEXT NULL, "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), "sort_order" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY ("code")))"},
                {"person_disease", R"(CREATE TABLE "person_disease" ("person_id" INTEGER NOT NULL REFERENCES Person (id) ON DELETE CASCADE, "disease_code" TEXT NOT NULL REFERENCES disease_type (code) ON DELETE RESTRICT, PRIMARY KEY ("person_id", "disease_code")))"},
                {"person_disability",
                 R"(CREATE TABLE "person_disability" ("person_id" INTEGER NOT NULL REFERENCES Person (id) ON DELETE CASCADE, "disability_code" TEXT NOT NULL REFERENCES disability_type (code) ON DELETE RESTRICT, PRIMARY KEY ("person_id", "disability_code")))"},
                {"person_war_injury",
                 R"(CREATE TABLE "person_war_injury" ("person_id" INTEGER NOT NULL REFERENCES Person (id) ON DELETE CASCADE, "war_injury_code" TEXT NOT NULL REFERENCES war_injury_type (code) ON DELETE RESTRICT, PRIMARY KEY ("person_id", "war_injury_code")))"},
};

// Runs the sqlite3 command-line tool on the file and returns what it printed.
QString sqliteCli(const QString& path, const QString& sql) {
    // Passes the path and the SQL as separate arguments, so the tool runs that one statement
    // against the file in batch mode and exits.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), path, sql});
    // After ten seconds a marker text comes back instead, which fails whichever comparison uses it
    // rather than hanging the test.
    if (!p.waitForFinished(10000)) {
        return QStringLiteral("<sqlite3 did not finish>");
    }
    // Stdout and stderr are trimmed and joined, so an error from the tool shows up in the compared
    // text and a result matches without its trailing newline.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(p.readAllStandardError()).trimmed();
}

}  // namespace

// With VELMORA_SCHEMA_CHECK_FILE set, the file it names (a database another build of the
// program made, such as the Windows release under wine) is held to the schema instead.
TEST(Schema, TheStoredStatementsAreExactlyTheSchema) {
    // An unset or empty variable means a fresh fixture database is checked.
    QString path = qEnvironmentVariable("VELMORA_SCHEMA_CHECK_FILE");
    std::optional<DbFixture> fresh;
    if (path.isEmpty()) {
        fresh.emplace();
        // The count runs a first statement, which creates the file and its schema; the database is
        // then closed so the tool reads a file no connection holds open.
        fresh->count(QStringLiteral("Family"));
        testsupport::await(fresh->db().close());
        path = fresh->path();
    } else {
        // A named file that does not exist fails here, with the path in the message.
        ASSERT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    // Each table's stored CREATE statement must match exactly, down to quoting and spacing; the
    // table name is streamed so a mismatch says which one.
    for (const auto& [table, sql] : kStoredTables) {
        EXPECT_EQ(sqliteCli(path,
                            QStringLiteral(
                                "SELECT sql FROM sqlite_master WHERE type='table' AND name='%1';")
                                .arg(QString::fromUtf8(table))),
                  QString::fromUtf8(sql))
            << table;
    }
    // Exactly two views exist, listed by name in order.
    EXPECT_EQ(
        sqliteCli(path, QStringLiteral("SELECT group_concat(name, ' ') FROM (SELECT name FROM "
                                            "sqlite_master WHERE type='view' ORDER BY name);")),
        QStringLiteral("PersonWithAge PersonWithHealth"));
    // No index or trigger exists besides the ones the engine makes itself for UNIQUE and primary
    // key constraints, whose names start with sqlite_autoindex.
    EXPECT_EQ(
        sqliteCli(path,
                  QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN "
                                 "('index','trigger') AND name NOT LIKE 'sqlite_autoindex%';")),
        QStringLiteral("0"));
    // The schema version kept in the file's user_version header must be 1.
    EXPECT_EQ(sqliteCli(path, QStringLiteral("PRAGMA user_version;")), QStringLiteral("1"));
    // table|from|to|on_delete for each foreign key.
    const QString fks = sqliteCli(
        path, QStringLiteral("SELECT m.name || '|' || f.\"from\" || '|' || f.\"table\" || '.' "
                                  "|| f.\"to\" || '|' || f.on_delete || '|' || f.on_update "
                                  "FROM sqlite_master m, pragma_foreign_key_list(m.name) f WHERE "
                                  "m.type='table' ORDER BY m.name, f.\"from\";"));
    // Each line reads table|column|target table.column|on delete|on update, sorted by table and
    // then column: every reference to Family, Person or aid_types cascades on delete, every
    // reference to a code table restricts, and none has an update action.
    EXPECT_EQ(fks,
              QStringLiteral(
                  "AidTarget|aid_type_id|aid_types.id|CASCADE|NO ACTION\n"
                  "AidTarget|family_id|Family.id|CASCADE|NO ACTION\n"
                  "Person|family_id|Family.id|CASCADE|NO ACTION\n"
                  "aid_distribution|aid_type_id|aid_types.id|CASCADE|NO ACTION\n"
                  "aid_distribution|family_id|Family.id|CASCADE|NO ACTION\n"
                  "person_disability|disability_code|disability_type.code|RESTRICT|NO ACTION\n"
                  "person_disability|person_id|Person.id|CASCADE|NO ACTION\n"
                  "person_disease|disease_code|disease_type.code|RESTRICT|NO ACTION\n"
                  "person_disease|person_id|Person.id|CASCADE|NO ACTION\n"
                  "person_war_injury|person_id|Person.id|CASCADE|NO ACTION\n"
                  "person_war_injury|war_injury_code|war_injury_type.code|RESTRICT|NO ACTION"));
}

TEST(Schema, ConstraintsAndDefaultsHold) {
    DbFixture fx;
    const qint64 family = fx.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    // fails reports whether the statement raised an SqliteError; any other exception propagates
    // out of the test.
    auto fails = [&](const QString& sql) {
        try {
            fx.run<int>([&](vsql::Session& s) {
                s.execute(sql);
                return 0;
            });
        } catch (const vsql::SqliteError&) {
            return true;
        }
        return false;
    };
    // head_id is UNIQUE and the fixture's family already holds this id.
    EXPECT_TRUE(
        fails(QStringLiteral("INSERT INTO Family (head_name, head_id) VALUES ('x', '123456789')")));
    // Family 999 does not exist, so the foreign key refuses the row.
    EXPECT_TRUE(fails(QStringLiteral(
        "INSERT INTO Person (family_id, name, national_id) VALUES (999, 'x', '1')")));
    // A link row whose references do not resolve is refused.
    EXPECT_TRUE(fails(
        QStringLiteral("INSERT INTO person_disease (person_id, disease_code) VALUES (1, 'NOPE')")));
    // The CHECK limits the flag to 0 or 1.
    EXPECT_TRUE(fails(QStringLiteral("UPDATE Family SET has_detailed_persons = 2")));
    // Two persons may share an id as far as the schema goes; only the rules refuse it.
    fx.insertPerson(family, QStringLiteral("أ"), QStringLiteral("111111111"));
    fx.insertPerson(family, QStringLiteral("ب"), QStringLiteral("111111111"));
    // aid_types is unique on the pair (name, created_at): the same pair fails a second time, while
    // a new date is accepted.
    EXPECT_FALSE(fails(
        QStringLiteral("INSERT INTO aid_types (name, created_at) VALUES ('طرد', '2025-01-01')")));
    EXPECT_TRUE(fails(
        QStringLiteral("INSERT INTO aid_types (name, created_at) VALUES ('طرد', '2025-01-01')")));
    EXPECT_FALSE(fails(
        QStringLiteral("INSERT INTO aid_types (name, created_at) VALUES ('طرد', '2025-01-02')")));

    // The fixture's family reads back with the column defaults: zero members, false flags and a
    // null phone.
    const Family f = fx.run<Family>([&](vsql::Session& s) {
        return fx.db().families().map(
            s.select(QStringLiteral("SELECT * FROM Family WHERE id = ?"), {family}).first());
    });
    EXPECT_EQ(f.membersCount, 0);
    EXPECT_FALSE(f.hasDetailedPersons);
    EXPECT_FALSE(f.anyDisability);
    EXPECT_FALSE(f.phone.has_value());
    // The aid type inserted above gets fee_amount 0.0 and has_fee 0 from the defaults.
    const AidType t = fx.run<AidType>([&](vsql::Session& s) {
        return fx.db().aidTypes().map(
            s.select(QStringLiteral("SELECT * FROM aid_types LIMIT 1")).first());
    });
    EXPECT_EQ(t.feeAmount, 0.0);
    EXPECT_FALSE(t.hasFee);

    // Ids are never reused, also after the highest row went.
    const qint64 second = fx.insertFamily(QStringLiteral("ب"), QStringLiteral("222222222"));
    // Deleting the highest row before the next insert shows that AUTOINCREMENT keeps its counter;
    // without it the engine could hand the deleted id out again.
    fx.run<int>([&](vsql::Session& s) {
        return s.deleteWhere(fx.db().families(), QStringLiteral("id = ?"), {second});
    });
    EXPECT_GT(fx.insertFamily(QStringLiteral("ج"), QStringLiteral("333333333")), second);
}

TEST(Schema, DeletingAFamilyLeavesNothingThatRefersToIt) {
    DbFixture fx;
    const qint64 family = fx.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    const qint64 person =
        fx.insertPerson(family, QStringLiteral("أحمد"), QStringLiteral("123456789"));
    // Fills every table that refers to a family, directly or through its person; the codes used
    // are ones the code tables hold, as the enforced foreign keys require.
    fx.run<int>([&](vsql::Session& s) {
        s.insert(fx.db().personDiseases(),
                 PersonDiseasesCompanion::insert(person, QStringLiteral("DIAB")));
        s.insert(fx.db().personDisabilities(),
                 PersonDisabilitiesCompanion::insert(person, QStringLiteral("MOB")));
        s.insert(fx.db().personWarInjuries(),
                 PersonWarInjuriesCompanion::insert(person, QStringLiteral("AMP")));
        const qint64 aid = s.insert(
            fx.db().aidTypes(),
            AidTypesCompanion::insert(QStringLiteral("طرد"), QStringLiteral("2025-01-01")));
        s.insert(fx.db().aidDistribution(),
                 AidDistributionCompanion::insert(family, aid, QStringLiteral("2025-01-01")));
        s.insert(fx.db().aidTargets(),
                 AidTargetsCompanion::insert(aid, QStringLiteral("2025-01-01"), family));
        return 0;
    });
    // A single family delete must empty all of them, while aid_types, which is only referred to,
    // keeps its row.
    fx.run<int>([&](vsql::Session& s) {
        return s.deleteWhere(fx.db().families(), QStringLiteral("id = ?"), {family});
    });
    for (const char* table : {"Person", "person_disease", "person_disability", "person_war_injury",
                              "aid_distribution", "AidTarget"}) {
        EXPECT_EQ(fx.count(QString::fromUtf8(table)), 0) << table;
    }
    EXPECT_EQ(fx.count(QStringLiteral("aid_types")), 1);
}

TEST(Schema, TheViewsComputeAgeAndHealthFromTheLinkRows) {
    DbFixture fx;
    const qint64 family = fx.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    const qint64 a = fx.insertPerson(family, QStringLiteral("أ"), QStringLiteral("111111111"));
    const qint64 b = fx.insertPerson(family, QStringLiteral("ب"), QStringLiteral("222222222"));
    const qint64 c = fx.insertPerson(family, QStringLiteral("ج"), QStringLiteral("333333333"));
    const auto rows = fx.run<vsql::ResultSet>([&](vsql::Session& s) {
        // Person a was born three years and a day ago, with the stored injury flag set; b gets a
        // blank birth date and c one that cannot be parsed.
        s.execute(QStringLiteral("UPDATE Person SET birth_date = date('now', '-3 years', '-1 "
                                 "day'), has_war_injury = 1 WHERE id = ?"),
                  {a});
        s.execute(QStringLiteral("UPDATE Person SET birth_date = '   ' WHERE id = ?"), {b});
        s.execute(QStringLiteral("UPDATE Person SET birth_date = 'not a date' WHERE id = ?"), {c});
        // Person a gets two disease links and one disability link and no war injury link.
        for (const char* code : {"DIAB", "HYPER"}) {
            s.insert(fx.db().personDiseases(),
                     PersonDiseasesCompanion::insert(a, QString::fromUtf8(code)));
        }
        s.insert(fx.db().personDisabilities(),
                 PersonDisabilitiesCompanion::insert(a, QStringLiteral("MOB")));
        // Joins the two views by id, in id order, so the rows are a, b, c.
        return s.select(QStringLiteral(
            "SELECT a.id, a.age, a.has_chronic_diseases, a.has_disability, a.has_war_injury, "
            "h.chronicCount, h.disabilityCount, h.warInjuryCount, h.has_war_injury AS stored_war "
            "FROM PersonWithAge a JOIN PersonWithHealth h ON h.id = a.id ORDER BY a.id"));
    });
    ASSERT_EQ(rows.size(), 3);
    // Joins every column after the id with spaces, using each value's text form.
    auto line = [](const vsql::ResultRow& r) {
        QStringList parts;
        for (int i = 1; i < r.size(); ++i) {
            parts << r.at(i).toText();
        }
        return parts.join(QLatin1Char(' '));
    };
    // For a: age 3, the disease and disability flags 1, the war injury flag 0 because no link row
    // exists, the counts 2, 1 and 0, and the stored column 1; the view flags come from link rows,
    // not from the Person flags.
    EXPECT_EQ(line(rows[0]), QStringLiteral("3 1 1 0 2 1 0 1"));
    // A blank or unparseable birth date gives a null age rather than a wrong number.
    EXPECT_EQ(line(rows[1]), QStringLiteral("null 0 0 0 0 0 0 0"));
    EXPECT_EQ(line(rows[2]), QStringLiteral("null 0 0 0 0 0 0 0"));
}
