/*
 * Checks FamilyDetailsQueries on the families and persons made by RegisterFixture. It covers
 * per-person health counts for one family, a family's aid history with its received and paid
 * flags, the table sets each read depends on, and the live watches that re-run when those tables
 * change. Aid rows are created through the aid DAO and AidDistributionScopeDao before the history
 * is read.
 */
#include <gmock/gmock.h>

#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"
#include "src/data/local/db/queries/family_details_queries.h"
#include "tests/data/local/register_fixture.h"
#include "tests/support/async_wait.h"

using ::testing::ElementsAre;
using testsupport::await;
using testsupport::waitUntil;

namespace {

class FamilyDetailsQueriesTest : public RegisterFixture {
  protected:
    // Runs the static read inside a fixture session, outside any live watch.
    QHash<qint64, PersonHealthCounts> healthCounts(qint64 familyId) {
        return fixture.run<QHash<qint64, PersonHealthCounts>>(
            [familyId](vsql::Session& s) { return FamilyDetailsQueries::healthCounts(s, familyId); });
    }
    QVector<AidHistoryItem> aidHistory(qint64 familyId) {
        return fixture.run<QVector<AidHistoryItem>>(
            [familyId](vsql::Session& s) { return FamilyDetailsQueries::aidHistory(s, familyId); });
    }
    // Finds a person by national id; first() presumes the fixture created that person.
    qint64 personId(const QString& nationalId) {
        return fixture.run<qint64>([&](vsql::Session& s) {
            return s.select(QStringLiteral("SELECT id FROM Person WHERE national_id = ?"),
                            {nationalId})
                .first()
                .at(0)
                .toInt();
        });
    }
    qint64 aidType(const QString& name, const QString& date) {
        return await(db().aidDao().upsertAidType(AidTypesCompanion::insert(name, date)));
    }

    // "name | date | received | paid" of each item, in order.
    static QStringList lines(const QVector<AidHistoryItem>& items) {
        QStringList out;
        for (const AidHistoryItem& item : items) {
            out << QStringLiteral("%1 | %2 | %3 | %4")
                       .arg(item.aidName, item.aidDate, QString::number(item.received),
                            QString::number(item.paid));
        }
        return out;
    }

    // Initialised after the RegisterFixture base, so db() already has its database when these
    // members are built.
    FamilyDetailsQueries queries{db()};
    AidDistributionScopeDao marks{db()};
};

}  // namespace

TEST_F(FamilyDetailsQueriesTest, HealthCountsGiveEveryMemberOfTheFamilyOnly) {
    const qint64 son = personId(QStringLiteral("100200302"));
    link(db().personWarInjuries(), PersonWarInjuriesCompanion::insert(son, QStringLiteral("BURN")));
    using Counts = QHash<qint64, PersonHealthCounts>;
    // The son already has two diseases from the fixture and gets one war injury here. The counts
    // go disease, disability, war injury, as the disability step further down also shows. Members
    // with no conditions still appear, with zeros.
    EXPECT_EQ(healthCounts(ids[0]), (Counts{{personId(QStringLiteral("100200300")), {0, 0, 0}},
                                            {personId(QStringLiteral("100200301")), {0, 0, 0}},
                                            {son, {2, 0, 1}}}));
    EXPECT_EQ(healthCounts(ids[2]), (Counts{{personId(QStringLiteral("300400500")), {0, 1, 0}}}));
    EXPECT_TRUE(healthCounts(ids[3]).isEmpty()) << "a family without members";
}

