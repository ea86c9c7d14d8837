/*
 * Tests the aid distribution screen inside the running app. The fixture stores a profile, marks
 * the splash as passed and fixes the aid clock. Each case then seeds families and aid types
 * through the repository and the DAOs, opens the screen either on its own route or as tab 2 of the
 * main shell, and drives it by object names. The checks compare what the screen shows (visible
 * labels, card buttons, the message bar text) with provider state in the container and rows read
 * straight from AidTarget, aid_distribution and aid_types. Loads, marks and hand-overs finish on
 * later turns, so most checks wait with waitUntil.
 */
#include "src/features/aid_distribution/presentation/aid_distribution_screen.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QFile>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/elided_label.h"
#include "src/data/local/db/companions.h"
#include "src/data/local/db/schema.h"
#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"
#include <QTemporaryDir>
#include "src/data/local/db/database_providers.h"
#include "src/features/aid_distribution/providers/aid_distribution_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/main/presentation/main_shell_screen.h"
#include "platform/files/file_dialogs.h"
#include "platform/xlsx/xlsx_reader.h"
#include "src/features/home/providers/filter_providers.h"
#include "src/services/excel_file_name_prompt.h"
#include "tests/app/app_harness.h"
#include "tests/services/export/scripted_file_name_prompt.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/long_name.h"
#include "tests/support/reading_order.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;

class AidScreenTest : public ::testing::Test {
  protected:
    // These values are stored before the app starts. The clock always returns the same morning, so
    // the date the screen selects matches the date seedType gives every type.
    AidScreenTest() {
        app_.store()->setString(QStringLiteral("app_profile_prefs.camp_name"),
                                QStringLiteral("مخيم"));
        app_.store()->setString(QStringLiteral("app_profile_prefs.delegate_name"),
                                QStringLiteral("مندوب"));
        app_.store()->setString(QStringLiteral("app_profile_prefs.mobile_name"),
                                QStringLiteral("0599123456"));
        app_.store()->setBool(QStringLiteral("first_run_prefs.splash_passed"), true);
        app_.container().setState(aidClockProvider, AidClock([] {
                                      return QDateTime(QDate(2026, 12, 16), QTime(9, 0));
                                  }));
    }
    AppDatabase& db() { return *app_.container().read(appDatabaseProvider); }

    // Creates n families one at a time, waiting for each id. Names and ids are zero-padded: i = 5
    // gives the name suffix "005" and the id 400000005. Every family is therefore distinct, and
    // names compare in the same order as i.
    QVector<qint64> seedFamilies(int n) {
        auto repo = app_.container().read(familyRepositoryProvider);
        QVector<qint64> ids;
        for (int i = 0; i < n; ++i) {
            FamilyDraft draft;
            draft.headName = QStringLiteral("عائلة %1").arg(i, 3, 10, QLatin1Char('0'));
            draft.headId = QStringLiteral("4%1").arg(i, 8, 10, QLatin1Char('0'));
            ids.append(testsupport::await(repo->createFamilyOnly(draft)));
        }
        return ids;
    }
    // Upserts a type dated the clock's day and returns its id. The fee only counts when hasFee is
    // true.
    qint64 seedType(const QString& name, bool hasFee = false, double fee = 0) {
        return testsupport::await(db().aidDao().upsertAidType(
            AidTypesCompanion::insert(name, QStringLiteral("2026-12-16"), hasFee, fee)));
    }
    // The app is started only on the first call, so a second call just navigates. Under the shell,
    // the aid screen is the shell's tab at index 2; on its own route, the page is the screen
    // itself. Returns null if neither is found.
    AidDistributionScreen* open(const QString& location = QStringLiteral("/aid-distribution")) {
        if (!app_.root()) {
            app_.start();
        }
        app_.go(location);
        AppHarness::settle();
        if (auto* shell = qobject_cast<MainShellScreen*>(app_.page())) {
            return qobject_cast<AidDistributionScreen*>(shell->tabScreen(2));
        }
        return qobject_cast<AidDistributionScreen*>(app_.page());
    }
    // Gives an empty string for a missing label and also for one hidden within the screen. Waiting
    // for non-empty text therefore waits for the label to be shown.
    static QString text(QWidget* screen, const char* name) {
        auto* label = screen->findChild<QLabel*>(QLatin1String(name));
        return label && label->isVisibleTo(screen) ? label->text() : QString();
    }
    static QString pageHeader(AidDistributionScreen* s) { return text(s, "aidPageHeader"); }
    // Counts only cards visible within the screen. Cards kept but hidden after a larger page was
    // shown are not counted.
    static int shownCards(AidDistributionScreen* s) {
        int n = 0;
        for (QWidget* w : s->findChildren<QWidget*>(QStringLiteral("aidFamilyCard"))) {
            n += w->isVisibleTo(s) ? 1 : 0;
        }
        return n;
    }
    // Returns the visible top-level ConfirmDialog found last, or null if the wait ends before one
    // appears.
    ConfirmDialog* confirm() {
        ConfirmDialog* dialog = nullptr;
        testsupport::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<ConfirmDialog*>(w); d && d->isVisible()) {
                    dialog = d;
                }
            }
            return dialog != nullptr;
        });
        return dialog;
    }

    // Dialogs of this name left over from earlier adds are skipped unless visible, so the one just
    // opened is returned.
    QDialog* addTypeDialog(AidDistributionScreen* screen) {
        testsupport::clickNamed(screen, QStringLiteral("aidAddTypeButton"));
        QDialog* dialog = nullptr;
        testsupport::waitUntil([&] {
            for (QDialog* d : screen->findChildren<QDialog*>(QStringLiteral("aidAddTypeDialog"))) {
                dialog = d->isVisible() ? d : dialog;
            }
            return dialog != nullptr;
        });
        return dialog;
    }
    // The fee box is ticked, and feeText typed, only when fee is true. The dialog's own checks
    // then decide the message the test reads.
    void addType(AidDistributionScreen* screen, const QString& name, bool fee,
                 const QString& feeText) {
        QDialog* dialog = addTypeDialog(screen);
        ASSERT_NE(dialog, nullptr);
        testsupport::typeInto(dialog, QStringLiteral("aidTypeNameField"), name);
        if (fee) {
            testsupport::findNamed<QCheckBox>(dialog, QStringLiteral("aidTypeHasFee"))->click();
            testsupport::retype(testsupport::findNamed<QLineEdit>(dialog,
                                                                  QStringLiteral("aidTypeFeeField")),
                                feeText);
        }
        testsupport::clickNamed(dialog, QStringLiteral("aidAddTypeConfirm"));
        AppHarness::settle();
    }
    // The ids come back in ascending order, so they compare directly with vectors built from
    // seeded ids.
    QVector<qint64> scopeOf(qint64 type) {
        QVector<qint64> ids;
        for (const auto& row : testsupport::await(db().connection().select(
                 QStringLiteral("SELECT family_id FROM AidTarget WHERE aid_type_id = ? "
                                "ORDER BY family_id"),
                 {type}))) {
            ids.append(row.at(0).toInt());
        }
        return ids;
    }
    void selectAll(AidDistributionScreen* screen) {
        testsupport::clickNamed(screen, QStringLiteral("aidSelectAll"));
    }

    AppHarness app_;
};

