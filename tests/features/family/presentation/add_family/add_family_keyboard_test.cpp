// Escape and Enter on the add/edit family form, from every place the keyboard can be.
#include <gmock/gmock.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "src/core/register/option_lists.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/family/presentation/add_family_person_dialog.h"
#include "src/features/family/presentation/add_family_screen.h"
#include "tests/app/app_harness.h"
#include "tests/features/family/presentation/add_family/add_family_fixture.h"
#include "tests/support/register_seeding.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::await;
using testsupport::click;
using testsupport::type;
using testsupport::waitUntil;

const QString kNew = QStringLiteral("/family/new");
const QString kList = QStringLiteral("/home");
// The exact text of the question that the back path asks; the label's text is compared to it.
const QString kBackQuestion =
    QStringLiteral("لم يتم حفظ ربّ الأسرة. هل تريد الإلغاء والتراجع عن إنشاء العائلة؟");

// Every field of the form, in its order, then its buttons and the page itself.
const char* const kFormPlaces[] = {
    "addFamilyHeadName",   "addFamilyHeadId",      "addFamilyPhone",    "addFamilyAltPhone",
    "addFamilyHousing",    "addFamilyWork",        "addFamilyTypeWork", "addFamilyDisplacement",
    "addFamilyPreAddress", "addFamilyPostAddress", "addFamilyNotes",    "addFamilySave",
    "appBarBack",          "addFamilyScroll",
};

class AddFamilyKeyboardTest : public testsupport::AddFamilyFixture {
  protected:
    // Key clicks go to the focus widget, which needs the window to be active.
    void SetUp() override { startOnList(/*active=*/true); }

    void open(const QString& location = kNew) { pushForm(location); }

    // Only a visible dialog counts, so once the question closes this returns null, and waiting for
    // null works.
    ConfirmDialog* question() {
        if (!screen()) {
            return nullptr;
        }
        for (ConfirmDialog* d : screen()->findChildren<ConfirmDialog*>()) {
            if (d->isVisible()) {
                return d;
            }
        }
        return nullptr;
    }
    // Counts Family rows directly in the app's database, independent of what the screen shows.
    qint64 families() {
        return testsupport::rowCount(*app_.container().read(appDatabaseProvider),
                                     QStringLiteral("Family"));
    }

    void addHead(const QString& name, const QString& id) {
        field("addFamilyHeadName")->setText(name);
        field("addFamilyHeadId")->setText(id);
        // The person editor is saved as it opens; the head-added state is reached only after the
        // screen is idle and its members hold the head.
        click(find<QPushButton>("addFamilyAddPerson"));
        ASSERT_TRUE(waitUntil([&] { return dialog() && dialog()->isVisible(); }));
        click(dialog()->findChild<QPushButton*>(QStringLiteral("addPersonSave")));
        ASSERT_TRUE(waitUntilScreenIdle());
        ASSERT_TRUE(waitUntil([&] { return screen()->membersHoldHead(); }));
    }
    // New-family mode over a created family whose head was added, then deleted.
    void familyWithoutHead() {
        // The family row stays after its head is deleted, which is what families() == 1 confirms
        // below.
        addHead(QStringLiteral("سالم"), QStringLiteral("123456789"));
        click(find<QToolButton>("memberDelete"));
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        click(question()->confirmButton());
        ASSERT_TRUE(waitUntilScreenIdle());
        ASSERT_TRUE(waitUntil([&] { return screen()->members().isEmpty(); }));
        // Waiting for the delete confirmation to go keeps later question() calls from finding it
        // instead of the back question.
        ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
        ASSERT_EQ(families(), 1);
    }

    // Escape as the keyboard gives it: to the focus widget, shortcuts first.
    static void pressIn(QWidget* place, Qt::Key key) {
        ASSERT_NE(place, nullptr);
        // A closed dialog leaves the window to be activated again, as the user's click does.
        place->window()->activateWindow();
        // Focusing without an active window would leave the key without a target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(place->window()));
        place->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(place->hasFocus()) << place->objectName().toStdString();
        // The key goes to focusWidget(), which is place's focus proxy when it has one, as a real
        // key press would.
        QTest::keyClick(QApplication::focusWidget(), key);
    }
};

