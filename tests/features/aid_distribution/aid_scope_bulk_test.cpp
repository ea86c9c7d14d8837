#include <gtest/gtest.h>

#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"
#include "tests/features/family/application/repository_fixture.h"

namespace {

class AidScopeBulkTest : public RepositoryTest {
  protected:
    AidScopeBulkTest() : dao_(db()) {
        typeId_ = await(db().aidDao().upsertAidType(
            AidTypesCompanion::insert(QStringLiteral("سلة"), kDate, true, 10.0)));
        for (int i = 0; i < 5; ++i) {
            FamilyDraft draft;
            draft.headName = QStringLiteral("عائلة %1").arg(i);
            draft.headId = QStringLiteral("40000000%1").arg(i);
            ids_.append(await(repo().createFamilyOnly(draft)));
        }
    }
    bool mark(qint64 familyId, const char* column) {
        const vsql::ResultSet rows = select(
            QStringLiteral("SELECT %1 FROM aid_distribution WHERE family_id = ? AND aid_type_id = ? "
                           "AND aid_date = ?")
                .arg(QLatin1String(column)),
            {familyId, typeId_, kDate});
        return !rows.isEmpty() && rows.first().at(0).toInt() == 1;
    }

    static inline const QString kDate = QStringLiteral("2026-12-16");
    AidDistributionScopeDao dao_;
    qint64 typeId_ = 0;
    QVector<qint64> ids_;
};

TEST_F(AidScopeBulkTest, ReceiptMarksOnlyStillUnreceivedAndPaidFamilies) {
    await(dao_.markPaid(kDate, typeId_, ids_[0], true));
    await(dao_.markPaid(kDate, typeId_, ids_[1], true));
    await(dao_.markPaid(kDate, typeId_, ids_[2], true));
    await(dao_.markReceived(kDate, typeId_, ids_[1], true));  // received meanwhile
    EXPECT_EQ(await(dao_.markReceivedForAll(kDate, typeId_, ids_, true)), 2);
    EXPECT_TRUE(mark(ids_[0], "received"));
    EXPECT_TRUE(mark(ids_[2], "received"));
    EXPECT_FALSE(mark(ids_[3], "received"));  // not paid
    EXPECT_EQ(await(dao_.markReceivedForAll(kDate, typeId_, ids_, false)), 2);
    EXPECT_TRUE(mark(ids_[4], "received"));
}

TEST_F(AidScopeBulkTest, FailureAtAFamilyKeepsEarlierMarksAndLeavesTheRest) {
    for (int k : {0, 2, 4}) {
        exec(QStringLiteral("DELETE FROM aid_distribution"));
        exec(QStringLiteral("DROP TRIGGER IF EXISTS fail_at"));
        exec(QStringLiteral("CREATE TRIGGER fail_at BEFORE UPDATE ON aid_distribution "
                            "WHEN NEW.family_id = %1 BEGIN SELECT RAISE(ABORT, 'blocked'); END")
                 .arg(ids_[k]));
        EXPECT_TRUE(failureOf(dao_.markPaidForAll(kDate, typeId_, ids_)).contains("blocked"))
            << k;
        for (int i = 0; i < ids_.size(); ++i) {
            EXPECT_EQ(mark(ids_[i], "paid_fee"), i < k) << k << " " << i;
        }
        // The failing family got no row at all: its insert went with it.
        EXPECT_TRUE(select(QStringLiteral("SELECT 1 FROM aid_distribution WHERE family_id = ?"),
                           {ids_[k]})
                        .isEmpty());
    }
}

TEST_F(AidScopeBulkTest, PaymentIsNotCancelledAfterReceipt) {
    await(dao_.markPaid(kDate, typeId_, ids_[0], true));
    await(dao_.markPaid(kDate, typeId_, ids_[1], true));
    await(dao_.markReceived(kDate, typeId_, ids_[1], true));
    EXPECT_TRUE(await(dao_.cancelPaymentUnlessReceived(kDate, typeId_, ids_[0])));
    EXPECT_FALSE(mark(ids_[0], "paid_fee"));
    EXPECT_FALSE(await(dao_.cancelPaymentUnlessReceived(kDate, typeId_, ids_[1])));
    EXPECT_TRUE(mark(ids_[1], "paid_fee"));
}

TEST_F(AidScopeBulkTest, BulkMarkReportsItsTableOnce) {
    int reports = 0;
    vasync::Subscription sub = db().connection().tableUpdates().listen(
        [&](const vsql::TableUpdates&) { ++reports; });
    EXPECT_EQ(await(dao_.markPaidForAll(kDate, typeId_, ids_)), 5);
    testsupport::drainEvents(50);
    EXPECT_EQ(reports, 1);
}

}  // namespace
