/*
 * Tests which table update reports the connection emits for each unit of work. The fixture inserts
 * one family and one person, drains the events from those inserts, then collects every report from
 * the connection's table update stream. reportOf clears what was collected, runs one unit through
 * the fixture, drains events and returns the first report received, or an empty one.
 */
#include <gtest/gtest.h>

#include "tests/data/db/db_fixture.h"

using vsql::TableUpdate;
using vsql::UpdateKind;

namespace {

class Reports : public ::testing::Test {
  protected:
    void SetUp() override {
        family_ = fx_.insertFamily(QStringLiteral("أحمد"), QStringLiteral("123456789"));
        person_ = fx_.insertPerson(family_, QStringLiteral("أحمد"), QStringLiteral("123456789"));
        // Draining before subscribing keeps the setup inserts' reports out of seen_.
        testsupport::drainEvents();
        sub_ = fx_.db().connection().tableUpdates().listen(
            [this](const vsql::TableUpdates& u) { seen_ << u; });
    }

    // The extended report of one unit of work (or none).
    vsql::TableUpdates reportOf(std::function<void(vsql::Session&)> unit) {
        seen_.clear();
        // A unit that throws, such as a rolled-back transaction, is swallowed so that what it
        // reported can still be checked.
        try {
            fx_.run<int>([&](vsql::Session& s) {
                unit(s);
                return 0;
            });
        } catch (const std::exception&) {
        }
        testsupport::drainEvents();
        return seen_.isEmpty() ? vsql::TableUpdates{} : seen_.first();
    }

    DbFixture fx_;
    qint64 family_ = 0;
    qint64 person_ = 0;
    QVector<vsql::TableUpdates> seen_;
    vasync::Subscription sub_;
};

// Builds one expected entry from a table name and the kind of change.
TableUpdate u(const char* table, UpdateKind kind) {
    return {QString::fromUtf8(table), kind};
}

}  // namespace

TEST_F(Reports, InsertsAlwaysReportAlsoWhenIgnored) {
    auto& db = fx_.db();
    EXPECT_EQ(reportOf([&](vsql::Session& s) {
                  // The second insert repeats the same link row and InsertOrIgnore skips it, yet
                  // an Insert is still reported; the count of one shows it was skipped.
                  s.insert(db.personDiseases(),
                           PersonDiseasesCompanion::insert(person_, QStringLiteral("DIAB")));
              }),
              vsql::TableUpdates{u("person_disease", UpdateKind::Insert)});
    EXPECT_EQ(reportOf([&](vsql::Session& s) {
                  s.insert(db.personDiseases(),
                           PersonDiseasesCompanion::insert(person_, QStringLiteral("DIAB")),
                           vsql::InsertMode::InsertOrIgnore);
              }),
              vsql::TableUpdates{u("person_disease", UpdateKind::Insert)});
    EXPECT_EQ(fx_.count(QStringLiteral("person_disease")), 1);
}

TEST_F(Reports, UpdatesAndDeletesReportOnlyWhenARowChanged) {
    auto& db = fx_.db();
    FamiliesCompanion phone;
    phone.phone = QStringLiteral("0599000000");
    EXPECT_TRUE(reportOf([&](vsql::Session& s) {
                    // No family has id 999, so no row changes and nothing is reported.
                    s.update(db.families(), phone, QStringLiteral("id = ?"), {qint64(999)});
                }).isEmpty());
    EXPECT_EQ(reportOf([&](vsql::Session& s) {
                  s.update(db.families(), phone, QStringLiteral("id = ?"), {family_});
              }),
              vsql::TableUpdates{u("Family", UpdateKind::Update)});
    // Deleting aid type 1 changes no row here, so nothing is reported.
    EXPECT_TRUE(reportOf([&](vsql::Session& s) {
                    s.deleteWhere(db.aidTypes(), QStringLiteral("id = ?"), {qint64(1)});
                }).isEmpty());
    // Plain SQL reports nothing.
    EXPECT_TRUE(reportOf([&](vsql::Session& s) {
                    s.execute(QStringLiteral("UPDATE Family SET notes = 'x'"));
                }).isEmpty());
}