TEST_F(FamilyDetailsQueriesTest, AidHistoryIsNewestFirstThenByNameIgnoringCase) {
    const qint64 food = aidType(QStringLiteral("سلة غذائية"), QStringLiteral("2025-03-01"));
    const qint64 blankets = aidType(QStringLiteral("blankets"), QStringLiteral("2025-03-01"));
    const qint64 water = aidType(QStringLiteral("Water"), QStringLiteral("2025-03-01"));
    const qint64 clothes = aidType(QStringLiteral("كسوة"), QStringLiteral("2024-12-20"));
    // Family ids[0] gets marks on three aid types of one date and an unmarked row on an older
    // date; the mark for ids[1] must not show in its history.
    await(marks.markReceived(QStringLiteral("2025-03-01"), food, ids[0], true));
    await(marks.markPaid(QStringLiteral("2025-03-01"), food, ids[0], true));
    await(marks.markPaid(QStringLiteral("2025-03-01"), water, ids[0], true));
    await(marks.markReceived(QStringLiteral("2025-03-01"), blankets, ids[0], true));
    await(marks.ensureRowExists(QStringLiteral("2024-12-20"), clothes, ids[0]));
    await(marks.markReceived(QStringLiteral("2025-03-01"), food, ids[1], true));

    // Newest date first; within a date, names compare without case, so blankets comes before
    // Water, and both Latin names come before the Arabic one.
    EXPECT_THAT(lines(aidHistory(ids[0])),
                ElementsAre(QStringLiteral("blankets | 2025-03-01 | 1 | 0"),
                            QStringLiteral("Water | 2025-03-01 | 0 | 1"),
                            QStringLiteral("سلة غذائية | 2025-03-01 | 1 | 1"),
                            QStringLiteral("كسوة | 2024-12-20 | 0 | 0")));
    EXPECT_TRUE(aidHistory(ids[3]).isEmpty());

    // An aid type gone (only possible with the keys off) is named "—" and sorts first in its date.
    fixture.run<int>([water](vsql::Session& s) {
        // With keys off, the aid type can be deleted while its distribution row stays; switching
        // them back on restores checking for later statements in the fixture.
        s.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        s.execute(QStringLiteral("DELETE FROM aid_types WHERE id = ?"), {water});
        s.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        return 0;
    });
    EXPECT_EQ(lines(aidHistory(ids[0])).value(0), QStringLiteral("— | 2025-03-01 | 0 | 1"));
}

TEST_F(FamilyDetailsQueriesTest, LiveReadsRunAgainAfterWritesToTheirTables) {
    // The read sets name the tables whose writes make each watch re-run.
    EXPECT_EQ(FamilyDetailsQueries::healthCountsReadSet(),
              (QSet<QString>{QStringLiteral("Person"), QStringLiteral("person_disease"),
                             QStringLiteral("person_disability"),
                             QStringLiteral("person_war_injury")}));
    EXPECT_EQ(FamilyDetailsQueries::aidHistoryReadSet(),
              (QSet<QString>{QStringLiteral("aid_distribution"), QStringLiteral("aid_types")}));

    std::optional<QHash<qint64, PersonHealthCounts>> counts;
    std::optional<QVector<AidHistoryItem>> history;
    auto countsSub = queries.watchHealthCounts(ids[5]).listen(
        [&](const QHash<qint64, PersonHealthCounts>& c) { counts = c; });
    auto historySub =
        queries.watchAidHistory(ids[5]).listen([&](const QVector<AidHistoryItem>& h) { history = h; });
    ASSERT_TRUE(waitUntil([&] { return counts && history; }));
    const qint64 father = personId(QStringLiteral("700800900"));
    EXPECT_EQ(counts->value(father), (PersonHealthCounts{1, 0, 0}));
    EXPECT_TRUE(history->isEmpty());

    // Adding a disability for the father must re-run the counts watch and raise his second count.
    link(db().personDisabilities(),
         PersonDisabilitiesCompanion::insert(father, QStringLiteral("MOB")));
    ASSERT_TRUE(waitUntil([&] { return counts->value(father) == PersonHealthCounts{1, 1, 0}; }));

    const qint64 food = aidType(QStringLiteral("سلة غذائية"), QStringLiteral("2025-03-01"));
    // A received mark writes aid_distribution, which is in the history read set, so the watch
    // re-runs with one item.
    await(marks.markReceived(QStringLiteral("2025-03-01"), food, ids[5], true));
    ASSERT_TRUE(waitUntil([&] { return history->size() == 1; }));
    EXPECT_EQ(history->first(), (AidHistoryItem{QStringLiteral("سلة غذائية"),
                                                 QStringLiteral("2025-03-01"), true, false}));
}