// With no types stored, the types line shows its empty text and the list asks for a type to be
// chosen first.
TEST_F(AidScreenTest, NoTypesThenTheLastTypeIsChosen) {
    AidDistributionScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !text(screen, "aidTypesEmpty").isEmpty(); }));
    EXPECT_EQ(text(screen, "aidTypesEmpty"), QStringLiteral("لا توجد أنواع مساعدات حتى الآن."));
    EXPECT_EQ(text(screen, "aidListMessage"), QStringLiteral("اختر نوع المساعدة أولاً."));
}

TEST_F(AidScreenTest, OnFirstOpenTheTypeNamedLastIsChosen) {
    // Both types share the clock's date. The type chosen is the one whose name sorts last, even
    // though it was seeded first.
    const qint64 last = seedType(QStringLiteral("ي طرد"));
    seedType(QStringLiteral("أ طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.container().read(selectedAidTypeIdProvider) == last; }));
    EXPECT_EQ(app_.container().read(selectedAidDateProvider), QStringLiteral("2026-12-16"));
    auto* field = screen->findChild<QComboBox*>(QStringLiteral("aidTypeField"));
    // The combo text wraps its parts in directional isolate characters (U+2066 and U+2069), which
    // are removed before comparing.
    EXPECT_EQ(field->currentText().remove(QChar(0x2066)).remove(QChar(0x2069)),
              QStringLiteral("ي طرد (2026-12-16)"));
    EXPECT_EQ(text(screen, "aidListMessage"), QStringLiteral("لا توجد بيانات مطابقة."));
}

// 120 families at 50 a page give three pages, and two presses of next reach page 3 with 20 cards
// (101–120). Choosing 100 a page goes back to page 1 of 2.
TEST_F(AidScreenTest, PagingHeaders) {
    seedFamilies(120);
    seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pageHeader(screen).isEmpty(); }));
    EXPECT_EQ(pageHeader(screen), QStringLiteral("عرض 1–50 من 120 · صفحة 1/3"));
    EXPECT_EQ(shownCards(screen), 50);
    testsupport::clickNamed(screen, QStringLiteral("aidNextPage"));
    testsupport::clickNamed(screen, QStringLiteral("aidNextPage"));
    EXPECT_EQ(pageHeader(screen), QStringLiteral("عرض 101–120 من 120 · صفحة 3/3"));
    EXPECT_EQ(shownCards(screen), 20);
    testsupport::chooseNamed(screen, QStringLiteral("aidPageSizeField"),
                             QStringLiteral("100 / صفحة"));
    EXPECT_EQ(pageHeader(screen), QStringLiteral("عرض 1–100 من 120 · صفحة 1/2"));
    EXPECT_LE(screen->cardCount(), 100);
    // The search is typed with Arabic-Indic digits and must find the name stored with ASCII
    // digits. A result of one page drops the page part of the header.
    testsupport::typeInto(screen, QStringLiteral("aidSearchField"), QStringLiteral("عائلة ٠٠٥"));
    EXPECT_EQ(pageHeader(screen), QStringLiteral("عرض 1–1 من 1"));
}

// After the settings tab deleted everything, the tab's message stands at the top of a column no
// taller than its window, not under the room the last page of cards took.
TEST_F(AidScreenTest, AfterDeleteAllTheEmptyStateStandsAtTheTop) {
    // 60 families fill the first page with 50 cards. Scrolling to the bottom gives a position
    // above 2000 pixels, which a layout still sized for the old cards would keep after the list
    // empties.
    seedFamilies(60);
    seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open(QStringLiteral("/main/aid"));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownCards(screen) == 50; }));
    auto* scroll = testsupport::findNamed<QScrollArea>(screen, QStringLiteral("aidDistributionScroll"));
    AppHarness::settle();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_GT(scroll->verticalScrollBar()->value(), 2000);

    auto* shell = qobject_cast<MainShellScreen*>(app_.page());
    // Delete-all in the settings tab asks twice, and both dialogs are confirmed.
    testsupport::clickNamed(shell, QStringLiteral("mainShellTab_settings"));
    AppHarness::settle();
    testsupport::clickNamed(shell->tabScreen(3), QStringLiteral("settingsDeleteAllTile"));
    for (int step = 0; step < 2; ++step) {
        ConfirmDialog* dialog = confirm();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        AppHarness::settle();
    }
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText() == QStringLiteral("تم حذف كل البيانات بنجاح."); }));
    // Back on the aid tab, the list message is shown, no cards remain and the scroll range is
    // zero. The message must lie inside the viewport, at most 120 pixels below the bottom of the
    // search field.
    testsupport::clickNamed(shell, QStringLiteral("mainShellTab_aid"));
    auto* message = testsupport::findNamed<QLabel>(screen, QStringLiteral("aidListMessage"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return message->isVisibleTo(screen); }));
    AppHarness::settle();
    EXPECT_EQ(shownCards(screen), 0);
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
    const QRect onViewport(message->mapTo(scroll->viewport(), QPoint(0, 0)), message->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(onViewport)) << onViewport.y();
    auto* search = testsupport::findNamed<QWidget>(screen, QStringLiteral("aidSearchField"));
    EXPECT_LT(message->mapTo(scroll->viewport(), QPoint(0, 0)).y() -
                  search->mapTo(scroll->viewport(), QPoint(0, search->height())).y(),
              120);
    // The types went too: their line takes its own height, not that of the drop-downs' row.
    auto* noTypes = testsupport::findNamed<QLabel>(screen, QStringLiteral("aidTypesEmpty"));
    ASSERT_TRUE(noTypes->isVisibleTo(screen));
    // The empty-types line must end within 40 pixels above the search field's top.
    EXPECT_LT(search->mapTo(scroll->viewport(), QPoint(0, 0)).y() -
                  noTypes->mapTo(scroll->viewport(), QPoint(0, noTypes->height())).y(),
              40);
}

