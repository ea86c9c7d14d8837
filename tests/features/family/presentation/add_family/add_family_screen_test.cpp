/*
 * Drives the add and edit family screen end to end through the app harness, clicking and typing
 * with QTest and the widget-driver helpers, then checking the message bar, the route, the member
 * cards and the Family and Person rows read straight from the database. The fixture helpers build
 * on each other: headStepToEditor runs the head step that creates the family row and opens the
 * person editor, addHead saves that editor as the head, and addMember follows addHead in every
 * test here. Asynchronous work is awaited by polling with waitUntil or waitUntilScreenIdle, not by
 * fixed sleeps. EditFamilyTest reuses the same helpers over a family seeded through the repository
 * and patched with SQL.
 */
#include "src/features/family/presentation/add_family_screen.h"

#include <gmock/gmock.h>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "src/core/register/option_lists.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/message_bar.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/family/presentation/add_family_person_dialog.h"
#include "tests/app/app_harness.h"
#include "tests/features/family/presentation/add_family/add_family_fixture.h"
#include "tests/support/register_seeding.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::choose;
using testsupport::retype;
using testsupport::type;
using testsupport::waitUntil;

// A member card's line as shown: the id inside a left-to-right isolate.
QString memberLine(const QString& id, const QString& rest) {
    // Comparisons against this are exact, so the isolate marks must be present:
    // memberLine("123456789", " • x") yields the isolate start, the nine digits, the isolate end,
    // then " • x".
    return QChar(0x2066) + id + QChar(0x2069) + rest;
}

// Wraps the fixture's lookups in names for this screen's widgets; each helper looks its widgets up
// again at every call, so none holds a pointer across a navigation.
class AddFamilyTest : public testsupport::AddFamilyFixture {
  protected:
    void open(const QString& location = QStringLiteral("/family/new")) {
        // Starts on the list before pushing the form, so closing the form lands on "/home", which
        // several tests wait for.
        startOnList(/*active=*/false);
        pushForm(location);
    }

    KeepValueComboBox* box(const char* name) { return find<KeepValueComboBox>(name); }
    QPushButton* addPerson() { return find<QPushButton>("addFamilyAddPerson"); }
    QString message() { return app_.messageText(); }

    // dialog() can be null until the head step answers, so it is checked before isVisible.
    bool waitForDialog() {
        return waitUntil([&] { return dialog() && dialog()->isVisible(); });
    }
    QLineEdit* dialogField(const char* name) {
        return dialog()->findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // Saves the open person editor, then waits for the screen to be done with its draft.
    bool saveDialogAndSettle() {
        // The save button is found by object name inside the editor; the helper's result is
        // waitUntilScreenIdle's, so callers ASSERT it before reading the message.
        QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("addPersonSave")),
                          Qt::LeftButton);
        return waitUntilScreenIdle();
    }
    void cancelDialog() {
        QTest::mouseClick(dialog()->findChild<QPushButton*>(QStringLiteral("addPersonCancel")),
                          Qt::LeftButton);
    }
    // Null-safe because screen() may be gone after a navigation; tests poll this until a
    // ConfirmDialog child appears.
    ConfirmDialog* confirm() { return screen() ? screen()->findChild<ConfirmDialog*>() : nullptr; }
    QStringList memberLines() {
        QStringList lines;
        for (QLabel* label : screen()->findChildren<QLabel*>(QStringLiteral("memberDetails"))) {
            // A label counts only when neither it nor its direct parent card is hidden, so cards
            // hidden on the screen drop out; order follows findChildren.
            if (!label->isHidden() && !label->parentWidget()->isHidden()) {
                lines << label->text();
            }
        }
        return lines;
    }
    QList<QWidget*> memberCards() {
        QList<QWidget*> cards;
        for (QWidget* card : screen()->findChildren<QWidget*>(QStringLiteral("memberCard"))) {
            if (!card->isHidden()) {
                cards << card;
            }
        }
        return cards;
    }
    // Returns the first visible card whose memberName label equals name exactly, or nullptr when
    // no card matches.
    QWidget* memberCard(const QString& name) {
        for (QWidget* card : memberCards()) {
            auto* label = card->findChild<QLabel*>(QStringLiteral("memberName"));
            if (label && label->text() == name) {
                return card;
            }
        }
        return nullptr;
    }

    // Fills the head fields and runs the head step up to the open editor.
    void headStepToEditor(const QString& name, const QString& id) {
        // setText, unlike type, skips per-keystroke handling, so whatever folding the field does
        // as typed is not exercised here.
        field("addFamilyHeadName")->setText(name);
        field("addFamilyHeadId")->setText(id);
        QTest::mouseClick(addPerson(), Qt::LeftButton);
        ASSERT_TRUE(waitForDialog());
    }
    void addHead(const QString& name, const QString& id) {
        // The editor is saved without changes, so the head's name and id are the ones placed in
        // the head fields.
        headStepToEditor(name, id);
        ASSERT_TRUE(saveDialogAndSettle());
        ASSERT_EQ(message(), QStringLiteral("تم حفظ ربّ الأسرة"));
        // The message is asserted at once but the head is polled for, so the member list may lag
        // the message.
        ASSERT_TRUE(waitUntil([&] { return screen()->membersHoldHead(); }));
    }
    void addMember(const QString& name, const QString& id, const QString& relation) {
        QTest::mouseClick(addPerson(), Qt::LeftButton);
        ASSERT_TRUE(waitForDialog());
        dialogField("addPersonName")->setText(name);
        dialogField("addPersonNationalId")->setText(id);
        // The relation is picked by its shown text through the editor's KeepValueComboBox.
        choose(dialog()->findChild<KeepValueComboBox*>(QStringLiteral("addPersonRelation")),
               relation);
        // The size is taken before saving, so the wait below passes only when exactly one member
        // has been added.
        const auto before = screen()->members().size();
        ASSERT_TRUE(saveDialogAndSettle());
        ASSERT_EQ(message(), QStringLiteral("تم حفظ بيانات الفرد"));
        ASSERT_TRUE(waitUntil([&] { return screen()->members().size() == before + 1; }));
    }

    std::shared_ptr<FamilyRepository> repo() {
        // Reads from the app's own container, so seeding and assertions go through the repository
        // the screen is given.
        return app_.container().read(familyRepositoryProvider);
    }
    vsql::ResultSet select(const QString& sql, const QVector<vsql::SqlValue>& args = {}) {
        // testsupport::await blocks on the asynchronous select so tests can read rows in line.
        return testsupport::await(
            app_.container().read(appDatabaseProvider)->connection().select(sql, args));
    }
    qint64 count(const QString& table) {
        return testsupport::rowCount(*app_.container().read(appDatabaseProvider), table);
    }
    vsql::ResultRow familyRow() {
        const auto rows = select(QStringLiteral("SELECT * FROM Family"));
        // Expects exactly one Family row and returns the first; tests that seed other families
        // count rows instead.
        EXPECT_EQ(rows.size(), 1);
        return rows.value(0);
    }
    qint64 familyWithHead(const QString& name, const QString& id) {
        // Returns the new family's id, which storedFamily and the triggers test use.
        return testsupport::familyWithHead(*repo(), name, id);
    }
};