TEST_F(Reports, DeletesExtendAlongTheCascades) {
    auto& db = fx_.db();
    // A family delete reports Delete for Family and for every table its ON DELETE CASCADE chains
    // reach, directly or through Person, even tables such as aid_distribution that held no rows
    // for it.
    EXPECT_EQ(
        reportOf([&](vsql::Session& s) {
            s.deleteWhere(db.families(), QStringLiteral("id = ?"), {family_});
        }),
        (vsql::TableUpdates{
            u("Family", UpdateKind::Delete), u("Person", UpdateKind::Delete),
            u("aid_distribution", UpdateKind::Delete), u("AidTarget", UpdateKind::Delete),
            u("person_disease", UpdateKind::Delete), u("person_disability", UpdateKind::Delete),
            u("person_war_injury", UpdateKind::Delete)}));
}

TEST_F(Reports, ARolledBackTransactionStillReportsAndLiveQueriesShowTheOldRows) {
    auto& db = fx_.db();
    QVector<qint64> counts;
    // watch runs the count query once at start and again after a report naming Person.
    auto stream = db.connection().watch<qint64>({QStringLiteral("Person")}, [](vsql::Session& s) {
        return s.select(QStringLiteral("SELECT COUNT(*) FROM Person")).first().at(0).toInt();
    });
    auto live = stream.listen([&](const qint64& n) { counts << n; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return counts.size() == 1; }));
    // The second insert names family 999, which does not exist, so the foreign key fails and the
    // transaction rolls back; the first insert's Person report is still sent.
    const auto report = reportOf([&](vsql::Session& s) {
        s.transaction([&] {
            s.insert(db.persons(), PersonsCompanion::insert(family_, QStringLiteral("ب"),
                                                            QStringLiteral("222222222")));
            s.insert(db.persons(), PersonsCompanion::insert(999, QStringLiteral("ج"),
                                                            QStringLiteral("333333333")));
        });
    });
    EXPECT_EQ(report, vsql::TableUpdates{u("Person", UpdateKind::Insert)});
    ASSERT_TRUE(testsupport::waitUntil([&] { return counts.size() == 2; }));
    // The rerun caused by that report sees the rolled-back state, so the count stays 1.
    EXPECT_EQ(counts, (QVector<qint64>{1, 1}));
}

TEST_F(Reports, DeletingAFamilyRerunsAQueryOnAChildTableOnly) {
    auto& db = fx_.db();
    int runs = 0;
    // The watch names only person_disease, and its query returns a constant, so runs counts reruns
    // alone.
    auto stream = db.connection().watch<int>({QStringLiteral("person_disease")},
                                             [](vsql::Session&) { return 0; });
    auto live = stream.listen([&](const int&) { ++runs; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 1; }));
    AidDistributionCompanion mark;
    mark.received = true;
    // Updates to aid_distribution and Family do not name person_disease, so the watch must not
    // rerun.
    reportOf([&](vsql::Session& s) { s.update(db.aidDistribution(), mark, QString()); });
    reportOf([&](vsql::Session& s) {
        s.update(
            db.families(),
            [] {
                FamiliesCompanion c;
                c.notes = QStringLiteral("n");
                return c;
            }(),
            QString());
    });
    // Drains pending events so that any wrongly triggered rerun would already be counted.
    testsupport::drainEvents(100);
    EXPECT_EQ(runs, 1);
    reportOf([&](vsql::Session& s) {
        // A family delete extends along the cascade through Person to person_disease, so the watch
        // reruns.
        s.deleteWhere(db.families(), QStringLiteral("id = ?"), {family_});
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs == 2; }));
}