// Receipts under the not-received filter shrink the list below the page being shown: the
// screen falls back to the last page that still exists.
TEST_F(AidScreenTest, ReceiptsUnderTheNotReceivedFilterFallBackAPage) {
    // Under the not-received filter, 60 families span two pages, and next shows page index 1 with
    // 10 cards. Marking 15 families received outside the screen leaves 45, which fit on one page.
    // The screen must move to index 0 and show all 45.
    const QVector<qint64> families = seedFamilies(60);
    const qint64 type = seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pageHeader(screen).isEmpty(); }));
    testsupport::chooseNamed(screen, QStringLiteral("aidScopeFilterField"),
                             QStringLiteral("من لم يستلم"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return pageHeader(screen) == QStringLiteral("عرض 1–50 من 60 · صفحة 1/2"); }));
    testsupport::clickNamed(screen, QStringLiteral("aidNextPage"));
    ASSERT_EQ(pageHeader(screen), QStringLiteral("عرض 51–60 من 60 · صفحة 2/2"));
    ASSERT_EQ(screen->page(), 1);
    AidDistributionScopeDao dao(db());
    EXPECT_EQ(testsupport::await(dao.markReceivedForAll(QStringLiteral("2026-12-16"), type,
                                                        families.mid(0, 15), false)),
              15);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return pageHeader(screen) == QStringLiteral("عرض 1–45 من 45"); }))
        << pageHeader(screen).toStdString();
    AppHarness::settle();
    EXPECT_EQ(screen->page(), 0);
    EXPECT_EQ(pageHeader(screen), QStringLiteral("عرض 1–45 من 45"));
    EXPECT_EQ(shownCards(screen), 45);
    // Neither paging button stays enabled once a single page remains.
    const auto enabled = [&](const char* name) {
        return testsupport::findNamed<QAbstractButton>(screen, QLatin1String(name))->isEnabled();
    };
    EXPECT_FALSE(enabled("aidNextPage"));
    EXPECT_FALSE(enabled("aidPreviousPage"));
}

// 40 families fit in one page of 50, so the header carries no page part.
TEST_F(AidScreenTest, FortyFamiliesHaveNoPagePart) {
    seedFamilies(40);
    seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pageHeader(screen).isEmpty(); }));
    EXPECT_EQ(pageHeader(screen), QStringLiteral("عرض 1–40 من 40"));
}

// The shell's tab stays alive while a second aid screen is pushed on its own route, so two screens
// could take the hand-over. The listener counts AidTarget notices. Exactly one means only one
// screen applied the pending ids.
TEST_F(AidScreenTest, HandOverWithTheShellTabAliveIsAppliedOnce) {
    const QVector<qint64> ids = seedFamilies(4);
    const qint64 type = seedType(QStringLiteral("طرد"));
    AidDistributionScreen* tab = open(QStringLiteral("/main/aid"));
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.container().read(selectedAidTypeIdProvider) == type; }));
    QStringList messages;
    int setScopes = 0;
    vasync::Subscription sub = db().connection().tableUpdates().listen(
        [&](const vsql::TableUpdates& updates) {
            for (const auto& u : updates) {
                setScopes += u.table == QStringLiteral("AidTarget") ? 1 : 0;
            }
        });
    // ids[1] is listed twice, so the applied scope holds two families and the message counts 2.
    app_.container().setState(pendingAidScopeFamilyIdsProvider,
                              std::optional<QVector<qint64>>(QVector<qint64>{ids[1], ids[1], ids[3]}));
    app_.router()->push(QStringLiteral("/aid-distribution"));
    AppHarness::settle();
    // The pending provider returns to empty once a screen has taken the hand-over.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !app_.container().read(pendingAidScopeFamilyIdsProvider); }));
    AppHarness::settle();
    // The families of the new scope, each once.
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم استقبال نطاق من الشاشة الرئيسية: 2 عائلة."));
    EXPECT_EQ(setScopes, 1);
    const auto rows = db().connection().select(
        QStringLiteral("SELECT family_id FROM AidTarget WHERE aid_type_id = ? ORDER BY family_id"),
        {type});
    EXPECT_EQ(testsupport::await(rows).size(), 2);
}

// A screen that takes up a hand-over and closes before its run lets it go: the next screen
// applies it instead of waiting for a claim no one holds.
TEST_F(AidScreenTest, AHandOverLeftByAClosedScreenIsTakenUpByTheNext) {
    const QVector<qint64> ids = seedFamilies(3);
    const qint64 type = seedType(QStringLiteral("طرد"));
    open();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.container().read(selectedAidTypeIdProvider) == type; }));
    app_.go(QStringLiteral("/settings"));
    AppHarness::settle();
    // This screen is built straight from the container, outside the router. It exists when the
    // pending ids are set and is deleted before events run, so the screen opened next must still
    // find the hand-over pending and apply it.
    auto* closing = new AidDistributionScreen(app_.container(), false);
    app_.container().setState(pendingAidScopeFamilyIdsProvider,
                              std::optional<QVector<qint64>>(QVector<qint64>{ids[0], ids[2]}));
    delete closing;
    open();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !app_.container().read(pendingAidScopeFamilyIdsProvider); }));
    AppHarness::settle();
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم استقبال نطاق من الشاشة الرئيسية: 2 عائلة."));
    EXPECT_EQ(scopeOf(type), (QVector<qint64>{ids[0], ids[2]}));
}

