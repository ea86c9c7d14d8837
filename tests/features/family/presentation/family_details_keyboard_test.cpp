// The question before a family is deleted: Enter and Escape both keep the family; only its
// action button deletes.
#include <gmock/gmock.h>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "src/core/widgets/confirm_dialog.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/family/presentation/family_details_screen.h"
#include "tests/app/app_harness.h"
#include "tests/features/family/presentation/details_person_test_helpers.h"
#include "tests/support/register_seeding.h"
#include "tests/support/widget_driver.h"

namespace {

using detailstest::shownDialog;
using testsupport::AppHarness;
using testsupport::await;
using testsupport::click;
using testsupport::waitUntil;

const QString kListLocation = QStringLiteral("/main/home");

// Fixture for the delete question. The keys later in the test reach a window only if it is active,
// so `SetUp` waits for the root window to be active before any test runs.
class FamilyDeleteQuestionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app_.start();
        app_.root()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app_.root()));
    }

    FamilyRepository& repo() { return *app_.container().read(familyRepositoryProvider); }
    // Counts `Family` rows straight from the database rather than through the repository, so a
    // deletion is seen exactly as it was stored.
    qint64 families() {
        return testsupport::rowCount(*app_.container().read(appDatabaseProvider),
                                     QStringLiteral("Family"));
    }
    // Pushes the details page over the list, so that a confirmed deletion has a list to return to.
    // It then waits until the screen has left the loading view, and settles so the delete button
    // exists and is visible.
    void openDetails(qint64 familyId) {
        app_.go(kListLocation);
        (void)app_.router()->push(QStringLiteral("/family/%1").arg(familyId));
        ASSERT_TRUE(waitUntil(
            [&] { return screen() && screen()->view() != FamilyDetailsScreen::View::loading; }));
        AppHarness::settle();
    }
    FamilyDetailsScreen* screen() { return qobject_cast<FamilyDetailsScreen*>(app_.page()); }
    // Each call clicks the delete button again and returns a visible `ConfirmDialog`.
    // `shownDialog` skips closed questions that linger until their deferred deletion, so the new
    // question is found rather than the old one.
    ConfirmDialog* ask() {
        click(screen()->findChild<QPushButton*>(QStringLiteral("familyDetailsDeleteButton")));
        return shownDialog<ConfirmDialog>(screen());
    }
    // Returns true once no `ConfirmDialog` under the screen is visible. Closed ones may still be
    // children, so being absent cannot be the test.
    bool waitForQuestionGone() {
        return waitUntil([&] {
            for (ConfirmDialog* d : screen()->findChildren<ConfirmDialog*>()) {
                if (d->isVisible()) {
                    return false;
                }
            }
            return true;
        });
    }

    AppHarness app_;
};

TEST_F(FamilyDeleteQuestionTest, EnterAndEscapeKeepTheFamilyAndTheActionButtonDeletesIt) {
    FamilyDraft draft;
    draft.headName = QStringLiteral("سامي عمر");
    draft.headId = QStringLiteral("123456789");
    const qint64 id = await(repo().createFamilyOnly(draft));
    openDetails(id);

    ConfirmDialog* question = ask();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->cancelButton()->isDefault()) << "the safe answer is the default";
    EXPECT_FALSE(question->confirmButton()->isDefault());
    EXPECT_EQ(question->cancelButton()->text(), QStringLiteral("لا"));
    EXPECT_EQ(question->confirmButton()->text(), QStringLiteral("نعم"));
    // Return and Enter are tried in turn. Each closes the question with the family kept, and a
    // fresh question is then asked for the next key, and finally for Escape.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        question->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(question));
        // Sends the key to the focused widget if it lies inside the question, otherwise to the
        // dialog itself. Either way the default button, here the cancel button, answers it.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == question ? focus : question, key);
        ASSERT_TRUE(waitForQuestionGone());
        AppHarness::settle();
        ASSERT_NE(screen(), nullptr) << "the details stay";
        EXPECT_EQ(families(), 1) << "Enter never deletes";
        question = ask();
        ASSERT_NE(question, nullptr);
    }

    question->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(question));
    QTest::keyClick(question, Qt::Key_Escape);
    ASSERT_TRUE(waitForQuestionGone());
    AppHarness::settle();
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(families(), 1);

    question = ask();
    ASSERT_NE(question, nullptr);
    click(question->confirmButton());
    // Confirming navigates back to the list, so the test waits for that location before counting
    // the rows, which then number 0.
    ASSERT_TRUE(waitUntil([&] { return app_.location() == kListLocation; }));
    EXPECT_EQ(families(), 0);
}

}  // namespace