TEST_F(AddFamilyTest, AddsAFamilyWithItsHeadAndAMemberAndSavesIt) {
    open();
    EXPECT_EQ(find<QLabel>("appBarTitle")->text(), QStringLiteral("إضافة عائلة جديدة"));
    EXPECT_FALSE(screen()->isEditMode());
    EXPECT_TRUE(find<QWidget>("addFamilyMembersSection")->isVisible());
    EXPECT_TRUE(find<QWidget>("addFamilyNoMembers")->isVisible());
    EXPECT_TRUE(find<Chip>("addFamilyHeadHint")->isVisible());
    EXPECT_EQ(find<Chip>("addFamilyHeadHint")->text(),
              QStringLiteral("أول إضافة يجب أن تكون رب الأسرة"));
    EXPECT_EQ(addPerson()->text(), QStringLiteral("+ إضافة فرد"));

    // The surrounding spaces are typed on purpose: the head editor later shows the name trimmed.
    type(field("addFamilyHeadName"), QStringLiteral("  سالم محمود "));
    field("addFamilyHeadId")->setFocus();
    // The id is typed in Arabic-Indic and Extended Arabic-Indic digits; the next check shows the
    // field folds them to ASCII digits as they are typed.
    type(field("addFamilyHeadId"), QStringLiteral("١٢٣٤٥۶۷۸۹"));
    EXPECT_EQ(field("addFamilyHeadId")->text(), QStringLiteral("123456789")) << "folded as typed";
    // Both boxes get their "unspecified" option; the displacement value is later stored as text at
    // the head step but as NULL at the final save.
    choose(box("addFamilyDisplacement"), QStringLiteral("غير محدد"));
    choose(box("addFamilyHousing"), QStringLiteral("غير محدد"));

    // With no family yet, the add-person button runs the head step: it creates the Family row
    // before the editor opens.
    QTest::mouseClick(addPerson(), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(message(), QStringLiteral("تم إنشاء العائلة"));
    ASSERT_TRUE(screen()->currentFamilyId().has_value());
    EXPECT_EQ(count(QStringLiteral("Family")), 1);
    EXPECT_EQ(familyRow().value(QStringLiteral("AccommodationStatus")).toText(),
              QStringLiteral("غير محدد"))
        << "the head step passes the displacement status as text";
    // The editor opens titled for the head and prefilled from the head fields, with the name
    // already trimmed.
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("إضافة ربّ الأسرة"));
    EXPECT_EQ(dialogField("addPersonName")->text(), QStringLiteral("سالم محمود"));
    EXPECT_EQ(dialogField("addPersonNationalId")->text(), QStringLiteral("123456789"));
    // Renaming in the editor is what the head fields must follow once the head is saved.
    dialogField("addPersonName")->setText(QStringLiteral("سالم محمود علي"));
    ASSERT_TRUE(saveDialogAndSettle());
    ASSERT_EQ(message(), QStringLiteral("تم حفظ ربّ الأسرة"));
    ASSERT_TRUE(waitUntil([&] { return screen()->membersHoldHead(); }));
    EXPECT_TRUE(waitUntil([&] {
        return field("addFamilyHeadName")->text() == QStringLiteral("سالم محمود علي");
    })) << "the head fields follow the saved head";
    // Once a head is saved the head id field is locked and the first-add hint is hidden.
    EXPECT_FALSE(field("addFamilyHeadId")->isEnabled());
    EXPECT_FALSE(find<Chip>("addFamilyHeadHint")->isVisible());
    EXPECT_EQ(memberLines(), QStringList{memberLine(QStringLiteral("123456789"),
                                                    QStringLiteral(" • رب الأسرة • رب الأسرة"))});

    addMember(QStringLiteral("هند سالم"), QStringLiteral("223456789"), QStringLiteral("ابنة"));
    const QStringList bothMembers{
        memberLine(QStringLiteral("123456789"), QStringLiteral(" • رب الأسرة • رب الأسرة")),
        memberLine(QStringLiteral("223456789"), QStringLiteral(" • ابنة"))};
    // The failure text joins the shown lines with '|' so a mismatch prints what the cards held.
    EXPECT_TRUE(waitUntil([&] { return memberLines() == bothMembers; }))
        << memberLines().join(QLatin1Char('|')).toStdString();

    // Typed with Arabic-Indic digits and stored below as "0599123456"; the notes' surrounding
    // spaces are stored trimmed as well.
    field("addFamilyPhone")->setText(QStringLiteral("٠٥٩٩١٢٣٤٥٦"));
    find<GrowingTextEdit>("addFamilyNotes")->setText(QStringLiteral(" ملاحظة "));
    QTest::mouseClick(find<QPushButton>("addFamilySave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app_.location() == QStringLiteral("/home"); }));
    // The message is the update one because the family row already existed from the head step.
    EXPECT_EQ(message(), QStringLiteral("تم تحديث العائلة"))
        << "the head step made the family; shown on the list it returns to";

    const vsql::ResultRow family = familyRow();
    EXPECT_EQ(family.value(QStringLiteral("head_name")).toText(), QStringLiteral("سالم محمود علي"));
    EXPECT_EQ(family.value(QStringLiteral("head_id")).toText(), QStringLiteral("123456789"));
    EXPECT_EQ(family.value(QStringLiteral("phone")).toText(), QStringLiteral("0599123456"));
    // The empty alternate phone is stored as NULL rather than an empty string.
    EXPECT_TRUE(family.value(QStringLiteral("alt_phone")).isNull());
    // Two persons: the head and the one member.
    EXPECT_EQ(family.value(QStringLiteral("members_count")).toInt(), 2);
    EXPECT_EQ(family.value(QStringLiteral("housing_status")).toText(), QStringLiteral("غير محدد"));
    EXPECT_TRUE(family.value(QStringLiteral("AccommodationStatus")).isNull())
        << "the save passes \"غير محدد\" displacement as none";
    EXPECT_EQ(family.value(QStringLiteral("notes")).toText(), QStringLiteral("ملاحظة"));
    const auto persons =
        select(QStringLiteral("SELECT name, relation_to_head, is_head FROM Person ORDER BY id"));
    ASSERT_EQ(persons.size(), 2);
    EXPECT_EQ(persons[0].at(0).toText(), QStringLiteral("سالم محمود علي"));
    EXPECT_TRUE(persons[0].at(2).toBool());
    EXPECT_EQ(persons[1].at(1).toText(), QStringLiteral("ابنة"));
}

TEST_F(AddFamilyTest, SaveRefusesInOrderAndCreatesNothing) {
    open();
    // Returns the message right after the click, so each refusal is read without waiting.
    const auto save = [&] {
        QTest::mouseClick(find<QPushButton>("addFamilySave"), Qt::LeftButton);
        return message();
    };
    EXPECT_EQ(save(), QStringLiteral("يرجى إدخال اسم رب الأسرة"));
    // A name of spaces only is refused like an empty one, even though the id is also wrong: the
    // name is checked first.
    field("addFamilyHeadName")->setText(QStringLiteral("   "));
    field("addFamilyHeadId")->setText(QStringLiteral("12"));
    EXPECT_EQ(save(), QStringLiteral("يرجى إدخال اسم رب الأسرة"));
    field("addFamilyHeadName")->setText(QStringLiteral("سالم"));
    // "12" fails the nine-digit rule once a name is present.
    EXPECT_EQ(save(), QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام"));
    field("addFamilyHeadId")->setText(QStringLiteral("123456789"));
    // The phone is checked before the alternate phone, so the bad "1" alternate is not reported
    // yet.
    field("addFamilyPhone")->setText(QStringLiteral("12345678"));
    field("addFamilyAltPhone")->setText(QStringLiteral("1"));
    EXPECT_EQ(save(), QStringLiteral("رقم جوال غير صحيح"));
    field("addFamilyPhone")->setText(QStringLiteral("059912345678"));
    EXPECT_EQ(save(), QStringLiteral("رقم جوال غير صحيح")) << "twelve digits";
    // Nine digits pass the phone check (eight and twelve did not), so the alternate "1" is now the
    // reported fault.
    field("addFamilyPhone")->setText(QStringLiteral("059912345"));
    EXPECT_EQ(save(), QStringLiteral("رقم جوال بديل غير صحيح"));
    // An eleven-digit alternate passes, as the successful save below shows.
    field("addFamilyAltPhone")->setText(QStringLiteral("05991234567"));
    // Lets queued work run before confirming that no refused click wrote a row.
    testsupport::drainEvents(50);
    EXPECT_EQ(count(QStringLiteral("Family")), 0) << "nothing saved while refused";

    QTest::mouseClick(find<QPushButton>("addFamilySave"), Qt::LeftButton);
    // The saving state is set synchronously by the click: the flag, the disabled button and the
    // visible spinner are all checked before any wait.
    EXPECT_TRUE(screen()->isSaving());
    EXPECT_FALSE(find<QPushButton>("addFamilySave")->isEnabled());
    EXPECT_TRUE(find<QWidget>("addFamilySaveSpinner")->isVisible());
    // This click lands on a disabled button, so it emits nothing; the single Family row below
    // shows only one save ran.
    QTest::mouseClick(find<QPushButton>("addFamilySave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app_.location() == QStringLiteral("/home"); }));
    // The plain save message, as opposed to the update one, because no head step made the family
    // first.
    EXPECT_EQ(message(), QStringLiteral("تم حفظ العائلة"));
    EXPECT_EQ(count(QStringLiteral("Family")), 1) << "saving before any member: no members";
    EXPECT_EQ(count(QStringLiteral("Person")), 0);
}

TEST_F(AddFamilyTest, ARepositoryRefusalOnSaveIsShownWithoutItsPrefixAndTheScreenStays) {
    open();
    // Another family already holds this head id, so the screen's own checks pass and the
    // repository refuses the save.
    familyWithHead(QStringLiteral("آخر"), QStringLiteral("123456789"));
    field("addFamilyHeadName")->setText(QStringLiteral("سالم"));
    field("addFamilyHeadId")->setText(QStringLiteral("123456789"));
    QTest::mouseClick(find<QPushButton>("addFamilySave"), Qt::LeftButton);
    // The wait also ends if the screen closes, so a wrongful close fails the next assert instead
    // of timing out.
    ASSERT_TRUE(waitUntil([&] { return !screen() || !screen()->isSaving(); }));
    ASSERT_NE(screen(), nullptr);
    EXPECT_EQ(message(), QStringLiteral("رقم هوية رب الأسرة مستخدم مسبقًا."));
    // After the refusal the save button is usable again and shows its normal label rather than a
    // busy one.
    EXPECT_TRUE(find<QPushButton>("addFamilySave")->isEnabled());
    EXPECT_EQ(find<QPushButton>("addFamilySave")->text(), QStringLiteral("حفظ العائلة"));
}

TEST_F(AddFamilyTest, TheHeadStepRefusesInOrderAndCreatesNothing) {
    open();
    // Seeds another family's head and a member of it, to show the head step checks the id against
    // both heads and persons.
    const qint64 other = familyWithHead(QStringLiteral("آخر"), QStringLiteral("111111111"));
    PersonDraft member;
    member.name = QStringLiteral("فرد آخر");
    member.nationalId = QStringLiteral("222222222");
    member.relationToHead = QStringLiteral("ابن");
    testsupport::await(repo()->savePerson(member, other));

    const auto step = [&](const QString& name, const QString& id) {
        field("addFamilyHeadName")->setText(name);
        field("addFamilyHeadId")->setText(id);
        const QString before = message();
        QTest::mouseClick(addPerson(), Qt::LeftButton);
        // Waits for the step to finish, whether it refused or went on to the editor.
        waitUntil([&] { return !screen()->isAddingPerson(); });
        return message();
    };
    // Name is checked before the id length, so " " with "1" reports the name.
    EXPECT_EQ(step(QStringLiteral(" "), QStringLiteral("1")),
              QStringLiteral("يرجى إدخال اسم رب الأسرة"));
    EXPECT_EQ(step(QStringLiteral("سالم"), QStringLiteral("12345678")),
              QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام"));
    EXPECT_EQ(step(QStringLiteral("سالم"), QStringLiteral("111111111")),
              QStringLiteral("رقم الهوية موجود مسبقًا"))
        << "another family's head";
    EXPECT_EQ(step(QStringLiteral("سالم"), QStringLiteral("222222222")),
              QStringLiteral("رقم الهوية موجود مسبقًا"))
        << "a person of another family";
    // No refusal opened the editor, created a family or left the step marked busy.
    EXPECT_EQ(dialog(), nullptr);
    // The one Family row is the seeded one.
    EXPECT_EQ(count(QStringLiteral("Family")), 1);
    EXPECT_FALSE(screen()->currentFamilyId().has_value());
    EXPECT_TRUE(addPerson()->isEnabled()) << "the busy flag is cleared on every refusal";
}

TEST_F(AddFamilyTest, CancellingTheHeadEditorRollsTheNewFamilyBack) {
    open();
    headStepToEditor(QStringLiteral("سالم"), QStringLiteral("123456789"));
    // The phone is set after the head step, and the roll-back still clears it with the head
    // fields.
    field("addFamilyPhone")->setText(QStringLiteral("0599123456"));
    ASSERT_EQ(count(QStringLiteral("Family")), 1);
    // Cancelling the head editor of a family this step created deletes that family.
    cancelDialog();
    ASSERT_TRUE(waitUntilScreenIdle());
    ASSERT_EQ(message(), QStringLiteral("تم التراجع عن إنشاء العائلة"));
    EXPECT_EQ(count(QStringLiteral("Family")), 0);
    EXPECT_FALSE(screen()->currentFamilyId().has_value());
    for (const char* name : {"addFamilyHeadName", "addFamilyHeadId", "addFamilyPhone"}) {
        EXPECT_EQ(field(name)->text(), QString()) << name;
    }
    // Rolling back keeps the form open on the new-family route.
    EXPECT_EQ(app_.location(), QStringLiteral("/family/new")) << "the screen stays";
    EXPECT_FALSE(screen()->isAddingPerson());

    // A second head step over a family that already exists deletes nothing when cancelled.
    headStepToEditor(QStringLiteral("سالم"), QStringLiteral("123456789"));
    cancelDialog();
    // This first cancel is still over a family the step created, so it is rolled back like before.
    ASSERT_TRUE(waitUntil([&] { return count(QStringLiteral("Family")) == 0; }));
    headStepToEditor(QStringLiteral("سالم"), QStringLiteral("123456789"));
    // Kept to show that a later head step reuses this family instead of making another.
    const qint64 id = *screen()->currentFamilyId();
    ASSERT_TRUE(saveDialogAndSettle());
    ASSERT_EQ(message(), QStringLiteral("تم حفظ ربّ الأسرة"));
    ASSERT_TRUE(waitUntil([&] { return screen()->membersHoldHead(); }));
    // Deleting the only member leaves an existing family with no head, so the next add runs the
    // head step again.
    QTest::mouseClick(
        memberCard(QStringLiteral("سالم"))->findChild<QToolButton*>(QStringLiteral("memberDelete")),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirm() != nullptr; }));
    QTest::mouseClick(confirm()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen()->members().isEmpty(); }));
    field("addFamilyHeadName")->setText(QStringLiteral("سالم"));
    field("addFamilyHeadId")->setText(QStringLiteral("123456789"));
    QTest::mouseClick(addPerson(), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog());
    // The head step found the screen's current family and opened the editor over it.
    EXPECT_EQ(*screen()->currentFamilyId(), id) << "no second family";
    cancelDialog();
    ASSERT_TRUE(waitUntil([&] { return !screen()->isAddingPerson(); }));
    // The cancel deletes nothing because this step did not create the family.
    EXPECT_EQ(count(QStringLiteral("Family")), 1) << "the family existed before this step";
}

TEST_F(AddFamilyTest, BackOverAFamilyWithoutHeadAsksAndRollsBackOnYes) {
    open();
    addHead(QStringLiteral("سالم"), QStringLiteral("123456789"));
    // Deleting the head, the only member, leaves a saved family without a head.
    QTest::mouseClick(
        memberCard(QStringLiteral("سالم"))->findChild<QToolButton*>(QStringLiteral("memberDelete")),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirm() != nullptr; }));
    EXPECT_EQ(confirm()->windowTitle(), QStringLiteral("تأكيد الحذف"));
    QTest::mouseClick(confirm()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilScreenIdle());
    ASSERT_EQ(message(), QStringLiteral("تم الحذف"));
    ASSERT_TRUE(waitUntil([&] { return screen()->members().isEmpty(); }));

    // Back over a family without a head asks before rolling it back.
    QTest::mouseClick(find<QWidget>("appBarBack"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirm() != nullptr; }));
    EXPECT_THAT(confirm()->findChild<QLabel*>(QStringLiteral("confirmDialogText"))->text(),
                QStringLiteral("لم يتم حفظ ربّ الأسرة. هل تريد الإلغاء والتراجع عن إنشاء العائلة؟"));
    EXPECT_EQ(confirm()->confirmButton()->text(), QStringLiteral("نعم"));
    EXPECT_EQ(confirm()->cancelButton()->text(), QStringLiteral("متابعة"));
    // The cancel button keeps the form and the family untouched.
    QTest::mouseClick(confirm()->cancelButton(), Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/family/new"));
    EXPECT_EQ(count(QStringLiteral("Family")), 1);

    // Escape in a form field goes through the same back path and asks again.
    QTest::keyClick(field("addFamilyHeadName"), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return confirm() != nullptr; }));
    // Confirming rolls the family back and closes the form.
    QTest::mouseClick(confirm()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app_.location() == QStringLiteral("/home"); }));
    EXPECT_EQ(message(), QStringLiteral("تم التراجع عن إنشاء العائلة"));
    EXPECT_EQ(count(QStringLiteral("Family")), 0);
}