// A trigger aborts every insert into AidTarget, so applying the hand-over fails and the message
// carries SQLite's text. Five rebuilds caused by typing in the search field must not start another
// attempt, and the ids stay pending.
TEST_F(AidScreenTest, FailedHandOverStaysPendingAndIsNotRetriedByRebuilds) {
    const QVector<qint64> ids = seedFamilies(2);
    seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.container().read(selectedAidTypeIdProvider).has_value(); }));
    testsupport::await(db().connection().execute(QStringLiteral(
        "CREATE TRIGGER no_scope BEFORE INSERT ON AidTarget BEGIN SELECT RAISE(ABORT, 'no "
        "scope'); END")));
    int attempts = 0;
    db().connection().run<void>([](vsql::Session&) {}).waitForFinished();
    vasync::Subscription sub = db().connection().tableUpdates().listen(
        [&](const vsql::TableUpdates&) { ++attempts; });
    app_.container().setState(pendingAidScopeFamilyIdsProvider,
                              std::optional<QVector<qint64>>(QVector<qint64>{ids[0]}));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return app_.messageText().startsWith(QStringLiteral("فشل استقبال نطاق الشاشة الرئيسية: "));
    }));
    EXPECT_TRUE(app_.messageText().contains(QStringLiteral("no scope")));
    const int after = attempts;
    for (int i = 0; i < 5; ++i) {
        testsupport::typeInto(screen, QStringLiteral("aidSearchField"), QStringLiteral("x"));
        AppHarness::settle();
    }
    EXPECT_EQ(attempts, after);
    EXPECT_TRUE(app_.container().read(pendingAidScopeFamilyIdsProvider).has_value());
}

// Two families received and paid under the type, a third paid only; a hand-over and then a
// filter leave them out. They stay in the scope: the list, its filters, the export and the paid
// total go on speaking of the same families, and the messages count the new scope.
TEST_F(AidScreenTest, ANewScopeKeepsWhoReceivedOrPaid) {
    // ids 0–2 are paid under a fee of 10, and ids 0 and 1 are also received. Handing over ids[3]
    // twice must keep those three in the scope next to the new one, making four.
    const QVector<qint64> ids = seedFamilies(5);
    const qint64 type = seedType(QStringLiteral("طرد"), true, 10);
    const QString day = QStringLiteral("2026-12-16");
    AidDistributionScopeDao dao(db());
    for (qint64 id : {ids[0], ids[1], ids[2]}) {
        testsupport::await(dao.markPaid(day, type, id, true));
    }
    testsupport::await(dao.markReceived(day, type, ids[0], true));
    testsupport::await(dao.markReceived(day, type, ids[1], true));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pageHeader(screen).isEmpty(); }));

    app_.container().setState(pendingAidScopeFamilyIdsProvider,
                              std::optional<QVector<qint64>>(QVector<qint64>{ids[3], ids[3]}));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return app_.messageText() == QStringLiteral("تم استقبال نطاق من الشاشة الرئيسية: 4 عائلة.");
    })) << app_.messageText().toStdString();
    EXPECT_EQ(scopeOf(type), (QVector<qint64>{ids[0], ids[1], ids[2], ids[3]}));
    // For each filter it waits for a one-page header with the expected count, then checks the paid
    // total. With all three paid at fee 10, the total is 3 × 10 = 30. It ends back on the everyone
    // filter.
    const auto agree = [&](int listed, int received, int paid, int paidTotal) {
        testsupport::chooseNamed(screen, QStringLiteral("aidScopeFilterField"),
                                 QStringLiteral("الجميع"));
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return pageHeader(screen) == QStringLiteral("عرض 1–%1 من %1").arg(listed);
        })) << pageHeader(screen).toStdString();
        testsupport::chooseNamed(screen, QStringLiteral("aidScopeFilterField"),
                                 QStringLiteral("من استلم"));
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return pageHeader(screen) == QStringLiteral("عرض 1–%1 من %1").arg(received);
        })) << pageHeader(screen).toStdString();
        testsupport::chooseNamed(screen, QStringLiteral("aidScopeFilterField"),
                                 QStringLiteral("من دفع"));
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return pageHeader(screen) == QStringLiteral("عرض 1–%1 من %1").arg(paid);
        })) << pageHeader(screen).toStdString();
        EXPECT_EQ(text(screen, "aidPaidFeesLine"),
                  QStringLiteral("إجمالي الرسوم المدفوعة: %1.0 شيكل").arg(paidTotal));
        testsupport::chooseNamed(screen, QStringLiteral("aidScopeFilterField"),
                                 QStringLiteral("الجميع"));
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return pageHeader(screen) == QStringLiteral("عرض 1–%1 من %1").arg(listed);
        }));
    };
    // Four in the list, two received, three paid, and 30 in paid fees.
    agree(4, 2, 3, 30);

    // The filter now matches the fifth family only.
    testsupport::await(db().connection().execute(
        QStringLiteral("UPDATE Family SET housing_status = 'شقة' WHERE id = ?"), {ids[4]}));
    // Only ids[4] now has this housing value. Applying the filtered scope brings in ids[4] and
    // drops ids[3], while the three marked families stay, so the counts are unchanged.
    FilterStateModel model;
    model.housingStatus = QStringLiteral("شقة");
    app_.container().notifier(filterStateProvider)
        .setState(std::make_shared<const FilterStateModel>(model));
    testsupport::clickNamed(screen, QStringLiteral("aidApplyScopeButton"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return app_.messageText() == QStringLiteral("تم تحديث نطاق الدفعة على 4 عائلة.");
    })) << app_.messageText().toStdString();
    EXPECT_EQ(scopeOf(type), (QVector<qint64>{ids[0], ids[1], ids[2], ids[4]}));
    agree(4, 2, 3, 30);

    // The export holds the same families as the list.
    auto dialogs = std::make_shared<testsupport::ScriptedFileDialogs>();
    // The scripted prompt and save dialog answer in place of a user, so the export runs to the
    // end. The sheet holds two rows besides the four families, the same four the list shows.
    auto names = std::make_shared<ScriptedFileNamePrompt>();
    app_.container().setState(fileDialogsProvider, std::shared_ptr<vfiles::FileDialogs>(dialogs));
    app_.container().setState(excelFileNamePromptProvider,
                              std::shared_ptr<ExcelFileNamePrompt>(names));
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("aid.xlsx"));
    names->answer(QStringLiteral("تصدير"));
    dialogs->answer(path);
    testsupport::clickNamed(screen, QStringLiteral("aidExportButton"));
    QDialog* columns = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (QDialog* d : screen->findChildren<QDialog*>(QStringLiteral("aidExportColumnsDialog"))) {
            columns = d->isVisible() ? d : columns;
        }
        return columns != nullptr;
    }));
    testsupport::clickNamed(columns, QStringLiteral("aidExportColumnsExport"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText() == QStringLiteral("تم حفظ ملف التصدير."); }))
        << app_.messageText().toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const vxlsx::XlsxWorkbook book = vxlsx::readXlsxWorkbook(file.readAll());
    ASSERT_EQ(book.sheets.size(), 1);
    EXPECT_EQ(book.sheets[0].rowCount(), 2 + 4);
}

