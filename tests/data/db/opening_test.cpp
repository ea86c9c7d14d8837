/*
 * Checks the exact statements AppDatabase runs when it opens its file. A new file gets the version
 * read, tables, views, before-open steps and version store. A version-1 file gets only the
 * before-open steps. Any other version gets views dropped, tables and views created, then the same
 * steps as a new file. The expected lists come from the same schema helpers the database uses, so
 * the tests check order and choice of steps. Further tests cover the seeded code tables, the
 * default path and a deleted file.
 */
#include <gtest/gtest.h>

#include "src/data/local/db/schema.h"
#include "tests/data/db/db_fixture.h"

using testsupport::await;

namespace {

// One CREATE statement per table, in the order allTables gives them.
QStringList createTables(AppDatabase& db) {
    QStringList out;
    for (const vsql::TableInfo* t : db.allTables()) {
        out << t->createTableStatement();
    }
    return out;
}

QStringList views() {
    return {schema::personWithAgeView(), schema::personWithHealthView()};
}

QStringList beforeOpen() {
    // Seed arguments are collected but not compared; only statement texts are recorded.
    QVector<QVector<vsql::SqlValue>> args;
    return QStringList{QStringLiteral("PRAGMA foreign_keys = ON;"),
                       QStringLiteral("DROP VIEW IF EXISTS PersonWithAge"),
                       QStringLiteral("DROP VIEW IF EXISTS PersonWithHealth")} +
           views() + schema::seedCodeStatements(&args);
}

const QString kVersionRead = QStringLiteral("PRAGMA user_version;");
const QString kVersionStore = QStringLiteral("PRAGMA user_version = 1;");

int userVersion(DbFixture& fx) {
    return static_cast<int>(fx.run<qint64>([](vsql::Session& s) {
        return s.select(QStringLiteral("PRAGMA user_version")).first().at(0).toInt();
    }));
}

}  // namespace

TEST(Opening, ANewFileGetsTablesViewsSeedsAndVersionInOrder) {
    DbFixture fx;
    EXPECT_FALSE(QFile::exists(fx.path()));
    // The first query is what opens the database; the file does not exist before it.
    fx.count(QStringLiteral("Family"));
    QStringList expected = QStringList{kVersionRead} + createTables(fx.db()) + views() +
                           beforeOpen() + QStringList{kVersionStore};
    QStringList seen = fx.takeStatements();
    // Drops the COUNT statement, which is always recorded last.
    seen.removeLast();  // the count itself
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(userVersion(fx), 1);
}

TEST(Opening, AVersionOneFileGetsOnlyTheBeforeOpenSteps) {
    DbFixture fx;
    fx.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    fx.reopen();
    // Discards statements from before the reopened database's first query.
    fx.takeStatements();
    EXPECT_EQ(fx.count(QStringLiteral("Family")), 1);
    QStringList seen = fx.takeStatements();
    seen.removeLast();
    EXPECT_EQ(seen, QStringList{kVersionRead} + beforeOpen());
}

TEST(Opening, AnyOtherVersionIsUpgradedWithItsDataUntouched) {
    DbFixture fx;
    fx.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    fx.run<int>([](vsql::Session& s) {
        // A version other than 1 forces the upgrade path on the next opening.
        s.execute(QStringLiteral("PRAGMA user_version = 2"));
        return 0;
    });
    fx.reopen();
    fx.takeStatements();
    EXPECT_EQ(fx.count(QStringLiteral("Family")), 1);
    QStringList seen = fx.takeStatements();
    seen.removeLast();
    const QStringList upgrade =
        QStringList{QStringLiteral("DROP VIEW IF EXISTS PersonWithAge"),
                    QStringLiteral("DROP VIEW IF EXISTS PersonWithHealth")} +
        createTables(fx.db()) + views();
    EXPECT_EQ(seen,
              QStringList{kVersionRead} + upgrade + beforeOpen() + QStringList{kVersionStore});
    EXPECT_EQ(userVersion(fx), 1);
}

TEST(Opening, TheCodeTablesHoldTheOfferedCodes) {
    DbFixture fx;
    const auto rows = fx.run<vsql::ResultSet>([](vsql::Session& s) {
        // Ordering by the group letter, then sort_order, lists disability, then disease, then war
        // injury codes, each in its own order.
        return s.select(QStringLiteral(
            "SELECT 'd', code, name_ar, sort_order FROM disease_type UNION ALL "
            "SELECT 'b', code, name_ar, sort_order FROM disability_type UNION ALL "
            "SELECT 'w', code, name_ar, sort_order FROM war_injury_type ORDER BY 1, 4"));
    });
    QStringList codes;
    for (const auto& r : rows) {
        codes << r.at(0).toText() + QLatin1Char(':') + r.at(1).toText();
    }
    EXPECT_EQ(codes.join(QLatin1Char(' ')),
              QStringLiteral("b:MOB b:HEAR b:VIS b:COMM b:INT b:OTHER "
                             "d:DIAB d:HYPER d:CARD d:ASTH d:REN d:OTHER "
                             "w:AMP w:SHRAP w:BURN w:FRAC w:PTSD w:INTF w:W2008 w:W2012 w:W2014 "
                             "w:W2021 w:W2023 w:OTHER"));
    // Index 6 is the first disease row, after the six disability rows.
    EXPECT_EQ(rows[6].at(2).toText(), QStringLiteral("سكري"));
    // Opening again keeps the rows as they are.
    fx.reopen();
    // Twelve war injury codes after reopening show the seeding adds no duplicates.
    EXPECT_EQ(fx.count(QStringLiteral("war_injury_type")), 12);
}

TEST(Opening, TheDefaultPathIsTheApplicationSupportFolder) {
    const QString path = applicationDatabasePath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/korvane.sqlite")));
    EXPECT_TRUE(QFileInfo(path).dir().exists());
}

TEST(Opening, DeletingTheFileGivesANewEmptyDatabaseNextRun) {
    DbFixture fx;
    fx.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    // The database is closed before its file is removed; the reopened one then starts with an
    // empty Family table.
    await(fx.db().close());
    ASSERT_TRUE(QFile::remove(fx.path()));
    fx.reopen();
    EXPECT_EQ(fx.count(QStringLiteral("Family")), 0);
}