TEST_F(AddFamilyTest, BackClosesAtOnceWithoutAFamilyOrWithAHead) {
    open();
    // With no family created, back closes without asking.
    QTest::mouseClick(find<QWidget>("appBarBack"), Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/home"));

    (void)app_.router()->push(QStringLiteral("/family/new"));
    // Lets the pushed form build before the helpers look up its widgets.
    AppHarness::settle();
    addHead(QStringLiteral("سالم"), QStringLiteral("123456789"));
    // With its head saved, the family is complete, so back closes without asking and the family
    // stays.
    QTest::mouseClick(find<QWidget>("appBarBack"), Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/home"));
    EXPECT_EQ(count(QStringLiteral("Family")), 1) << "a family with its head stays";
}

TEST_F(AddFamilyTest, DeletingTheHeadLoadsThePromotedMemberIntoTheHeadFields) {
    open();
    addHead(QStringLiteral("سالم"), QStringLiteral("123456789"));
    // The member is added after the head, so deleting the head promotes it.
    addMember(QStringLiteral("هند"), QStringLiteral("223456789"), QStringLiteral("ابنة"));
    QTest::mouseClick(
        memberCard(QStringLiteral("سالم"))->findChild<QToolButton*>(QStringLiteral("memberDelete")),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirm() != nullptr; }));
    QTest::mouseClick(confirm()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [&] { return screen()->members().size() == 1 && screen()->members().first().isHead; }));
    // The promoted member's name and id are loaded into the head fields.
    EXPECT_EQ(field("addFamilyHeadName")->text(), QStringLiteral("هند"));
    EXPECT_EQ(field("addFamilyHeadId")->text(), QStringLiteral("223456789"));

    QTest::mouseClick(find<QPushButton>("addFamilySave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app_.location() == QStringLiteral("/home"); }));
    EXPECT_EQ(message(), QStringLiteral("تم تحديث العائلة"));
    EXPECT_EQ(familyRow().value(QStringLiteral("head_name")).toText(), QStringLiteral("هند"));
    const auto persons = select(QStringLiteral("SELECT name, national_id FROM Person"));
    ASSERT_EQ(persons.size(), 1);
    // The person keeps its own name; the save does not write older head values over it.
    EXPECT_EQ(persons[0].at(0).toText(), QStringLiteral("هند")) << "not renamed to the old head";
    EXPECT_EQ(persons[0].at(1).toText(), QStringLiteral("223456789"));
}

TEST_F(AddFamilyTest, EditingAMemberAsHeadPutsItsNameAndIdIntoTheForm) {
    open();
    addHead(QStringLiteral("سالم"), QStringLiteral("123456789"));
    addMember(QStringLiteral("هند"), QStringLiteral("223456789"), QStringLiteral("ابنة"));
    QTest::mouseClick(
        memberCard(QStringLiteral("هند"))->findChild<QToolButton*>(QStringLiteral("memberEdit")),
        Qt::LeftButton);
    ASSERT_TRUE(waitForDialog());
    // A non-head member opens under the member-edit title.
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("تعديل فرد"));
    EXPECT_EQ(dialogField("addPersonName")->text(), QStringLiteral("هند"));
    // Marks the edited member as the head before saving.
    QTest::mouseClick(dialog()->findChild<QWidget*>(QStringLiteral("addPersonHead")),
                      Qt::LeftButton);
    dialogField("addPersonName")->setText(QStringLiteral("هند سالم"));
    ASSERT_TRUE(saveDialogAndSettle());
    ASSERT_EQ(message(), QStringLiteral("تم تحديث بيانات الفرد"));
    // Saving a member marked as head rewrites the head fields from it.
    EXPECT_EQ(field("addFamilyHeadName")->text(), QStringLiteral("هند سالم"));
    EXPECT_EQ(field("addFamilyHeadId")->text(), QStringLiteral("223456789"));
    ASSERT_TRUE(waitUntil([&] {
        // The new head is listed first under its edited name.
        return !screen()->members().isEmpty() &&
               screen()->members().first().name == QStringLiteral("هند سالم");
    }));
    QTest::mouseClick(memberCard(QStringLiteral("هند سالم"))
                          ->findChild<QToolButton*>(QStringLiteral("memberEdit")),
                      Qt::LeftButton);
    ASSERT_TRUE(waitForDialog());
    // Opening the head now gives the head-edit title, which shows the change of head is stored.
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("تعديل ربّ الأسرة"));
    cancelDialog();
}