// A single mark on a full disk (SQLite's page limit gives the same SQLITE_FULL) is not taken as
// done: the failure line tells why, and the card stays as stored.
TEST_F(AidScreenTest, ASingleMarkOnAFullDiskSaysSo) {
    // Once the pay button is shown, a temporary trigger makes each insert into aid_distribution
    // also write a 200,000-character hex text into Family. max_page_count then stops the file from
    // growing.
    seedFamilies(1);
    seedType(QStringLiteral("طرد"), true, 10);
    AidDistributionScreen* screen = open();
    auto receive = [&] { return screen->findChild<QPushButton*>(QStringLiteral("aidReceiveButton")); };
    auto pay = [&] { return screen->findChild<QPushButton*>(QStringLiteral("aidPayButton")); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return pay() && pay()->isVisibleTo(screen); }));
    // The file may not grow any more (the limit cannot go below its pages), and the mark's row
    // takes room the file does not have: the trigger makes its write long, as a fuller register
    // would. SQLite itself refuses it with SQLITE_FULL.
    testsupport::await(db().connection().execute(QStringLiteral(
        "CREATE TEMP TRIGGER long_mark AFTER INSERT ON aid_distribution BEGIN "
        "UPDATE Family SET notes = hex(zeroblob(100000)); END")));
    testsupport::await(db().connection().execute(QStringLiteral("PRAGMA max_page_count = 1")));
    testsupport::click(pay());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return app_.messageText().startsWith(QStringLiteral(
            "لا توجد مساحة كافية لحفظ البيانات؛ أفرغ مساحة على القرص ثم أعد المحاولة."));
    })) << app_.messageText().toStdString();
    // The screen's disk-full advice comes first, followed by SQLite's own error text.
    EXPECT_TRUE(app_.messageText().contains(QStringLiteral("database or disk is full")));
    AppHarness::settle();
    // Both buttons still show the unpaid state, so the failed mark changed nothing on the card.
    EXPECT_EQ(pay()->text(), QStringLiteral("دفع"));
    EXPECT_EQ(receive()->text(), QStringLiteral("ادفع أولاً"));
}

// With a fee of 10.5, receipt waits for payment: before paying, receive shows pay-first and is
// disabled. Paying enables it and sets the paid total to 10.5. Receiving asks for confirmation and
// then disables the button.
TEST_F(AidScreenTest, FeeCardsAndSingleMarks) {
    seedFamilies(1);
    const qint64 type = seedType(QStringLiteral("طرد"), true, 10.5);
    AidDistributionScreen* screen = open();
    auto receive = [&] { return screen->findChild<QPushButton*>(QStringLiteral("aidReceiveButton")); };
    auto pay = [&] { return screen->findChild<QPushButton*>(QStringLiteral("aidPayButton")); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return receive() && receive()->isVisibleTo(screen); }));
    EXPECT_EQ(receive()->text(), QStringLiteral("ادفع أولاً"));
    EXPECT_FALSE(receive()->isEnabled());
    EXPECT_EQ(pay()->text(), QStringLiteral("دفع"));
    testsupport::click(pay());
    ASSERT_TRUE(testsupport::waitUntil([&] { return receive()->text() == QStringLiteral("استلم"); }));
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم تسجيل الدفع"));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return text(screen, "aidPaidFeesLine") == QStringLiteral("إجمالي الرسوم المدفوعة: 10.5 شيكل");
    }));
    testsupport::click(receive());
    ConfirmDialog* dialog = confirm();
    ASSERT_NE(dialog, nullptr);
    testsupport::click(dialog->confirmButton());
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return receive()->text() == QStringLiteral("تم الاستلام"); }));
    EXPECT_FALSE(receive()->isEnabled());
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم تأكيد الاستلام"));
    // Cancelling the payment of a received family changes nothing.
    testsupport::click(pay());
    // A received family refuses to have its payment cancelled: the refusal is shown at once and
    // the button keeps its cancel-payment label.
    EXPECT_EQ(app_.messageText(), QStringLiteral("لا يمكن إلغاء الدفع بعد تأكيد الاستلام."));
    EXPECT_EQ(pay()->text(), QStringLiteral("إلغاء الدفع"));
    (void)type;
}

// A head with a 300-character name, and an id as long, keeps the screen within its 1,024-pixel
// window: the card's name and id lines are cut with "…" at their end, their starts kept at the
// right, and the heading, the buttons and the paging line stay in view.
TEST_F(AidScreenTest, ALongNameAndIdAreCutAndTheScreenKeepsItsWidth) {
    // The id repeats a ten-digit group 30 times, making 300 characters. The family is inserted
    // straight into the table through its companion.
    const QString name = testsupport::longArabicName(300);
    const QString id = QString(QStringLiteral("4012345678")).repeated(30);
    testsupport::await(db().connection().transaction<void>([&](vsql::Session& s) {
        s.insert(db().families(), FamiliesCompanion::insert(name, id));
    }));
    seedType(QStringLiteral("طرد"), true, 10);
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        auto* card = screen->findChild<QWidget*>(QStringLiteral("aidFamilyCard"));
        return card && card->isVisibleTo(screen);
    }));
    AppHarness::settle();
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("aidDistributionScroll"));
    ASSERT_NE(scroll, nullptr);
    // The window is 1024 pixels wide, and overflowOf reports nothing beyond the scroll area's
    // width.
    EXPECT_EQ(screen->window()->width(), 1024);
    EXPECT_EQ(testsupport::overflowOf(scroll), 0);
    struct Line {
        const char* objectName;
        QString value;
    };
    for (const Line& line : {Line{"aidCardName", name}, Line{"aidCardHeadId", id}}) {
        auto* label = screen->findChild<ElidedLabel*>(QLatin1String(line.objectName));
        ASSERT_NE(label, nullptr) << line.objectName;
        const QString shown = label->shownText();
        // An id is cut at its own end, inside its left-to-right isolate.
        QString reading = shown;
        // The isolate characters are removed, so the ellipsis is found at the end of the text as
        // read.
        reading.remove(QChar(0x2066)).remove(QChar(0x2069));
        EXPECT_TRUE(reading.endsWith(QChar(0x2026))) << line.objectName;
        // The shown text fits the label's contents, and the label's right edge lies inside the
        // viewport.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        EXPECT_LE(label->mapTo(scroll->viewport(), QPoint(label->width(), 0)).x(),
                  scroll->viewport()->width())
            << line.objectName;
        // Only shownText is cut; text() still holds the whole stored value.
        EXPECT_TRUE(label->text().contains(line.value)) << "the whole value is kept";
    }
    // The heading and the add-type button also end inside the viewport.
    for (const char* name : {"aidPageHeader", "aidAddTypeButton"}) {
        auto* widget = screen->findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_LE(widget->mapTo(scroll->viewport(), QPoint(widget->width(), 0)).x(),
                  scroll->viewport()->width())
            << name;
    }
}