TEST_F(AddFamilyKeyboardTest, EscapeFromEveryPlaceOverAFamilyWithoutHeadAsksTheBackQuestion) {
    open();
    familyWithoutHead();
    type(field("addFamilyPhone"), QStringLiteral("0599"));
    // A typed phone and a chosen work value give the form unsaved edits that must survive the
    // cancelled question.
    testsupport::choose(find<KeepValueComboBox>("addFamilyWork"), kWorkingStatus);
    for (const char* place : kFormPlaces) {
        SCOPED_TRACE(place);
        pressIn(find(place), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
        EXPECT_EQ(question()->findChild<QLabel*>(QStringLiteral("confirmDialogText"))->text(),
                  kBackQuestion);
        // Cancel must keep the page, the family row and the typed phone, for each place in turn.
        click(question()->cancelButton());
        ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
        AppHarness::settle();
        EXPECT_EQ(app_.location(), kNew) << "never left unasked";
        EXPECT_EQ(families(), 1);
        EXPECT_EQ(field("addFamilyPhone")->text(), QStringLiteral("0599"));
    }

    pressIn(field("addFamilyHeadName"), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return question() != nullptr; }));
    // Escape on the question itself acts as cancel: the form stays and nothing is deleted.
    QTest::keyClick(question(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return question() == nullptr; }));
    AppHarness::settle();
    EXPECT_EQ(app_.location(), kNew) << "Escape on the question keeps the form";
    EXPECT_EQ(families(), 1);
}

TEST_F(AddFamilyKeyboardTest, EscapeFromAMembersButtonsTakesTheBackPath) {
    // Each round opens a fresh form and ends by deleting the family. The next round therefore
    // starts with no families and the same head id free again.
    for (const char* place : {"memberEdit", "memberDelete", "addFamilyAddPerson"}) {
        SCOPED_TRACE(place);
        open();
        addHead(QStringLiteral("سالم"), QStringLiteral("123456789"));
        pressIn(find(place), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return app_.location() == kList; }))
            << "a family with its head closes at once, as the arrow does";
        EXPECT_EQ(question(), nullptr);
        EXPECT_EQ(families(), 1);
        // The family is found through its head id, then deleted.
        await(
            app_.container()
                .read(familyRepositoryProvider)
                ->deleteFamily(
                    await(
                        app_.container().read(familyRepositoryProvider)->fetchHeadIdToFamilyIdMap())
                        .value(QStringLiteral("123456789"))));
        ASSERT_EQ(families(), 0);
    }
}

TEST_F(AddFamilyKeyboardTest, EscapeInEditModeLeavesByTheBackPathWithoutSaving) {
    FamilyDraft draft;
    draft.headName = QStringLiteral("سالم");
    draft.headId = QStringLiteral("123456789");
    const auto repository = app_.container().read(familyRepositoryProvider);
    // The family is created through the repository before the form opens, so the form opens in
    // edit mode over a stored row.
    const qint64 id = await(repository->createFamilyOnly(draft));
    const QString location = QStringLiteral("/family/%1/edit").arg(id);
    for (const char* place : kFormPlaces) {
        SCOPED_TRACE(place);
        open(location);
        // Edits are made only after the stored head name has loaded, so the load cannot overwrite
        // them.
        ASSERT_TRUE(waitUntil(
            [&] { return field("addFamilyHeadName")->text() == QStringLiteral("سالم"); }));
        field("addFamilyHeadName")->setText(QStringLiteral("سالم علي"));
        testsupport::choose(find<KeepValueComboBox>("addFamilyWork"), kWorkingStatus);
        pressIn(find(place), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return app_.location() == kList; }));
        EXPECT_EQ(question(), nullptr);
        // The stored head name still reads as before the edit, so leaving by Escape saved nothing.
        EXPECT_EQ(await(repository->getFamily(id))->headName, QStringLiteral("سالم"))
            << "the edit is not saved";
    }
}

TEST_F(AddFamilyKeyboardTest, EnterInAFieldNeitherSavesNorLeaves) {
    open();
    field("addFamilyHeadName")->setText(QStringLiteral("سالم"));
    field("addFamilyHeadId")->setText(QStringLiteral("123456789"));
    // Both Return and Enter are pressed in each field. With head name and id filled in, neither
    // key may save, leave or ask the question.
    for (const char* place : {"addFamilyHeadName", "addFamilyHeadId", "addFamilyPhone",
                              "addFamilyHousing", "addFamilyPreAddress", "addFamilyNotes"}) {
        SCOPED_TRACE(place);
        pressIn(find(place), Qt::Key_Return);
        pressIn(find(place), Qt::Key_Enter);
        AppHarness::settle();
        EXPECT_EQ(app_.location(), kNew);
        EXPECT_EQ(question(), nullptr);
        EXPECT_FALSE(screen()->isSaving());
        EXPECT_EQ(families(), 0);
    }
}

}  // namespace