TEST_F(AddFamilyTest, AMemberRefusedForATakenIdKeepsTheEditorOpenWithEverythingTyped) {
    // Seeded before opening the form, so this id belongs to another family when the member is
    // saved.
    familyWithHead(QStringLiteral("جار"), QStringLiteral("900000001"));
    open();
    addHead(QStringLiteral("سالم"), QStringLiteral("123456789"));
    QTest::mouseClick(addPerson(), Qt::LeftButton);
    ASSERT_TRUE(waitForDialog());
    // A QPointer turns null if the editor is deleted, which the later "!editor ||" checks rely on.
    const QPointer<AddFamilyPersonDialog> editor = dialog();
    const auto dialogBox = [&](const char* name) {
        return editor->findChild<KeepValueComboBox*>(QString::fromLatin1(name));
    };
    const auto dialogTick = [&](const char* name) {
        return editor->findChild<QCheckBox*>(QString::fromLatin1(name));
    };
    type(dialogField("addPersonName"), QStringLiteral("هند سالم"));
    // Typed in Arabic-Indic digits, which the editor keeps as typed but which still match the
    // seeded 900000001.
    type(dialogField("addPersonNationalId"), QStringLiteral("٩٠٠٠٠٠٠٠١"));
    type(dialogField("addPersonBirthDate"), QStringLiteral("2010-03-04"));
    choose(dialogBox("addPersonGender"), QStringLiteral("أنثى"));
    choose(dialogBox("addPersonRelation"), QStringLiteral("ابنة"));
    choose(dialogBox("addPersonMarital"), QStringLiteral("عزباء/أعزب"));
    QTest::mouseClick(dialogTick("addPersonLactating"), Qt::LeftButton);
    type(editor->findChild<GrowingTextEdit*>(QStringLiteral("addPersonNotes")),
         QStringLiteral("تحتاج متابعة"));

    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("addPersonSave")),
                      Qt::LeftButton);
    const auto editorMessage = [&] {
        // Reads the editor's own message bar, not the app's, since the refusal is shown inside the
        // editor.
        MessageBar* bar = editor ? MessageBar::current(editor) : nullptr;
        return bar ? bar->text() : QString();
    };
    ASSERT_TRUE(
        waitUntil([&] { return editorMessage() == QStringLiteral("رقم الهوية مستخدم مسبقًا."); }))
        << editorMessage().toStdString();
    ASSERT_TRUE(editor && editor->isVisible()) << "the refused save keeps the editor open";
    // The editor's result is still pending, so the screen has not been handed a draft.
    EXPECT_FALSE(editor->result().isFinished());
    EXPECT_EQ(dialogField("addPersonName")->text(), QStringLiteral("هند سالم"));
    // The id field still holds the Arabic-Indic digits exactly as typed.
    EXPECT_EQ(dialogField("addPersonNationalId")->text(), QStringLiteral("٩٠٠٠٠٠٠٠١"));
    EXPECT_EQ(dialogField("addPersonBirthDate")->text(), QStringLiteral("2010-03-04"));
    EXPECT_EQ(dialogBox("addPersonGender")->value(), QStringLiteral("أنثى"));
    EXPECT_EQ(dialogBox("addPersonRelation")->value(), QStringLiteral("ابنة"));
    EXPECT_EQ(dialogBox("addPersonMarital")->value(), QStringLiteral("عزباء/أعزب"));
    EXPECT_TRUE(dialogTick("addPersonLactating")->isChecked());
    EXPECT_EQ(editor->findChild<GrowingTextEdit*>(QStringLiteral("addPersonNotes"))->text(),
              QStringLiteral("تحتاج متابعة"));
    EXPECT_TRUE(editor->findChild<QPushButton*>(QStringLiteral("addPersonSave"))->isEnabled());
    // Only the head is listed; the refused member was not added.
    EXPECT_EQ(screen()->members().size(), 1);

    // retype replaces the id; everything else stays as typed before the refusal.
    retype(dialogField("addPersonNationalId"), QStringLiteral("223456789"));
    ASSERT_TRUE(saveDialogAndSettle());
    EXPECT_EQ(message(), QStringLiteral("تم حفظ بيانات الفرد"));
    EXPECT_TRUE(!editor || !editor->isVisible());
    ASSERT_TRUE(waitUntil([&] { return screen()->members().size() == 2; }));
    // Every field typed before the refusal must have reached the saved row.
    const auto saved = select(QStringLiteral(
        "SELECT name, birth_date, gender, relation_to_head, is_lactating, notes FROM Person "
        "WHERE national_id = '223456789'"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].at(0).toText(), QStringLiteral("هند سالم"));
    EXPECT_EQ(saved[0].at(1).toText(), QStringLiteral("2010-03-04"));
    EXPECT_EQ(saved[0].at(2).toText(), QStringLiteral("أنثى"));
    EXPECT_EQ(saved[0].at(3).toText(), QStringLiteral("ابنة"));
    EXPECT_TRUE(saved[0].at(4).toBool());
    EXPECT_EQ(saved[0].at(5).toText(), QStringLiteral("تحتاج متابعة"));
}