// The receipt questions name the date inside their Arabic sentence: it reads 2026-12-16 in its
// own order, and the question mark ends the sentence at its left.
TEST_F(AidScreenTest, TheReceiptQuestionsKeepTheDateInItsOrder) {
    // Two families are seeded so that select-all offers a bulk receipt. The same check is then run
    // on the one-family question and on the bulk question.
    seedFamilies(2);
    seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        auto* button = screen->findChild<QPushButton*>(QStringLiteral("aidReceiveButton"));
        return button && button->isVisibleTo(screen);
    }));
    const QString date = QStringLiteral("2026-12-16");
    const auto check = [&](const char* what) {
        ConfirmDialog* dialog = confirm();
        ASSERT_NE(dialog, nullptr) << what;
        const QString question =
            dialog->findChild<QLabel*>(QStringLiteral("confirmDialogText"))->text();
        // ShownLine lays the question out in display order. The date must read left to right, and
        // the question mark must start to its left.
        const testsupport::ShownLine line(question);
        EXPECT_TRUE(line.readsLeftToRight(date)) << what;
        EXPECT_LT(*line.startOf(QStringLiteral("؟")), *line.startOf(date)) << what;
        // Cancelling leaves both families unreceived, so the bulk question can still be asked
        // afterwards.
        testsupport::click(dialog->findChild<QPushButton*>(QStringLiteral("confirmDialogCancel")));
        AppHarness::settle();
    };
    testsupport::click(screen->findChild<QPushButton*>(QStringLiteral("aidReceiveButton")));
    check("one family");
    selectAll(screen);
    testsupport::clickNamed(screen, QStringLiteral("aidBulkReceive"));
    check("the selected families");
}

// Each refused input leaves its own message and stores no type. The refused inputs are a blank
// name, a blank fee, nan, inf, a negative value, a comma decimal, and Arabic-Indic digits with the
// Arabic decimal separator.
TEST_F(AidScreenTest, AddingTypesChecksTheInputsAfterTheDialog) {
    const QVector<qint64> families = seedFamilies(3);
    AidDistributionScreen* screen = open();
    const struct {
        const char* name;
        bool fee;
        const char* feeText;
        const char* message;
    } refused[] = {
        {"   ", false, "", "يرجى إدخال اسم المساعدة."},
        {"طرد", true, "  ", "يرجى إدخال قيمة الرسوم."},
        {"طرد", true, "nan", "قيمة الرسوم غير صالحة."},
        {"طرد", true, "inf", "قيمة الرسوم غير صالحة."},
        {"طرد", true, "-1", "قيمة الرسوم غير صالحة."},
        {"طرد", true, "10,5", "قيمة الرسوم غير صالحة."},
        {"طرد", true, "١٠٫٥", "قيمة الرسوم غير صالحة."},
    };
    for (const auto& c : refused) {
        addType(screen, QString::fromUtf8(c.name), c.fee, QString::fromUtf8(c.feeText));
        EXPECT_EQ(app_.messageText(), QString::fromUtf8(c.message)) << c.feeText;
    }
    // A stream that has not loaded yet counts as no types here.
    EXPECT_TRUE(app_.container().read(aidTypesStreamProvider).valueOrNull().value_or(
                                                                     QVector<AidType>())
                    .isEmpty());
    // The name is given with spaces around it and the fee in Arabic-Indic digits, "١٠". It is
    // accepted with a fee of 10.0, and the new type's scope covers all three families.
    addType(screen, QStringLiteral(" طرد "), true, QStringLiteral("١٠"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return app_.messageText() == QStringLiteral("تمت إضافة نوع المساعدة وضبط نطاقه.");
    }));
    const std::optional<qint64> first = app_.container().read(selectedAidTypeIdProvider);
    ASSERT_TRUE(first);
    EXPECT_EQ(app_.container().read(selectedAidDateProvider), QStringLiteral("2026-12-16"));
    EXPECT_EQ(scopeOf(*first), families);
    const auto fee = [&] {
        return testsupport::await(db().connection().select(
                                      QStringLiteral("SELECT fee_amount FROM aid_types WHERE id = ?"),
                                      {*first}))
            .first()
            .at(0)
            .toReal();
    };
    EXPECT_EQ(fee(), 10.0);
    // The same name on the same day: the same type with the new fee, its scope replaced.
    testsupport::await(db().connection().execute(QStringLiteral("DELETE FROM Family WHERE id = ?"),
                                                 {families[0]}));
    // The same name on the same day updates the first type rather than adding one: its fee becomes
    // 12.5 and its scope is rebuilt from the two families left. Nothing has been paid under it, so
    // the total reads 0.0.
    addType(screen, QStringLiteral("طرد"), true, QStringLiteral("12.5"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return fee() == 12.5; }));
    EXPECT_EQ(app_.container().read(selectedAidTypeIdProvider), first);
    ASSERT_TRUE(testsupport::waitUntil([&] { return scopeOf(*first).size() == 2; }));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return text(screen, "aidPaidFeesLine") == QStringLiteral("إجمالي الرسوم المدفوعة: 0.0 شيكل");
    }));
}

