/*
 * Checks that the family list follows writes made by a second database connection on the same
 * file, but only once the window becomes active again. The fixture owns temporary app data, its
 * own provider container and the root view. It shows the view either as a window of its own or
 * inside a host QWidget, then routes to "/home". expectTheListToFollowTheOtherCopy seeds through
 * this copy's database, writes through a second AppDatabase, checks that nothing changes, then
 * calls comeBack to move focus away and back.
 */
#include <gtest/gtest.h>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "src/app/korvane.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/data/local/db/companions.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/home/presentation/family_list_card.h"
#include "src/features/home/presentation/family_list_rows.h"
#include "src/features/home/presentation/family_list_screen.h"
#include "tests/app/app_harness.h"

namespace {

using testsupport::AppHarness;
using testsupport::waitUntil;

// The family list of a run while another copy of the program writes to the same register file.
class OutsideChanges : public ::testing::Test {
  protected:
    // The window is destroyed and the container disposed before the members go. Queued deferred
    // deletions are then delivered so those objects are gone while the temporary app data still
    // exists.
    ~OutsideChanges() override {
        window_.reset();
        container_.dispose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The root view as its own window, or inside another one as the host holds it.
    void start(bool embedded) {
        if (embedded) {
            window_ = std::make_unique<QWidget>();
            // A margin-free layout makes the root view fill its host as it would inside another
            // window.
            auto* layout = new QVBoxLayout(window_.get());
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(new Korvane(container_, window_.get()));
        } else {
            window_ = std::make_unique<Korvane>(container_);
        }
        window_->resize(1024, 720);
        window_->show();
        // The settle lets the shown view set up its router before go() is called.
        AppHarness::settle();
        container_.read(appRouterProvider)->go(QStringLiteral("/home"));
        AppHarness::settle();
        ASSERT_NE(screen(), nullptr);
    }

    FamilyListScreen* screen() {
        // Same lookup as the other screen tests: the routed page is the screen itself or contains
        // it.
        QWidget* page = container_.read(appRouterProvider)->currentPage();
        if (auto* s = qobject_cast<FamilyListScreen*>(page)) {
            return s;
        }
        return page ? page->findChild<FamilyListScreen*>() : nullptr;
    }
    QString countLine() {
        auto* label = screen() ? screen()->findChild<QLabel*>(QStringLiteral("familyListCountLine"))
                               : nullptr;
        // An empty string when there is no screen or no label, so waits keep polling instead of
        // failing.
        return label ? label->text() : QString();
    }
    bool waitForCountLine(const QString& line) {
        return waitUntil([&] { return countLine() == line; });
    }
    QStringList titles() {
        QStringList list;
        for (FamilyListCard* card : screen()->rows()->boundCards()) {
            list << card->titleText();
        }
        return list;
    }

    std::shared_ptr<AppDatabase> db() { return container_.read(appDatabaseProvider); }

    // Static, so it can write through either this copy's database or the other one. The strings
    // are captured by value for the async transaction.
    static qint64 insertFamily(AppDatabase& db, const QString& headName, const QString& headId) {
        return testsupport::await(
            db.connection().transaction<qint64>([&db, headName, headId](vsql::Session& s) {
                return s.insert(db.families(), FamiliesCompanion::insert(headName, headId));
            }));
    }

    // Another program takes the front, then the user clicks back on this one.
    void comeBack() {
        // The ASSERTs only return from this helper; the caller's next waits fail if activation
        // never happened.
        QWidget elsewhere;
        elsewhere.resize(200, 100);
        elsewhere.show();
        elsewhere.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return elsewhere.isActiveWindow(); }));
        window_->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window_->isActiveWindow(); }));
    }

    // A family of this copy deleted and one added by the other copy show once the window is
    // active again, and not before.
    void expectTheListToFollowTheOtherCopy() {
        // Writes through this copy's own database are seen without any activation.
        insertFamily(*db(), QStringLiteral("أحمد"), QStringLiteral("100000001"));
        const qint64 gone =
            insertFamily(*db(), QStringLiteral("سالم"), QStringLiteral("100000002"));
        ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 2 من 2")));

        {
            // Scoped so the other connection is closed before the list is checked.
            AppDatabase otherCopy;  // the same file in the same application-support folder
            insertFamily(otherCopy, QStringLiteral("بلال"), QStringLiteral("100000003"));
            testsupport::await(
                otherCopy.connection().run<int>([&otherCopy, gone](vsql::Session& s) {
                    return s.deleteWhere(otherCopy.families(), QStringLiteral("id = ?"), {gone});
                }));
            testsupport::await(otherCopy.close());
        }
        AppHarness::settle();
        // With neither a change report nor an activation reaching this copy, the old two rows
        // stay.
        EXPECT_EQ(countLine(), QStringLiteral("عرض 2 من 2")) << "nothing tells this copy by itself";
        EXPECT_EQ(titles(), (QStringList{QStringLiteral("أحمد"), QStringLiteral("سالم")}));

        comeBack();
        // After activation the list holds the first family and the one added by the other copy;
        // the deleted one is gone.
        ASSERT_TRUE(waitUntil([&] {
            return titles() == QStringList{QStringLiteral("أحمد"), QStringLiteral("بلال")};
        })) << titles().join(QLatin1String(", ")).toStdString();
        EXPECT_EQ(countLine(), QStringLiteral("عرض 2 من 2"));
    }

    // Declared first so it is destroyed last, after the container and the window.
    testsupport::TempAppData appData_;
    vprov::ProviderContainer container_;
    std::unique_ptr<QWidget> window_;
};

}  // namespace

TEST_F(OutsideChanges, TheFamilyListFollowsTheOtherCopyWhenTheWindowIsActivated) {
    start(false);
    expectTheListToFollowTheOtherCopy();
}

TEST_F(OutsideChanges, TheViewHeldInsideTheHostsWindowFollowsItToo) {
    start(true);
    expectTheListToFollowTheOtherCopy();
}