TEST_F(AddFamilyTest, AddPersonIsIgnoredWhileAHeadStepOrItsEditorRuns) {
    open();
    field("addFamilyHeadName")->setText(QStringLiteral("سالم"));
    field("addFamilyHeadId")->setText(QStringLiteral("123456789"));
    QTest::mouseClick(addPerson(), Qt::LeftButton);
    // The head step is marked busy synchronously by the first click.
    EXPECT_TRUE(screen()->isAddingPerson());
    // The signal is emitted directly, bypassing the button's enabled state, so the screen's own
    // guard is what is tested.
    emit addPerson()->clicked();  // as a second tap before the first step answered
    ASSERT_TRUE(waitForDialog());
    emit addPerson()->clicked();  // while the editor is open
    AppHarness::settle();
    // Neither extra click opened a second editor or created a second family.
    EXPECT_EQ(screen()->findChildren<AddFamilyPersonDialog*>().size(), 1);
    EXPECT_EQ(count(QStringLiteral("Family")), 1);
    ASSERT_TRUE(saveDialogAndSettle());
    ASSERT_EQ(message(), QStringLiteral("تم حفظ ربّ الأسرة"));
    EXPECT_FALSE(screen()->isAddingPerson());
    // Saving the head clears the busy flag and re-enables the button.
    EXPECT_TRUE(addPerson()->isEnabled());
}