// A trigger aborts inserts into AidTarget, so the scope step fails while a hand-over is pending.
// Either failure wording is accepted, as long as it carries SQLite's text and the pending ids are
// kept unchanged.
TEST_F(AidScreenTest, AddingATypeKeepsTheHandOverWhenTheScopeFails) {
    const QVector<qint64> families = seedFamilies(2);
    AidDistributionScreen* screen = open();
    testsupport::await(db().connection().execute(QStringLiteral(
        "CREATE TRIGGER no_scope BEFORE INSERT ON AidTarget BEGIN SELECT RAISE(ABORT, 'no "
        "scope'); END")));
    app_.container().setState(pendingAidScopeFamilyIdsProvider,
                              std::optional<QVector<qint64>>(QVector<qint64>{families[1]}));
    QStringList messages;
    addType(screen, QStringLiteral("طرد"), false, QString());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return app_.messageText().startsWith(QStringLiteral("تعذّرت إضافة نوع المساعدة: ")) ||
               app_.messageText().startsWith(QStringLiteral("فشل استقبال نطاق"));
    }));
    EXPECT_TRUE(app_.messageText().contains(QStringLiteral("no scope")));
    EXPECT_EQ(app_.container().read(pendingAidScopeFamilyIdsProvider),
              std::optional<QVector<qint64>>(QVector<qint64>{families[1]}));
}

// Three families are seeded, two sharing one housing value and one with another. Each press reads
// the filter set just before it. The second press replaces the scope rather than adding to it,
// leaving only ids[2].
TEST_F(AidScreenTest, ScopeButtonUsesTheFilterOfEachPress) {
    auto repo = app_.container().read(familyRepositoryProvider);
    const QStringList housing = {QStringLiteral("خيمة"), QStringLiteral("خيمة"),
                                 QStringLiteral("شقة")};
    QVector<qint64> ids;
    for (int i = 0; i < housing.size(); ++i) {
        FamilyDraft draft;
        draft.headName = QStringLiteral("أسرة %1").arg(i);
        draft.headId = QStringLiteral("50000000%1").arg(i);
        draft.housingStatus = housing[i];
        ids.append(testsupport::await(repo->createFamilyOnly(draft)));
    }
    const qint64 type = seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.container().read(selectedAidTypeIdProvider) == type; }));
    const struct {
        const char* housing;
        int count;
    } presses[] = {{"خيمة", 2}, {"شقة", 1}};
    for (const auto& press : presses) {
        FilterStateModel model;
        model.housingStatus = QString::fromUtf8(press.housing);
        app_.container().notifier(filterStateProvider).setState(
            std::make_shared<const FilterStateModel>(model));
        testsupport::clickNamed(screen, QStringLiteral("aidApplyScopeButton"));
        const QString expected = QStringLiteral("تم تحديث نطاق الدفعة على %1 عائلة.").arg(press.count);
        ASSERT_TRUE(testsupport::waitUntil([&] { return app_.messageText() == expected; }))
            << app_.messageText().toStdString();
        EXPECT_EQ(scopeOf(type).size(), press.count);
    }
    EXPECT_EQ(scopeOf(type), QVector<qint64>{ids[2]});
}

// While the bulk confirmation is open, family 0 is received through the DAO. Confirming marks only
// the three not yet received, and the selection still holds all four.
TEST_F(AidScreenTest, BulkMarksTakeTheListAtConfirmation) {
    const QVector<qint64> families = seedFamilies(4);
    const qint64 type = seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pageHeader(screen).isEmpty(); }));
    selectAll(screen);
    EXPECT_EQ(screen->selectedIds().size(), 4);
    EXPECT_EQ(text(screen, "aidPageHeader"), QStringLiteral("عرض 1–4 من 4"));
    testsupport::clickNamed(screen, QStringLiteral("aidBulkReceive"));
    ConfirmDialog* dialog = confirm();
    ASSERT_NE(dialog, nullptr);
    // Received elsewhere while the question is open.
    AidDistributionScopeDao dao(db());
    testsupport::await(dao.markReceived(QStringLiteral("2026-12-16"), type, families[0], true));
    AppHarness::settle();
    testsupport::click(dialog->confirmButton());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText() == QStringLiteral("تم تسجيل الاستلام لـ 3 عائلة."); }));
    EXPECT_EQ(screen->selectedIds().size(), 4);
    // The second press reads the list the marks brought back, not the one before them.
    const auto allShownReceived = [&] {
        int shown = 0;
        for (QPushButton* button :
             screen->findChildren<QPushButton*>(QStringLiteral("aidReceiveButton"))) {
            if (!button->isVisibleTo(screen)) {
                continue;
            }
            ++shown;
            if (button->text() != QStringLiteral("تم الاستلام")) {
                return false;
            }
        }
        return shown == 4;
    };
    // Once every card shows received, the second press finds no one left to receive and says so
    // without asking again.
    ASSERT_TRUE(testsupport::waitUntil(allShownReceived));
    testsupport::clickNamed(screen, QStringLiteral("aidBulkReceive"));
    EXPECT_EQ(app_.messageText(), QStringLiteral("لا يوجد في المحدد من لم يستلم بعد."));
}

// A trigger aborts updates to aid_distribution for the second selected family. The bulk receipt
// stops there with SQLite's text in the message. Only the first family stays received, and the
// bulk button is enabled again.
TEST_F(AidScreenTest, BulkReceiptFailingAtAFamilyKeepsTheEarlierOnes) {
    const QVector<qint64> families = seedFamilies(3);
    const qint64 type = seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pageHeader(screen).isEmpty(); }));
    selectAll(screen);
    const QVector<qint64> order = screen->selectedIds();
    testsupport::await(db().connection().execute(
        QStringLiteral("CREATE TRIGGER stop_at BEFORE UPDATE ON aid_distribution WHEN "
                       "NEW.family_id = %1 BEGIN SELECT RAISE(ABORT, 'stopped'); END")
            .arg(order[1])));
    testsupport::clickNamed(screen, QStringLiteral("aidBulkReceive"));
    ConfirmDialog* dialog = confirm();
    ASSERT_NE(dialog, nullptr);
    testsupport::click(dialog->confirmButton());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return app_.messageText().startsWith(QStringLiteral("فشل الاستلام الجماعي: "));
    }));
    EXPECT_TRUE(app_.messageText().contains(QStringLiteral("stopped")));
    const auto received = testsupport::await(db().connection().select(
        QStringLiteral("SELECT family_id FROM aid_distribution WHERE aid_type_id = ? AND "
                       "received = 1"),
        {type}));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().at(0).toInt(), order[0]);
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("aidBulkReceive"))->isEnabled());
}

