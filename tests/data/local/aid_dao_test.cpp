/*
 * Exercises the aid data layer against a DbFixture database. AidTargetDao replaces the set of
 * targeted families for an aid type and date. AidDistributionScopeDao records received and paid
 * marks and streams the scoped family list and the paid count. The aid DAO upserts and lists aid
 * types. Futures are resolved with await, while live streams are read by listening into a local
 * optional and polling with waitUntil until the expected emission arrives. Each fixture test
 * starts from the seven families and one aid type made in SetUp.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QCoreApplication>
#include <QFile>

#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/dao/aid_dao_providers.h"
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"
#include "src/data/local/db/dao/aid_target_dao.h"
#include "src/data/local/db/dao/family_dao.h"
#include "tests/data/db/db_fixture.h"
#include "tests/support/async_wait.h"

using testsupport::await;
using testsupport::waitUntil;

namespace {

// Distribution date for the fixture tests; the padded or time-suffixed dates used elsewhere are
// expected to clamp to it through the first-ten-characters rule tested below.
const QString kDay = QStringLiteral("2025-03-01");

// Seven families whose head names sort, ignoring case, as 7, 2, 3, 4, 5, 6, 1.
class AidDaoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Mixed initial case makes the expected order differ from plain byte order, which would
        // put every capitalised name before bilal, dana and fadi; insertion order gives Huda id 1
        // through Ahmad id 7.
        for (const char* name : {"Huda", "bilal", "Carim", "dana", "Emad", "fadi", "Ahmad"}) {
            // Head ids are the name plus -id, which the re-run test reads back to show that a
            // renamed family keeps its other columns.
            fixture.insertFamily(QString::fromUtf8(name), QString::fromUtf8(name) + "-id");
        }
        // Keeps the returned id for every test; the upsert test later sends this same name and
        // creation time again and expects this id back.
        aidType = await(db().aidDao().upsertAidType(AidTypesCompanion::insert(
            QStringLiteral("سلة غذائية"), kDay + QStringLiteral("T09:30:00"))));
    }

    AppDatabase& db() { return fixture.db(); }

    // The first emission of the scoped list, as (family id, received, paid).
    QVector<std::tuple<qint64, bool, bool>> scoped(AidScopeFilter filter = AidScopeFilter::all,
                                                   const QString& date = kDay) {
        // An optional separates "no emission yet" from an emitted empty list, which a filtered
        // scope can legitimately produce.
        std::optional<QVector<ScopedFamilyAidStatus>> list;
        // The subscription is held in a named local until the helper returns, so the listener
        // writing into list lives through the whole wait.
        auto sub = scopeDao.watchScopedFamilies(date, aidType, filter)
                       .listen([&](const QVector<ScopedFamilyAidStatus>& l) { list = l; });
        // EXPECT rather than ASSERT because gtest's fatal assertions need a void function; on
        // timeout the helper goes on with an empty result through value_or.
        EXPECT_TRUE(waitUntil([&] { return list.has_value(); }));
        QVector<std::tuple<qint64, bool, bool>> out;
        for (const ScopedFamilyAidStatus& s : list.value_or(QVector<ScopedFamilyAidStatus>{})) {
            // Only the id and the two flags are kept, so expectations can compare plain tuples in
            // emission order.
            out << std::tuple{s.family.id, s.received, s.paid};
        }
        return out;
    }

    QVector<qint64> scopedIds(AidScopeFilter filter = AidScopeFilter::all,
                              const QString& date = kDay) {
        QVector<qint64> out;
        for (const auto& [id, received, paid] : scoped(filter, date)) {
            out << id;
        }
        return out;
    }

    // Reads aid_distribution straight from the table in id order, so tests see the stored flags
    // rather than what a DAO query derives from them.
    QVector<AidDistributionData> markRows() {
        return fixture.run<QVector<AidDistributionData>>([this](vsql::Session& s) {
            return db().aidDistribution().mapAll(
                s.select(QStringLiteral("SELECT * FROM aid_distribution ORDER BY id")));
        });
    }

    // Fetches one aid type row by id; first() presumes the row exists, which holds for ids
    // returned by upsertAidType.
    AidType aidTypeRow(qint64 id) {
        return fixture.run<AidType>([&](vsql::Session& s) {
            return db().aidTypes().map(
                s.select(QStringLiteral("SELECT * FROM aid_types WHERE id = ?"), {id}).first());
        });
    }

    // Declared before the two DAOs because members initialise in declaration order and both DAOs
    // take fixture.db() in their initialisers.
    DbFixture fixture;
    AidTargetDao targetDao{fixture.db()};
    AidDistributionScopeDao scopeDao{fixture.db()};
    // Zero until SetUp stores the real id.
    qint64 aidType = 0;
    // Family ids in case-insensitive head-name order, the expected listing whenever the scope is
    // empty.
    const QVector<qint64> everyFamily = {7, 2, 3, 4, 5, 6, 1};
};

}  // namespace

TEST(AidDateRule, TrimsAndKeepsTheFirstTenCharacters) {
    // Each case trims surrounding whitespace first and then keeps at most ten characters: a
    // timestamp keeps its date part, an eleven-character value loses its last character, a short
    // unpadded form is neither padded nor reformatted, and blank input ends up empty.
    const std::pair<const char*, const char*> cases[] = {
        {"  2025-03-01 ", "2025-03-01"},
        {"2025-03-01T08:00", "2025-03-01"},
        {"2025-3-1", "2025-3-1"},
        {" 2025-3-1\t", "2025-3-1"},
        {"", ""},
        {"   ", ""},
        {"2025-03-011", "2025-03-01"},
        {"1234567890", "1234567890"},
    };
    for (const auto& [in, out] : cases) {
        // Names the failing input in the gtest output, since every case shares one assertion.
        SCOPED_TRACE(in);
        EXPECT_EQ(AidTargetDao::clampDate10(QString::fromUtf8(in)), QString::fromUtf8(out));
    }
}

// Pins each enum value to its index, its printed name and the SQL condition appended to the scoped
// query; COALESCE turns a family with no distribution row into 0, so such a family counts as not
// received and unpaid.
TEST(AidScopeFilterText, NamesAndConditionsByIndex) {
    const std::tuple<AidScopeFilter, int, const char*, const char*> cases[] = {
        {AidScopeFilter::all, 0, "AidScopeFilter.all", "1=1"},
        {AidScopeFilter::received, 1, "AidScopeFilter.received", "COALESCE(ad.received, 0) = 1"},
        {AidScopeFilter::notReceived, 2, "AidScopeFilter.notReceived",
         "COALESCE(ad.received, 0) = 0"},
        {AidScopeFilter::paid, 3, "AidScopeFilter.paid", "COALESCE(ad.paid_fee, 0) = 1"},
        {AidScopeFilter::unpaid, 4, "AidScopeFilter.unpaid", "COALESCE(ad.paid_fee, 0) = 0"},
    };
    for (const auto& [filter, index, name, condition] : cases) {
        EXPECT_EQ(static_cast<int>(filter), index);
        EXPECT_EQ(toString(filter), QString::fromUtf8(name));
        EXPECT_EQ(aidScopeFilterCondition(filter), QString::fromUtf8(condition));
    }
}

TEST_F(AidDaoTest, WithoutTargetsEveryFamilyIsListedByHeadNameIgnoringCase) {
    EXPECT_EQ(scopedIds(), everyFamily);
    for (const auto& [id, received, paid] : scoped()) {
        EXPECT_FALSE(received);
        EXPECT_FALSE(paid);
    }
}

TEST_F(AidDaoTest, ScopedListSendsItsStatementWithEightParameters) {
    // Empties the statement log so only what the first emission sends is counted.
    fixture.takeStatements();
    scoped(AidScopeFilter::paid, QStringLiteral(" 2025-03-01T10:00"));
    const QStringList sent = fixture.takeStatements();
    // One statement per emission: the filter and the fallback to all families are resolved inside
    // the SQL, not by extra queries.
    ASSERT_EQ(sent.size(), 1);
    // The eight placeholders are the aid type and the date bound twice each: in the join, in the
    // EXISTS check, in the IN list and in the NOT EXISTS fallback that lists everybody when the
    // date has no targets. The filter condition is spliced in as literal SQL without a parameter.
    EXPECT_EQ(sent.first(),
              QStringLiteral(
                  "SELECT\n  f.*,\n  COALESCE(ad.received, 0) AS _received,\n  "
                  "COALESCE(ad.paid_fee, 0) AS _paid\nFROM Family f\nLEFT JOIN aid_distribution "
                  "ad\n  ON ad.family_id = f.id\n AND ad.aid_type_id = ?\n AND ad.aid_date = "
                  "?\nWHERE (\n  (\n    EXISTS (SELECT 1 FROM AidTarget t WHERE t.aid_type_id = ? "
                  "AND t.date = ?)\n    AND f.id IN (SELECT family_id FROM AidTarget WHERE "
                  "aid_type_id = ? AND date = ?)\n  )\n  OR NOT EXISTS (SELECT 1 FROM AidTarget t2 "
                  "WHERE t2.aid_type_id = ? AND t2.date = ?)\n)\nAND COALESCE(ad.paid_fee, 0) = "
                  "1\nORDER BY f.head_name COLLATE NOCASE ASC\n"));
}

TEST_F(AidDaoTest, SetScopeKeepsEachExistingFamilyOnceUnderTheClampedDate) {
    // Family 7 is given twice and 99 is not a family, so two targets are stored; the padded,
    // time-suffixed date is stored in its clamped form, as the loop below checks.
    await(targetDao.setScope(aidType, QStringLiteral(" 2025-03-01T08:00"), {7, 3, 7, 99}));
    // Targets come back in head-name order, Ahmad (7) before Carim (3), not in the order given.
    EXPECT_EQ(scopedIds(), (QVector<qint64>{7, 3}));
    const auto targets = fixture.run<QVector<AidTarget>>([this](vsql::Session& s) {
        return db().aidTargets().mapAll(s.select(QStringLiteral("SELECT * FROM AidTarget")));
    });
    ASSERT_EQ(targets.size(), 2);
    for (const AidTarget& t : targets) {
        EXPECT_EQ(t.date, kDay);
        EXPECT_EQ(t.aidTypeId, aidType);
    }
    // Another date of the same aid type keeps listing everybody.
    EXPECT_EQ(scopedIds(AidScopeFilter::all, QStringLiteral("2025-03-02")), everyFamily);
}

// Families 2 (received) and 5 (paid) are marked under the distribution; 6 has a row without a
// mark, 3 a receipt under another date. A new scope that leaves 2 and 5 out keeps them.
TEST_F(AidDaoTest, ANewScopeKeepsTheFamiliesThatReceivedOrPaid) {
    await(targetDao.setScope(aidType, kDay, {1, 2, 5, 6}));
    await(scopeDao.markReceived(kDay, aidType, 2, true));
    await(scopeDao.markPaid(kDay, aidType, 5, true));
    await(scopeDao.ensureRowExists(kDay, aidType, 6));
    await(scopeDao.markReceived(QStringLiteral("2025-03-02"), aidType, 3, true));
    // Worked example for the first case: {1, 4, 4} collapses to 1 and 4, and the marked families 2
    // and 5 are added, giving four targets listed by name as bilal, dana, Emad, Huda. Family 6 has
    // only an unmarked row and family 3 a mark on another date, so neither is kept. When no given
    // family exists, the replacement stores nothing and the marked families are not added either.
    const struct {
        QVector<qint64> given;
        int scopeSize;
        QVector<qint64> listed;  // in name order
    } cases[] = {
        {{1, 4, 4}, 4, {2, 4, 5, 1}},
        {{2}, 2, {2, 5}},
        {{5, 2, 7}, 3, {7, 2, 5}},
        // Nothing that exists: the scope is empty, so every family is listed.
        {{404}, 0, everyFamily},
        {{}, 0, everyFamily},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            ::testing::PrintToString(std::vector<qint64>(c.given.begin(), c.given.end())));
        // setScope resolves to the number of targets stored; the replacement uses a padded,
        // time-suffixed date that clamps to the same day as the original scope.
        EXPECT_EQ(await(targetDao.setScope(aidType, QStringLiteral(" 2025-03-01T08:00"), c.given)),
                  c.scopeSize);
        EXPECT_EQ(fixture.count(QStringLiteral("AidTarget")), c.scopeSize);
        EXPECT_EQ(scopedIds(), c.listed);
        // Marks survive each replacement, so the received and paid filters always find exactly
        // families 2 and 5, whether the scope is narrow or empty.
        EXPECT_EQ(scopedIds(AidScopeFilter::received), (QVector<qint64>{2}));
        EXPECT_EQ(scopedIds(AidScopeFilter::paid), (QVector<qint64>{5}));
    }
}

TEST_F(AidDaoTest, ReplacingTheScopeRefreshesTheLiveListAlsoWhenItEndsEmpty) {
    std::optional<QVector<ScopedFamilyAidStatus>> latest;
    auto sub = scopeDao.watchScopedFamilies(kDay, aidType, AidScopeFilter::all)
                   .listen([&](const QVector<ScopedFamilyAidStatus>& l) { latest = l; });
    // Polls until the latest emission has n rows, so each step waits for the re-run caused by the
    // previous write.
    auto sizeIs = [&](int n) {
        return waitUntil([&] { return latest && latest->size() == n; });
    };
    ASSERT_TRUE(sizeIs(7));
    await(targetDao.setScope(aidType, kDay, {7, 3}));
    ASSERT_TRUE(sizeIs(2));
    // Clearing the scope must still emit: the list goes back to all seven families rather than
    // staying at the old two.
    await(targetDao.setScope(aidType, kDay, {}));
    EXPECT_TRUE(sizeIs(7));
    await(targetDao.setScope(aidType, kDay, {4}));
    ASSERT_TRUE(sizeIs(1));
    // Ids that are not families leave the scope empty, so everybody is listed again.
    await(targetDao.setScope(aidType, kDay, {100, 200}));
    EXPECT_TRUE(sizeIs(7));
}

TEST_F(AidDaoTest, AFailedReplacementKeepsTheOldScope) {
    await(targetDao.setScope(aidType, kDay, {5}));
    // A temporary trigger aborts any insert of family 2 into AidTarget, so any replacement that
    // includes family 2 fails.
    fixture.run<int>([](vsql::Session& s) {
        s.execute(
            QStringLiteral("CREATE TEMP TRIGGER refuse_two BEFORE INSERT ON AidTarget "
                           "WHEN NEW.family_id = 2 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        return 0;
    });
    EXPECT_THROW(await(targetDao.setScope(aidType, kDay, {1, 2})), vsql::SqliteError);
    // The replacement is all or nothing: target 5 is still the whole scope, so its row was not
    // left deleted and family 1 was not left inserted.
    EXPECT_EQ(scopedIds(), (QVector<qint64>{5}));
}

TEST_F(AidDaoTest, SetScopeTakesMoreFamiliesThanTheParameterLimit) {
    // Lowers SQLite's host parameter limit on this connection to 20, so a statement binding one
    // parameter per id for 5000 ids would be refused.
    fixture.run<int>([](vsql::Session& s) {
        return sqlite3_limit(s.connection().handle(), SQLITE_LIMIT_VARIABLE_NUMBER, 20);
    });
    QVector<qint64> many;
    for (qint64 id = 1; id <= 5000; ++id) {
        many << id;
    }
    await(targetDao.setScope(aidType, kDay, many));
    // Only the seven existing families become targets; since that is every family, the listing is
    // unchanged.
    EXPECT_EQ(fixture.count(QStringLiteral("AidTarget")), 7);
    EXPECT_EQ(scopedIds(), everyFamily);
}

TEST_F(AidDaoTest, AMarkCreatesItsRowWithTheOtherMarkFalse) {
    // Marking paid on a padded date with a time creates the row under the clamped date, with
    // received left false.
    await(scopeDao.markPaid(QStringLiteral(" 2025-03-01T12:00 "), aidType, 4, true));
    const QVector<AidDistributionData> rows = markRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].familyId, 4);
    EXPECT_EQ(rows[0].aidTypeId, aidType);
    EXPECT_EQ(rows[0].aidDate, kDay);
    EXPECT_TRUE(rows[0].paidFee);
    EXPECT_FALSE(rows[0].received);

    // ensureRowExists on an existing row adds nothing, and each later mark changes only its own
    // flag, as the single row afterwards shows.
    await(scopeDao.ensureRowExists(kDay, aidType, 4));
    await(scopeDao.markReceived(kDay, aidType, 4, true));
    await(scopeDao.markPaid(kDay, aidType, 4, false));
    const QVector<AidDistributionData> after = markRows();
    ASSERT_EQ(after.size(), 1);
    EXPECT_FALSE(after[0].paidFee);
    EXPECT_TRUE(after[0].received);
}

TEST_F(AidDaoTest, EnsureRowExistsLeavesAnExistingRowUntouched) {
    await(scopeDao.markReceived(kDay, aidType, 2, true));
    // The time-suffixed date clamps to kDay, so the call finds the row made by markReceived and
    // must not reset its received flag.
    await(scopeDao.ensureRowExists(kDay + QStringLiteral(" 08:00"), aidType, 2));
    const QVector<AidDistributionData> rows = markRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].received);
    await(scopeDao.ensureRowExists(kDay, aidType, 3));
    EXPECT_EQ(markRows().size(), 2);
}

TEST_F(AidDaoTest, MarksOfAMissingFamilyFailWithTheDatabaseError) {
    // Family 404 does not exist and aidType + 1 has not been created, so the database refuses the
    // row and the SqliteError reaches the caller through await.
    EXPECT_THROW(await(scopeDao.markReceived(kDay, aidType, 404, true)), vsql::SqliteError);
    EXPECT_THROW(await(scopeDao.ensureRowExists(kDay, aidType + 1, 1)), vsql::SqliteError);
}

TEST_F(AidDaoTest, ScopeFiltersNarrowByMarksCountingMissingRowsAsUnmarked) {
    await(targetDao.setScope(aidType, kDay, {1, 2, 3, 4}));
    await(scopeDao.markReceived(kDay, aidType, 1, true));
    await(scopeDao.markPaid(kDay, aidType, 2, true));
    await(scopeDao.markReceived(kDay, aidType, 3, true));
    await(scopeDao.markPaid(kDay, aidType, 3, true));
    // Marks of another date and of a family outside the scope change nothing here.
    await(scopeDao.markReceived(QStringLiteral("2025-03-02"), aidType, 4, true));
    await(scopeDao.markPaid(kDay, aidType, 6, true));

    using Row = std::tuple<qint64, bool, bool>;
    // Worked trace: the scope lists bilal (2), Carim (3), dana (4), Huda (1). Family 4's receipt
    // is under another date, so it shows false and false. Family 6's paid mark is outside the
    // scope, so family 6 is not listed.
    EXPECT_EQ(
        scoped(AidScopeFilter::all),
        (QVector<Row>{{2, false, true}, {3, true, true}, {4, false, false}, {1, true, false}}));
    // Each filter keeps name order; notReceived and unpaid include family 4, whose missing row for
    // kDay counts as unmarked through COALESCE.
    const std::pair<AidScopeFilter, QVector<qint64>> cases[] = {
        {AidScopeFilter::received, {3, 1}},
        {AidScopeFilter::notReceived, {2, 4}},
        {AidScopeFilter::paid, {2, 3}},
        {AidScopeFilter::unpaid, {4, 1}},
    };
    for (const auto& [filter, expected] : cases) {
        SCOPED_TRACE(toString(filter).toStdString());
        EXPECT_EQ(scopedIds(filter), expected);
    }
}

TEST_F(AidDaoTest, TheLiveListFollowsMarks) {
    std::optional<QVector<ScopedFamilyAidStatus>> latest;
    auto sub = scopeDao.watchScopedFamilies(kDay, aidType, AidScopeFilter::received)
                   .listen([&](const QVector<ScopedFamilyAidStatus>& l) { latest = l; });
    // The received filter starts empty because no family has a mark yet.
    ASSERT_TRUE(waitUntil([&] { return latest && latest->isEmpty(); }));
    await(scopeDao.markReceived(kDay, aidType, 5, true));
    ASSERT_TRUE(waitUntil([&] { return latest && latest->size() == 1; }));
    // Family 5 is Emad, and it joins the list only after its mark is stored.
    EXPECT_EQ(latest->first().family.headName, QStringLiteral("Emad"));
    EXPECT_TRUE(latest->first().received);
}

// A re-run hands out the records of the run before for families that did not change; a changed
// family, a moved one and the marks must still come through as stored.
TEST_F(AidDaoTest, ReRunsShowEveryChangeOfTheFamiliesAndTheirMarks) {
    std::optional<QVector<ScopedFamilyAidStatus>> latest;
    auto sub = scopeDao.watchScopedFamilies(kDay, aidType, AidScopeFilter::all)
                   .listen([&](const QVector<ScopedFamilyAidStatus>& l) { latest = l; });
    ASSERT_TRUE(waitUntil([&] { return latest && latest->size() == 7; }));
    const auto names = [&] {
        QStringList out;
        for (const ScopedFamilyAidStatus& row : *latest) {
            out << row.family.headName + (row.received ? QStringLiteral("+") : QString());
        }
        return out.join(QLatin1Char(' '));
    };
    // A plus sign marks a received family; the first emission lists every head in case-insensitive
    // order without marks.
    EXPECT_EQ(names(), QStringLiteral("Ahmad bilal Carim dana Emad fadi Huda"));
    await(scopeDao.markReceived(kDay, aidType, 5, true));
    ASSERT_TRUE(waitUntil([&] {
        return names() == QStringLiteral("Ahmad bilal Carim dana Emad+ fadi Huda");
    })) << names().toStdString();
    // Raw writes followed by report announce a Family update to the live list; the rename moves
    // family 7 from first to last, while family 3 keeps its place with new notes.
    fixture.run<int>([&](vsql::Session& s) {
        s.execute(QStringLiteral("UPDATE Family SET head_name = 'Zaid' WHERE id = 7"));
        s.execute(QStringLiteral("UPDATE Family SET notes = 'x' WHERE id = 3"));
        s.report(QStringLiteral("Family"), vsql::UpdateKind::Update);
        return 0;
    });
    ASSERT_TRUE(waitUntil([&] {
        return names() == QStringLiteral("bilal Carim dana Emad+ fadi Huda Zaid");
    })) << names().toStdString();
    // Index 1 is Carim (family 3) once Ahmad has moved away, so its new notes must come through;
    // index 6 is the renamed family 7, which keeps its head id.
    EXPECT_EQ(latest->at(1).family.notes, std::optional<QString>(QStringLiteral("x")));
    EXPECT_EQ(latest->at(6).family.headId, QStringLiteral("Ahmad-id"));
}

TEST_F(AidDaoTest, PaidCountCountsEveryPaidRowEvenOutsideTheScope) {
    std::optional<qint64> count;
    // The time-suffixed date clamps to kDay, so this count follows the same rows as the marks
    // below.
    auto sub = scopeDao.watchPaidCountInScope(QStringLiteral(" 2025-03-01T00:00"), aidType)
                   .listen([&](const qint64& c) { count = c; });
    auto countIs = [&](qint64 n) {
        return waitUntil([&] { return count == n; });
    };
    ASSERT_TRUE(countIs(0));
    await(targetDao.setScope(aidType, kDay, {1, 2}));
    await(scopeDao.markPaid(kDay, aidType, 1, true));
    ASSERT_TRUE(countIs(1));
    await(scopeDao.markPaid(kDay, aidType, 2, true));
    ASSERT_TRUE(countIs(2));
    await(scopeDao.markReceived(kDay, aidType, 3, true));
    // A receipt for family 3 and a paid mark on the following day are not paid rows for kDay, so
    // the count stays at 2.
    await(scopeDao.markPaid(QStringLiteral("2025-03-02"), aidType, 3, true));
    // Shrinking the scope to family 1 leaves family 2's paid row still counted.
    await(targetDao.setScope(aidType, kDay, {1}));
    // Gives any pending re-run time to deliver before checking that the count did not change.
    testsupport::drainEvents(100);
    EXPECT_EQ(count, 2);
    // Clearing family 1's paid flag brings the count down to 1.
    await(scopeDao.markPaid(kDay, aidType, 1, false));
    EXPECT_TRUE(countIs(1));
}

TEST_F(AidDaoTest, UpsertReturnsTheExistingIdAndWritesOnlyItsFees) {
    const qint64 other = await(db().aidDao().upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("بطانيات"), QStringLiteral("2025-04-01"))));
    EXPECT_NE(other, aidType);
    fixture.run<int>([&](vsql::Session& s) {
        s.execute(QStringLiteral("UPDATE aid_types SET pay_aid = 'نقدي' WHERE id = ?"), {aidType});
        return 0;
    });

    // The last inserted row is `other`: the id must come from the existing row, not from it.
    const AidTypesCompanion again = AidTypesCompanion::insert(
        QStringLiteral("سلة غذائية"), kDay + QStringLiteral("T09:30:00"), true, 15.5);
    // The same name and creation time find the existing row: its id is returned, the given fee
    // fields are written, and pay_aid and created_at keep their stored values.
    EXPECT_EQ(await(db().aidDao().upsertAidType(again)), aidType);
    AidType row = aidTypeRow(aidType);
    EXPECT_TRUE(row.hasFee);
    EXPECT_DOUBLE_EQ(row.feeAmount, 15.5);
    EXPECT_EQ(row.payAid, QStringLiteral("نقدي"));
    EXPECT_EQ(row.createdAt, kDay + QStringLiteral("T09:30:00"));

    AidTypesCompanion onlyAmount =
        AidTypesCompanion::insert(QStringLiteral("سلة غذائية"), kDay + QStringLiteral("T09:30:00"));
    // Only the amount is set here; hasFee stays true from the previous upsert, so fields left
    // unset are not overwritten.
    onlyAmount.feeAmount = 20.0;
    EXPECT_EQ(await(db().aidDao().upsertAidType(onlyAmount)), aidType);
    row = aidTypeRow(aidType);
    EXPECT_TRUE(row.hasFee);
    EXPECT_DOUBLE_EQ(row.feeAmount, 20.0);

    // A companion without fee values leaves the stored amount at 20.
    EXPECT_EQ(await(db().aidDao().upsertAidType(AidTypesCompanion::insert(
                  QStringLiteral("سلة غذائية"), kDay + QStringLiteral("T09:30:00")))),
              aidType);
    EXPECT_DOUBLE_EQ(aidTypeRow(aidType).feeAmount, 20.0);

    // The same name with another creation time is a new aid type, giving three rows in all.
    const qint64 sameNameOtherDay = await(db().aidDao().upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("سلة غذائية"), QStringLiteral("2025-05-01"))));
    EXPECT_NE(sameNameOtherDay, aidType);
    EXPECT_NE(sameNameOtherDay, other);
    EXPECT_EQ(fixture.count(QStringLiteral("aid_types")), 3);
}

TEST_F(AidDaoTest, AidTypesLiveByPlainNameOrder) {
    // Plain byte order puts capitals before lower case, and puts the Arabic name last because its
    // UTF-8 bytes are above ASCII.
    for (const char* name : {"b", "B", "a"}) {
        await(db().aidDao().upsertAidType(
            AidTypesCompanion::insert(QString::fromUtf8(name), QStringLiteral("2025-01-01"))));
    }
    std::optional<QStringList> names;
    auto sub = db().aidDao().watchAllAidTypes().listen([&](const QVector<AidType>& types) {
        QStringList out;
        for (const AidType& t : types) {
            out << t.name;
        }
        names = out;
    });
    ASSERT_TRUE(waitUntil([&] { return names.has_value(); }));
    EXPECT_EQ(*names, (QStringList{"B", "a", "b", QStringLiteral("سلة غذائية")}));
    await(db().aidDao().upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("A"), QStringLiteral("2025-01-01"))));
    // The new A row makes the list re-emit with five names, and A sorts before B.
    ASSERT_TRUE(waitUntil([&] { return names && names->size() == 5; }));
    EXPECT_EQ(names->first(), QStringLiteral("A"));
}

// getAllFamilies orders by id descending, the reverse of SetUp's insertion order.
TEST_F(AidDaoTest, AllFamiliesNewestFirst) {
    QVector<qint64> got;
    for (const Family& f : await(db().familyDao().getAllFamilies())) {
        got << f.id;
    }
    EXPECT_EQ(got, (QVector<qint64>{7, 6, 5, 4, 3, 2, 1}));
}

// One provider container owns one database: repeated reads give the same DAO instance, each DAO
// refers to that database, and the family DAO provider hands out the database's own member.
TEST(AidDaoProviders, OnePerDatabaseKeepingTheDatabaseWhileHeld) {
    QCoreApplication::setApplicationName(QStringLiteral("velmora-aid-dao-providers"));
    // Removes any database file left at the application path so the container starts from a fresh
    // one.
    QFile::remove(applicationDatabasePath());
    // Declared outside the block so the DAO outlives the container.
    std::shared_ptr<AidTargetDao> held;
    {
        vprov::ProviderContainer container;
        const auto db = container.read(appDatabaseProvider);
        held = container.read(aidTargetDaoProvider);
        EXPECT_EQ(container.read(aidTargetDaoProvider), held);
        EXPECT_EQ(&held->database(), db.get());
        const auto scope = container.read(aidScopeDaoProvider);
        EXPECT_EQ(container.read(aidScopeDaoProvider), scope);
        EXPECT_EQ(&scope->database(), db.get());
        EXPECT_EQ(container.read(familyDaoProvider), &db->familyDao());
    }
    // The container closed the database, but the object held outside is still there.
    EXPECT_TRUE(held->database().connection().isClosed());
}