TEST_F(AddFamilyTest, FailedDeletionsAndRollBacksAreShownAndKeepTheFamilyAsItWas) {
    open();
    const auto execute = [&](const QString& sql) {
        testsupport::await(app_.container().read(appDatabaseProvider)->connection().execute(sql));
    };
    // TEMP triggers abort every delete on Person and Family with a known text, so both failure
    // messages can be matched.
    execute(
        QStringLiteral("CREATE TEMP TRIGGER keep_person BEFORE DELETE ON Person "
                       "BEGIN SELECT RAISE(ABORT, 'الفرد محمي'); END"));
    execute(
        QStringLiteral("CREATE TEMP TRIGGER keep_family BEFORE DELETE ON Family "
                       "BEGIN SELECT RAISE(ABORT, 'العائلة محمية'); END"));

    addHead(QStringLiteral("سالم"), QStringLiteral("123456789"));
    QTest::mouseClick(
        memberCard(QStringLiteral("سالم"))->findChild<QToolButton*>(QStringLiteral("memberDelete")),
        Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirm() != nullptr; }));
    QTest::mouseClick(confirm()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntilScreenIdle());
    // The failure is reported with its prefix and the trigger's text, and the head stays in the
    // database and on the screen.
    ASSERT_TRUE(message().startsWith(QStringLiteral("فشل الحذف: "))) << message().toStdString();
    EXPECT_TRUE(message().contains(QStringLiteral("الفرد محمي"))) << message().toStdString();
    EXPECT_EQ(count(QStringLiteral("Person")), 1);
    EXPECT_NE(memberCard(QStringLiteral("سالم")), nullptr);

    // A new family whose head editor is cancelled: the roll-back fails, the family and the form
    // stay, and a later roll-back still works.
    (void)app_.router()->push(QStringLiteral("/family/new"));
    // A second form is pushed on top of the first, so both forms share the "/family/new" route.
    AppHarness::settle();
    headStepToEditor(QStringLiteral("هند"), QStringLiteral("223456789"));
    const std::optional<qint64> created = screen()->currentFamilyId();
    ASSERT_TRUE(created.has_value());
    cancelDialog();
    ASSERT_TRUE(waitUntilScreenIdle());
    // The roll-back fails on the Family trigger; the created family, its id, the form and the
    // route all stay.
    ASSERT_TRUE(message().startsWith(QStringLiteral("فشل التراجع: "))) << message().toStdString();
    EXPECT_TRUE(message().contains(QStringLiteral("العائلة محمية"))) << message().toStdString();
    // Two rows: the first family and the one whose roll-back failed.
    EXPECT_EQ(count(QStringLiteral("Family")), 2);
    EXPECT_EQ(screen()->currentFamilyId(), created);
    EXPECT_EQ(field("addFamilyHeadName")->text(), QStringLiteral("هند"));
    EXPECT_EQ(app_.location(), QStringLiteral("/family/new"));

    // Only keep_family is dropped; the family being rolled back has no Person row because its head
    // editor was cancelled.
    execute(QStringLiteral("DROP TRIGGER keep_family"));
    // The route is "/family/new" for both pushed forms, so closing is detected by the page
    // changing rather than by the location.
    const QWidget* rolledBack = screen();
    QTest::mouseClick(find<QWidget>("appBarBack"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return confirm() != nullptr; }));
    QTest::mouseClick(confirm()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app_.page() != rolledBack; })) << "closed once rolled back";
    ASSERT_EQ(message(), QStringLiteral("تم التراجع عن إنشاء العائلة"));
    // The first family, whose head delete failed, is the one left.
    EXPECT_EQ(count(QStringLiteral("Family")), 1);
}