// After paying, the family is received through the DAO, and the message bar's undo is then
// pressed. Undo is refused, and paid_fee stays at 1.
TEST_F(AidScreenTest, PaymentUndoAfterReceiptChangesNothing) {
    const QVector<qint64> families = seedFamilies(1);
    const qint64 type = seedType(QStringLiteral("طرد"), true, 5);
    AidDistributionScreen* screen = open();
    auto pay = [&] { return screen->findChild<QPushButton*>(QStringLiteral("aidPayButton")); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return pay() && pay()->isVisibleTo(screen); }));
    testsupport::click(pay());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText() == QStringLiteral("تم تسجيل الدفع"); }));
    MessageBar* bar = MessageBar::current(app_.root());
    AidDistributionScopeDao dao(db());
    testsupport::await(dao.markReceived(QStringLiteral("2026-12-16"), type, families[0], true));
    auto* undo = bar->findChild<QPushButton*>();
    ASSERT_NE(undo, nullptr);
    testsupport::click(undo);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return app_.messageText() == QStringLiteral("لا يمكن إلغاء الدفع بعد تأكيد الاستلام.");
    }));
    const auto paid = testsupport::await(db().connection().select(
        QStringLiteral("SELECT paid_fee FROM aid_distribution WHERE family_id = ?"),
        {families[0]}));
    EXPECT_EQ(paid.first().at(0).toInt(), 1);
}

// With 25 a page, five pages hold the 120 families. Paging to the last one must not leave more
// live queries than the first page had, so queries for cards no longer shown are dropped.
TEST_F(AidScreenTest, MemberCountsFollowOnlyTheCardsShown) {
    seedFamilies(120);
    seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pageHeader(screen).isEmpty(); }));
    testsupport::chooseNamed(screen, QStringLiteral("aidPageSizeField"),
                             QStringLiteral("25 / صفحة"));
    AppHarness::settle();
    const int atStart = db().connection().liveQueryCount();
    for (int i = 0; i < 4; ++i) {
        testsupport::clickNamed(screen, QStringLiteral("aidNextPage"));
        AppHarness::settle();
    }
    EXPECT_EQ(pageHeader(screen), QStringLiteral("عرض 101–120 من 120 · صفحة 5/5"));
    EXPECT_LE(db().connection().liveQueryCount(), atStart);
}

// The export is run three times. With no column ticked, it is refused inside the dialog, which
// stays open, and no save is asked for. When the save is cancelled, the cancel message is shown.
// With two columns ticked, the saved sheet has exactly those headers and four rows for two
// families. exporting() is false after each pass.
TEST_F(AidScreenTest, ExportThroughTheColumnsAndSaveDialogs) {
    seedFamilies(2);
    seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pageHeader(screen).isEmpty(); }));
    auto dialogs = std::make_shared<testsupport::ScriptedFileDialogs>();
    auto names = std::make_shared<ScriptedFileNamePrompt>();
    app_.container().setState(fileDialogsProvider, std::shared_ptr<vfiles::FileDialogs>(dialogs));
    app_.container().setState(excelFileNamePromptProvider,
                              std::shared_ptr<ExcelFileNamePrompt>(names));
    const auto columns = [&] {
        testsupport::clickNamed(screen, QStringLiteral("aidExportButton"));
        QDialog* dialog = nullptr;
        testsupport::waitUntil([&] {
            for (QDialog* d :
                 screen->findChildren<QDialog*>(QStringLiteral("aidExportColumnsDialog"))) {
                dialog = d->isVisible() ? d : dialog;
            }
            return dialog != nullptr;
        });
        return dialog;
    };
    // Every box cleared: refused, the dialog stays.
    QDialog* dialog = columns();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
    testsupport::clickNamed(dialog, QStringLiteral("aidExportColumnsNone"));
    testsupport::clickNamed(dialog, QStringLiteral("aidExportColumnsExport"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(MessageBar::current(dialog)->text(), QStringLiteral("اختر عمودًا واحدًا على الأقل."));
    testsupport::clickNamed(dialog, QStringLiteral("aidExportColumnsCancel"));
    AppHarness::settle();
    EXPECT_FALSE(screen->exporting());
    EXPECT_TRUE(dialogs->requests().isEmpty());
    // The save dialog cancelled.
    dialog = columns();
    names->answer(QStringLiteral("تصدير"));
    dialogs->cancel();
    testsupport::clickNamed(dialog, QStringLiteral("aidExportColumnsExport"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText() == QStringLiteral("تم إلغاء التصدير."); }));
    EXPECT_FALSE(screen->exporting());
    // Saved with two columns.
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("aid.xlsx"));
    dialog = columns();
    testsupport::clickNamed(dialog, QStringLiteral("aidExportColumnsNone"));
    // The box itself, not the middle of its row, which is blank space right to left.
    testsupport::findNamed<QCheckBox>(dialog, QStringLiteral("aidExportColumn2"))->click();
    testsupport::findNamed<QCheckBox>(dialog, QStringLiteral("aidExportColumn12"))->click();
    names->answer(QStringLiteral("تصدير"));
    dialogs->answer(path);
    testsupport::clickNamed(dialog, QStringLiteral("aidExportColumnsExport"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText() == QStringLiteral("تم حفظ ملف التصدير."); }))
        << app_.messageText().toStdString();
    EXPECT_FALSE(screen->exporting());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const vxlsx::XlsxWorkbook book = vxlsx::readXlsxWorkbook(file.readAll());
    ASSERT_EQ(book.sheets.size(), 1);
    const auto headers = book.sheets[0].row(1);
    ASSERT_EQ(headers.size(), 2);
    EXPECT_EQ(headers[0]->text, QStringLiteral("اسم رب الأسرة"));
    EXPECT_EQ(headers[1]->text, QStringLiteral("استلام المساعدة"));
    EXPECT_EQ(book.sheets[0].rowCount(), 4);
}

// A search matching nothing stops the export before the columns dialog, with a nothing-to-export
// message.
TEST_F(AidScreenTest, ExportWithASearchMatchingNothing) {
    seedFamilies(2);
    seedType(QStringLiteral("طرد"));
    AidDistributionScreen* screen = open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !pageHeader(screen).isEmpty(); }));
    testsupport::typeInto(screen, QStringLiteral("aidSearchField"), QStringLiteral("zzz"));
    EXPECT_EQ(text(screen, "aidListMessage"), QStringLiteral("لا توجد بيانات مطابقة."));
    testsupport::clickNamed(screen, QStringLiteral("aidExportButton"));
    EXPECT_EQ(app_.messageText(), QStringLiteral("لا توجد بيانات لتصديرها."));
    EXPECT_EQ(screen->findChild<QDialog*>(QStringLiteral("aidExportColumnsDialog")), nullptr);
}

}  // namespace
