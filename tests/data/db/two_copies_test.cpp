/*
 * Runs two database objects against one file in a temporary directory, as two running copies of
 * the program would. The fixture inserts a family through the first object and runs a statement
 * through the second; the second object's extra callback sets sent_ once armed_ is set. The tests
 * show that one copy's write transaction waits until the other's ends, and that the first copy's
 * live queries learn of the second's writes only when it checks for outside changes.
 */
#include <gtest/gtest.h>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <future>
#include <string>
#include <utility>

#include "src/data/local/db/app_database.h"
#include "src/data/local/db/companions.h"
#include "tests/support/async_wait.h"
#include "tests/support/failures.h"

using testsupport::await;
using testsupport::failureOf;
using testsupport::waitUntil;
using vsql::Session;

namespace {

// Long enough for a write that does not wait to have failed already.
constexpr int kHoldMs = 200;

// Two copies of the program on one register file, each with its own database object.
class TwoCopies : public ::testing::Test {
  protected:
    void SetUp() override {
        const QString path = dir_.filePath(QStringLiteral("korvane.sqlite"));
        first_ = std::make_unique<AppDatabase>([path] { return path; });
        second_ = std::make_unique<AppDatabase>([path] { return path; },
                                                [this](const QString&) {
                                                    if (armed_) {
                                                        sent_ = true;
                                                    }
                                                });
        familyId_ = insertFamily(*first_, QStringLiteral("أحمد"), QStringLiteral("123456789"));
        // Runs a first statement on the second copy so that its connection is open before any test
        // begins.
        await(second_->connection().select(QStringLiteral("SELECT 1")));
    }

    static qint64 insertFamily(AppDatabase& db, const QString& headName, const QString& headId) {
        return await(db.connection().transaction<qint64>([&db, headName, headId](Session& s) {
            return s.insert(db.families(), FamiliesCompanion::insert(headName, headId));
        }));
    }

    static std::string headNamesOf(AppDatabase& db) {
        QStringList names;
        for (const vsql::ResultRow& row : await(db.connection().select(
                 QStringLiteral("SELECT head_name FROM Family ORDER BY id")))) {
            names << row.at(0).toText();
        }
        return names.join(QLatin1String(", ")).toStdString();
    }

    // Declared first so it is destroyed last, after both databases, since members are destroyed in
    // reverse order; the directory and its file are then removed.
    QTemporaryDir dir_;
    std::atomic<bool> armed_ = false;
    std::atomic<bool> sent_ = false;
    std::unique_ptr<AppDatabase> first_;
    std::unique_ptr<AppDatabase> second_;
    qint64 familyId_ = 0;
};

}  // namespace

TEST_F(TwoCopies, ASaveOfOneCopyWaitsWhileTheOtherCopyIsSaving) {
    std::atomic<bool> holding = false;
    std::promise<void> gate;
    const std::shared_future<void> released = gate.get_future().share();
    bool opened = false;
    // Opens the gate at most once, since a second set_value on a promise throws; the scope guard
    // also calls it, so a failed assertion still lets the first transaction end instead of
    // blocking teardown.
    const auto release = [&] {
        if (!std::exchange(opened, true)) {
            gate.set_value();
        }
    };
    auto releaseOnExit = qScopeGuard(release);

    AppDatabase& first = *first_;
    // The first copy inserts a person and then blocks inside its transaction until the gate opens,
    // keeping its write open.
    QFuture<void> firstSave = first.connection().transaction<void>([&, released](Session& s) {
        s.insert(first.persons(), PersonsCompanion::insert(familyId_, QStringLiteral("أحمد"),
                                                           QStringLiteral("123456789")));
        holding = true;
        released.wait();
    });
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));

    // As a new family is saved: the head id is looked up before the row is written.
    armed_ = true;
    AppDatabase& second = *second_;
    QFuture<qint64> secondSave = second.connection().transaction<qint64>([&second](Session& s) {
        const bool taken = !s.select(QStringLiteral("SELECT id FROM Family WHERE head_id = ?"),
                                     {QStringLiteral("987654321")})
                                .isEmpty();
        EXPECT_FALSE(taken);
        return s.insert(second.families(), FamiliesCompanion::insert(QStringLiteral("سالم"),
                                                                     QStringLiteral("987654321")));
    });
    // Once the second copy is seen to act, waiting kHoldMs means an unfinished save is waiting
    // rather than merely slow.
    ASSERT_TRUE(waitUntil([&] { return sent_.load(); }));
    QThread::msleep(kHoldMs);
    EXPECT_FALSE(secondSave.isFinished()) << "the second copy waits for the first one's save";
    release();

    // Both saves finish without failure once the first is released, and both families are in the
    // file in id order.
    EXPECT_EQ(failureOf([&] { await(firstSave); }).toStdString(), "<no failure>");
    EXPECT_EQ(failureOf([&] { await(secondSave); }).toStdString(), "<no failure>");
    EXPECT_EQ(headNamesOf(first), "أحمد, سالم");
}

TEST_F(TwoCopies, AFamilyDeletedByTheOtherCopyLeavesTheListOnceLookedFor) {
    QVector<QStringList> lists;
    auto stream =
        first_->connection().watch<QStringList>({QStringLiteral("Family")}, [](Session& s) {
            QStringList names;
            for (const vsql::ResultRow& row :
                 s.select(QStringLiteral("SELECT head_name FROM Family ORDER BY id"))) {
                names << row.at(0).toText();
            }
            return names;
        });
    auto sub = stream.listen([&](const QStringList& names) { lists << names; });
    // The watch delivers the list once at start.
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 1; }));
    EXPECT_EQ(lists.last(), QStringList{QStringLiteral("أحمد")});

    await(second_->connection().run<int>([this](Session& s) {
        return s.deleteWhere(second_->families(), QStringLiteral("id = ?"), {familyId_});
    }));
    // Drains events so that any report of the delete would already have arrived.
    testsupport::drainEvents();
    ASSERT_EQ(lists.size(), 1) << "the first copy is told nothing of the second one's writes";

    // checkForOutsideChanges returns true when the file changed since the first copy last looked,
    // and the watch then reruns and sees the empty table; a second call finds nothing new, returns
    // false and causes no rerun.
    EXPECT_TRUE(await(first_->checkForOutsideChanges()));
    ASSERT_TRUE(waitUntil([&] { return lists.size() == 2; }));
    EXPECT_TRUE(lists.last().isEmpty());
    EXPECT_FALSE(await(first_->checkForOutsideChanges()));
    testsupport::drainEvents();
    EXPECT_EQ(lists.size(), 2);
}