TEST_F(AddFamilyTest, TypeOfWorkGoesWithTheWorkingStatusOnly) {
    open();
    EXPECT_FALSE(find<QWidget>("addFamilyTypeWorkRow")->isVisible());
    // Each box offers exactly the shared register option list.
    EXPECT_EQ(box("addFamilyHousing")->options(), housingStatusOptions());
    EXPECT_EQ(box("addFamilyWork")->options(), workStatusOptions());
    EXPECT_EQ(box("addFamilyDisplacement")->options(), displacementStatusOptions());
    // Only the working status shows the type-of-work row.
    choose(box("addFamilyWork"), QStringLiteral("يعمل"));
    EXPECT_TRUE(find<QWidget>("addFamilyTypeWorkRow")->isVisible());
    field("addFamilyTypeWork")->setText(QStringLiteral("نجار"));
    // Leaving the working status hides the row and clears what was typed in it.
    choose(box("addFamilyWork"), QStringLiteral("لا يعمل"));
    EXPECT_FALSE(find<QWidget>("addFamilyTypeWorkRow")->isVisible());
    EXPECT_EQ(field("addFamilyTypeWork")->text(), QString());
}

TEST_F(AddFamilyTest, TabFollowsTheForm) {
    open();
    const char* order[] = {"addFamilyHeadName",     "addFamilyHeadId",     "addFamilyPhone",
                           "addFamilyAltPhone",     "addFamilyHousing",    "addFamilyWork",
                           "addFamilyDisplacement", "addFamilyPreAddress", "addFamilyPostAddress",
                           "addFamilyAddPerson",    "addFamilyNotes",      "addFamilySave"};
    // Starts at the head name and expects each next focus stop to be the next name in the list.
    QWidget* w = field(order[0]);
    for (size_t i = 1; i < std::size(order); ++i) {
        SCOPED_TRACE(order[i]);
        do {
            // Widgets without focus or not visible are skipped, which skips the hidden
            // type-of-work row.
            w = w->nextInFocusChain();
        } while (w && (w->focusPolicy() == Qt::NoFocus || !w->isVisible()));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(order[i]));
    }
}

class EditFamilyTest : public AddFamilyTest {
  protected:
    // Seeds a family with its head through the repository, then sets columns the form never shows
    // alongside the ones it does, binding the values to the placeholders in order with the id last
    // for the WHERE.
    qint64 storedFamily(const QString& housing, const QString& work, const QString& typeWork) {
        const qint64 id = familyWithHead(QStringLiteral("سالم"), QStringLiteral("123456789"));
        testsupport::await(
            app_.container()
                .read(appDatabaseProvider)
                ->connection()
                .execute(
                    QStringLiteral("UPDATE Family SET CampName = ?, RepresentativeName = ?, "
                                   "housing_status = ?, WorkStatus = ?, TypeWork = ?, phone = ?, "
                                   "AccommodationStatus = ? WHERE id = ?"),
                    {QStringLiteral("مخيم الأمل"), QStringLiteral("أبو أحمد"), housing, work,
                     typeWork, QStringLiteral("0599000000"), QStringLiteral("نازح"), id}));
        return id;
    }
    void openEdit(qint64 id) {
        // The edit route carries the family id.
        open(QStringLiteral("/family/%1/edit").arg(id));
        // Waits for the head name and the head member, so loading has finished before any
        // assertion.
        ASSERT_TRUE(waitUntil(
            [&] { return field("addFamilyHeadName")->text() == QStringLiteral("سالم"); }));
        ASSERT_TRUE(waitUntil([&] { return screen()->membersHoldHead(); }));
    }
};

TEST_F(EditFamilyTest, LoadsTheFamilyKeepsTheUnshownColumnsAndSavesItsFields) {
    const qint64 id =
        storedFamily(QStringLiteral("كرفان"), QStringLiteral("يعمل"), QStringLiteral("نجار"));
    openEdit(id);
    EXPECT_TRUE(screen()->isEditMode());
    EXPECT_EQ(find<QLabel>("appBarTitle")->text(), QStringLiteral("تعديل عائلة"));
    // Edit mode builds no members section at all.
    EXPECT_EQ(find<QWidget>("addFamilyMembersSection"), nullptr) << "no members section";
    EXPECT_FALSE(field("addFamilyHeadId")->isEnabled()) << "the family has a head";
    EXPECT_EQ(field("addFamilyHeadId")->text(), QStringLiteral("123456789"));
    EXPECT_EQ(field("addFamilyPhone")->text(), QStringLiteral("0599000000"));
    EXPECT_EQ(box("addFamilyDisplacement")->value(), QStringLiteral("نازح"));
    EXPECT_EQ(box("addFamilyHousing")->currentText(), QStringLiteral("كرفان"));
    // The stored housing value is not one of the options, so the box adds it after them: options
    // plus one.
    EXPECT_EQ(box("addFamilyHousing")->count(), housingStatusOptions().size() + 1)
        << "the stored value is offered last";
    // A stored type of work is kept and shown because the stored work status is the working one.
    EXPECT_TRUE(find<QWidget>("addFamilyTypeWorkRow")->isVisible());
    EXPECT_EQ(field("addFamilyTypeWork")->text(), QStringLiteral("نجار"));

    field("addFamilyHeadName")->setText(QStringLiteral("سالم علي"));
    QTest::mouseClick(find<QPushButton>("addFamilySave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return app_.location() == QStringLiteral("/home"); }));
    EXPECT_EQ(message(), QStringLiteral("تم تحديث العائلة"));
    const vsql::ResultRow family = familyRow();
    EXPECT_EQ(family.value(QStringLiteral("head_name")).toText(), QStringLiteral("سالم علي"));
    // Columns the form never shows survive the save.
    EXPECT_EQ(family.value(QStringLiteral("CampName")).toText(), QStringLiteral("مخيم الأمل"))
        << "carried, not cleared";
    EXPECT_EQ(family.value(QStringLiteral("RepresentativeName")).toText(),
              QStringLiteral("أبو أحمد"));
    EXPECT_EQ(family.value(QStringLiteral("housing_status")).toText(), QStringLiteral("كرفان"));
    EXPECT_EQ(family.value(QStringLiteral("TypeWork")).toText(), QStringLiteral("نجار"));
    EXPECT_EQ(family.value(QStringLiteral("AccommodationStatus")).toText(), QStringLiteral("نازح"));
    const auto head = select(QStringLiteral("SELECT name FROM Person WHERE is_head = 1"));
    ASSERT_EQ(head.size(), 1);
    // Renaming the head in the form also renames the head's Person row.
    EXPECT_EQ(head.first().at(0).toText(), QStringLiteral("سالم علي"));
}

TEST_F(EditFamilyTest, ALoadedTypeOfWorkWithoutTheWorkingStatusIsDroppedAndBackClosesAtOnce) {
    const qint64 id =
        storedFamily(QStringLiteral("ملك"), QStringLiteral("لا يعمل"), QStringLiteral("نجار"));
    openEdit(id);
    // The loaded type of work is dropped because the status is not the working one.
    EXPECT_FALSE(find<QWidget>("addFamilyTypeWorkRow")->isVisible());
    EXPECT_EQ(field("addFamilyTypeWork")->text(), QString());
    // A housing value already among the options adds no extra entry.
    EXPECT_EQ(box("addFamilyHousing")->count(), housingStatusOptions().size());
    QTest::mouseClick(find<QWidget>("appBarBack"), Qt::LeftButton);
    AppHarness::settle();
    // A loaded family already has its head, so back closes without a roll-back prompt.
    EXPECT_EQ(confirm(), nullptr) << "edit mode never offers a roll-back";
    EXPECT_EQ(app_.location(), QStringLiteral("/home"));
    EXPECT_EQ(count(QStringLiteral("Family")), 1);
}

}  // namespace
