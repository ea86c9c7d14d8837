/*
 * Drives AddFamilyPersonDialog through its static edit entry, which returns a future of an
 * optional PersonDraft. Each test opens the dialog over a shown parent, finds its parts by object
 * name, and reads the future after a save. The cases cover starting values for a forced head and
 * for an existing person, and the option lists with their open popups. They also cover trimming
 * and digit normalising of the national id and the order of refusal messages. The age line is
 * checked against an injected clock, and Escape, Enter, tab order and a parent that goes away are
 * tested too.
 */
#include "src/features/family/presentation/add_family_person_dialog.h"

#include <gmock/gmock.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QTest>

#include "src/core/register/option_lists.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/message_bar.h"
#include "tests/core/widgets/app_theme_scope.h"
#include "tests/core/widgets/open_list_check.h"
#include "tests/support/async_wait.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::choose;
using testsupport::type;
using testsupport::waitUntil;

QDateTime at(const char* isoDate) {
    // Noon on the given ISO date, so only the date matters to the age line.
    return QDateTime(QDate::fromString(QString::fromLatin1(isoDate), Qt::ISODate), QTime(12, 0));
}

class PersonDialogTest : public ::testing::Test {
  protected:
    // The parent is shown, so the window-modal dialog has a visible window to sit over.
    PersonDialogTest() { parent_.show(); }

    AddFamilyPersonDialog* open(const AddFamilyPersonInput& input,
                                AddFamilyPersonDialog::Clock clock = {}) {
        result_ = AddFamilyPersonDialog::edit(&parent_, input, std::move(clock));
        // Events are drained so the dialog is built and shown before it is looked up.
        testsupport::drainEvents(10);
        // findChild returns the first match, so any earlier dialog must be closed and its deletion
        // drained first, as the age-line loop does.
        dialog_ = parent_.findChild<AddFamilyPersonDialog*>();
        return dialog_;
    }
    template <class W>
    W* find(const char* name) {
        return dialog_ ? dialog_->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    QLineEdit* field(const char* name) { return find<QLineEdit>(name); }
    KeepValueComboBox* box(const char* name) { return find<KeepValueComboBox>(name); }
    QCheckBox* tick(const char* name) { return find<QCheckBox>(name); }
    QString ageLine() {
        QLabel* label = find<QLabel>("addPersonAgeLine");
        // A hidden label counts as no line and gives an empty string.
        return label && !label->isHidden() ? label->text() : QString();
    }
    QString message() {
        MessageBar* bar = MessageBar::current(dialog_);
        return bar ? bar->text() : QString();
    }
    std::optional<PersonDraft> save() {
        QTest::mouseClick(find<QPushButton>("addPersonSave"), Qt::LeftButton);
        testsupport::drainEvents(10);
        // An unfinished future means the dialog refused the save and is still open; a finished one
        // may still hold no draft.
        if (!result_.isFinished()) {
            return std::nullopt;
        }
        return result_.result();
    }

    QWidget parent_;
    QFuture<std::optional<PersonDraft>> result_;
    AddFamilyPersonDialog* dialog_ = nullptr;
};

TEST_F(PersonDialogTest, TheHeadStepsEditorStartsFromTheFormAndForcesTheHead) {
    AddFamilyPersonInput input;
    input.title = QStringLiteral("إضافة ربّ الأسرة");
    input.initialName = QStringLiteral("سالم");
    input.initialNationalId = QStringLiteral("123456789");
    input.headForced = true;
    ASSERT_NE(open(input), nullptr);
    EXPECT_TRUE(dialog_->isVisible());
    // The dialog blocks only its parent window, not the whole application.
    EXPECT_EQ(dialog_->windowModality(), Qt::WindowModal);
    EXPECT_EQ(find<QLabel>("addPersonTitle")->text(), QStringLiteral("إضافة ربّ الأسرة"));
    EXPECT_EQ(find<QWidget>("addPersonColumn")->width(), AddFamilyPersonDialog::kColumnWidth);
    EXPECT_EQ(field("addPersonName")->text(), QStringLiteral("سالم"));
    EXPECT_EQ(field("addPersonNationalId")->text(), QStringLiteral("123456789"));
    // With the head forced, both the relation and the head tick are fixed and disabled, so the
    // user cannot undo them.
    EXPECT_EQ(box("addPersonRelation")->value(), QStringLiteral("رب الأسرة"));
    EXPECT_FALSE(box("addPersonRelation")->isEnabled());
    EXPECT_TRUE(tick("addPersonHead")->isChecked());
    EXPECT_FALSE(tick("addPersonHead")->isEnabled());
    EXPECT_EQ(box("addPersonGender")->options(), genderOptions());
    EXPECT_EQ(box("addPersonRelation")->options(), relationOptions());
    EXPECT_EQ(box("addPersonMarital")->options(), maritalStatusOptions());

    choose(box("addPersonMarital"), QStringLiteral("متزوج/ة"));
    const std::optional<PersonDraft> draft = save();
    ASSERT_TRUE(draft.has_value());
    EXPECT_TRUE(draft->isHead);
    EXPECT_EQ(draft->relationToHead, QStringLiteral("رب الأسرة"));
    EXPECT_EQ(draft->maritalStatus, QStringLiteral("متزوج/ة"));
    // No codes were chosen, so each code list in the draft is empty, not missing.
    EXPECT_TRUE(draft->chronicDiseaseCodes.isEmpty());
    EXPECT_TRUE(draft->disabilityCodes.isEmpty());
    EXPECT_TRUE(draft->warInjuryCodes.isEmpty());
}

// Under the app's theme, as the register shows it: the two genders both, and the longer lists
// whole or with a scroll bar, with the box in the middle of the screen or near either edge of it,
// with nothing or the last choice chosen.
TEST_F(PersonDialogTest, EachOpenListShowsAllItsChoices) {
    // The app's theme stays applied for the whole test and is removed when the test ends.
    testsupport::AppThemeScope theme;
    AddFamilyPersonInput input;
    input.title = QStringLiteral("إضافة فرد");
    ASSERT_NE(open(input), nullptr);
    const QRect screen = dialog_->screen()->availableGeometry();
    for (const char* name : {"addPersonGender", "addPersonRelation", "addPersonMarital"}) {
        SCOPED_TRACE(name);
        KeepValueComboBox* list = box(name);
        ASSERT_NE(list, nullptr);
        for (const bool lastChosen : {false, true}) {
            SCOPED_TRACE(lastChosen);
            list->setValue(lastChosen ? list->options().constLast() : QString());
            // Three box positions: the screen's middle, 20 px below its top, and 20 px above its
            // bottom.
            for (const int boxTop :
                 {screen.center().y(), screen.top() + 20, screen.bottom() - 20 - list->height()}) {
                SCOPED_TRACE(boxTop);
                QWidget* window = list->window();
                // The window moves by the distance between the box's current top and the wanted
                // one. E.g. a window at y 100 with the box at 300, and a wanted top of 540, moves
                // to y 340.
                const QPoint target(window->x(),
                                    window->y() + boxTop - list->mapToGlobal(QPoint(0, 0)).y());
                window->move(target);
                // The check waits until the window reports the new position, so the popup opens
                // where the box now is.
                ASSERT_TRUE(waitUntil([&] { return window->pos() == target; }));
                testsupport::expectOpenListShowsEveryItem(list);
            }
        }
    }
    EXPECT_EQ(box("addPersonGender")->count(), 2);
}

TEST_F(PersonDialogTest, AnEditStartsFromThePersonAndReturnsEveryFieldTrimmed) {
    Person p;
    p.id = 7;
    p.name = QStringLiteral("منى");
    p.nationalId = QStringLiteral("987654321");
    p.birthDate = QStringLiteral("2010-02-03");
    p.gender = QStringLiteral("أنثى");
    p.relationToHead = QStringLiteral("ابنة");
    p.maritalStatus = QStringLiteral("غير محدد");
    p.isPregnant = true;
    p.notes = QStringLiteral("ملاحظة");
    // The person goes in the input's second place, and the trailing false leaves the head
    // unforced.
    AddFamilyPersonInput input{QStringLiteral("تعديل فرد"), p, std::nullopt, std::nullopt, false};
    ASSERT_NE(open(input), nullptr);
    EXPECT_EQ(field("addPersonBirthDate")->text(), QStringLiteral("2010-02-03"));
    EXPECT_EQ(box("addPersonGender")->currentText(), QStringLiteral("أنثى"));
    EXPECT_EQ(box("addPersonRelation")->currentText(), QStringLiteral("ابنة"));
    EXPECT_TRUE(box("addPersonRelation")->isEnabled());
    EXPECT_FALSE(tick("addPersonHead")->isChecked());
    EXPECT_TRUE(tick("addPersonPregnant")->isChecked());
    EXPECT_FALSE(tick("addPersonLactating")->isChecked());

    field("addPersonName")->setText(QStringLiteral("  منى سالم "));
    // The birth date is only trimmed, never reformatted, so the day-first form comes back as
    // typed.
    field("addPersonBirthDate")->setText(QStringLiteral(" 03/02/2010 "));
    // Notes of spaces only come back as an empty string.
    find<GrowingTextEdit>("addPersonNotes")->setText(QStringLiteral("  "));
    // Lactating is ticked while pregnant is already ticked, and the draft keeps both.
    QTest::mouseClick(tick("addPersonLactating"), Qt::LeftButton);
    const std::optional<PersonDraft> draft = save();
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->name, QStringLiteral("منى سالم"));
    EXPECT_EQ(draft->birthDate, QStringLiteral("03/02/2010")) << "passed as typed, trimmed";
    EXPECT_EQ(draft->gender, QStringLiteral("أنثى"));
    EXPECT_EQ(draft->relationToHead, QStringLiteral("ابنة"));
    EXPECT_FALSE(draft->isHead);
    EXPECT_TRUE(draft->isPregnant);
    EXPECT_TRUE(draft->isLactating);
    EXPECT_EQ(draft->notes, QString());
}

TEST_F(PersonDialogTest, TickingTheHeadSetsTheRelationAndUntickingLeavesIt) {
    ASSERT_NE(open({QStringLiteral("إضافة فرد"), std::nullopt, std::nullopt, std::nullopt, false}),
              nullptr);
    choose(box("addPersonRelation"), QStringLiteral("أخ"));
    QTest::mouseClick(tick("addPersonHead"), Qt::LeftButton);
    EXPECT_EQ(box("addPersonRelation")->value(), QStringLiteral("رب الأسرة"));
    // Unticking the head leaves the relation it set in place.
    QTest::mouseClick(tick("addPersonHead"), Qt::LeftButton);
    EXPECT_EQ(box("addPersonRelation")->value(), QStringLiteral("رب الأسرة"));
    // After a different relation is chosen, ticking the head again replaces it with the head
    // relation.
    choose(box("addPersonRelation"), QStringLiteral("ابن"));
    QTest::mouseClick(tick("addPersonHead"), Qt::LeftButton);
    field("addPersonName")->setText(QStringLiteral("أ"));
    field("addPersonNationalId")->setText(QStringLiteral("111111111"));
    const std::optional<PersonDraft> draft = save();
    ASSERT_TRUE(draft.has_value());
    EXPECT_TRUE(draft->isHead);
    EXPECT_EQ(draft->relationToHead, QStringLiteral("رب الأسرة"));
}

TEST_F(PersonDialogTest, AnUnlistedStoredChoiceShowsNoneButIsKept) {
    Person p;
    p.name = QStringLiteral("أ");
    p.nationalId = QStringLiteral("111111111");
    p.relationToHead = QStringLiteral("حفيد");
    ASSERT_NE(open({QStringLiteral("تعديل فرد"), p, std::nullopt, std::nullopt, false}), nullptr);
    // A stored relation that is not among the options selects no entry and is not added to the
    // list, yet saving keeps it.
    EXPECT_EQ(box("addPersonRelation")->currentIndex(), -1);
    EXPECT_EQ(box("addPersonRelation")->count(), relationOptions().size()) << "not offered";
    const std::optional<PersonDraft> draft = save();
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->relationToHead, QStringLiteral("حفيد"));
}

TEST_F(PersonDialogTest, RefusesABlankNameFirstThenAnIdThatIsNotNineDigits) {
    ASSERT_NE(open({QStringLiteral("إضافة فرد"), std::nullopt, std::nullopt, std::nullopt, false}),
              nullptr);
    field("addPersonName")->setText(QStringLiteral("   "));
    field("addPersonNationalId")->setText(QStringLiteral("12"));
    EXPECT_FALSE(save().has_value());
    // A blank name is reported even though the id is wrong too, and the dialog stays open with its
    // values.
    EXPECT_EQ(message(), QStringLiteral("الاسم مطلوب")) << "even with the id wrong too";
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(field("addPersonNationalId")->text(), QStringLiteral("12")) << "values kept";

    // Eight and ten digits, an inner space and a letter are refused. Both Eastern Arabic digit
    // forms, once trimmed, are stored as ASCII digits.
    const struct {
        const char* typed;
        const char* error;  // nullptr: accepted
        const char* stored;
    } cases[] = {
        {"12345678", "رقم الهوية يجب أن يكون 9 أرقام", nullptr},
        {"1234567890", "رقم الهوية يجب أن يكون 9 أرقام", nullptr},
        {"1234 56789", "رقم الهوية يجب أن يكون 9 أرقام", nullptr},
        {"12345678a", "رقم الهوية يجب أن يكون 9 أرقام", nullptr},
        {" ١٢٣٤٥٦٧٨٩ ", nullptr, "123456789"},
        {"۱۲۳۴۵۶۷۸۹", nullptr, "123456789"},
    };
    field("addPersonName")->setText(QStringLiteral("سالم"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field("addPersonNationalId")->setText(QString::fromUtf8(c.typed));
        // check() judges the fields without closing the dialog, so every case runs on one open
        // dialog.
        const AddFamilyPersonDialog::Outcome outcome = dialog_->check();
        if (c.error) {
            EXPECT_FALSE(outcome.draft.has_value());
            EXPECT_EQ(outcome.error, QString::fromUtf8(c.error));
        } else {
            ASSERT_TRUE(outcome.draft.has_value());
            EXPECT_EQ(outcome.draft->nationalId, QString::fromUtf8(c.stored));
        }
    }
    // A last save shows that the same refusal also reaches the message bar.
    field("addPersonNationalId")->setText(QStringLiteral("12345678"));
    EXPECT_FALSE(save().has_value());
    EXPECT_EQ(message(), QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام"));
}

// The expected lines fit borrowing whole months until the days are not negative. From 2025-01-31
// to 2025-03-01 the days are 1 − 31 = −30. Adding February (28) gives −2, and adding January (31)
// gives 29 days and 0 months. In 2024, February has 29, so the result is 30. A future date,
// day-first text, blanks and 30 February show no line.
TEST_F(PersonDialogTest, TheAgeLineBorrowsUntilTheDaysAreNotNegative) {
    const struct {
        const char* today;
        const char* birth;
        const char* line;  // empty: no line
    } cases[] = {
        {"2025-03-01", "2025-01-31", "العمر: 0 سنة، 0 شهر، 29 يوم"},
        {"2025-03-15", "1990-05-20", "العمر: 34 سنة، 9 شهر، 23 يوم"},
        {"2024-03-01", "2024-01-31", "العمر: 0 سنة، 0 شهر، 30 يوم"},
        {"2025-06-10", "2025-06-10", "العمر: 0 سنة، 0 شهر، 0 يوم"},
        {"2025-06-10", " 2001-05-03T08:30:00 ", "العمر: 24 سنة، 1 شهر، 7 يوم"},
        {"2025-06-10", "2025-06-11", ""},
        {"2025-06-10", "03/05/2001", ""},
        {"2025-06-10", "  ", ""},
        {"2025-06-10", "2001-02-30", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.today) + " / " + c.birth);
        const QDateTime now = at(c.today);
        ASSERT_NE(
            open({QStringLiteral("إضافة فرد"), std::nullopt, std::nullopt, std::nullopt, false},
                 [now] { return now; }),
            nullptr);
        type(field("addPersonBirthDate"), QString::fromUtf8(c.birth));
        EXPECT_EQ(ageLine(), QString::fromUtf8(c.line));
        // Rejecting and draining deletes this dialog before the next open searches for one.
        dialog_->reject();
        testsupport::drainEvents(10);
    }
}

TEST_F(PersonDialogTest, EscapeCancelsWithNoResultAndEnterSaves) {
    ASSERT_NE(open({QStringLiteral("إضافة فرد"), std::nullopt, std::nullopt, std::nullopt, false}),
              nullptr);
    // Escape finishes the future with no draft, and the dialog is deleted once events are drained.
    QTest::keyClick(dialog_, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return result_.isFinished(); }));
    EXPECT_FALSE(result_.result().has_value());
    testsupport::drainEvents(10);
    EXPECT_EQ(parent_.findChild<AddFamilyPersonDialog*>(), nullptr) << "deleted once closed";

    ASSERT_NE(open({QStringLiteral("إضافة فرد"), std::nullopt, std::nullopt, std::nullopt, false}),
              nullptr);
    field("addPersonName")->setText(QStringLiteral("سالم"));
    field("addPersonNationalId")->setText(QStringLiteral("123456789"));
    // Return in a line field saves the dialog when its values are valid.
    QTest::keyClick(field("addPersonNationalId"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return result_.isFinished(); }));
    ASSERT_TRUE(result_.result().has_value());
    EXPECT_EQ(result_.result()->name, QStringLiteral("سالم"));
}

TEST_F(PersonDialogTest, TabFollowsTheForm) {
    ASSERT_NE(open({QStringLiteral("إضافة فرد"), std::nullopt, std::nullopt, std::nullopt, false}),
              nullptr);
    const char* order[] = {"addPersonName",   "addPersonNationalId", "addPersonBirthDate",
                           "addPersonGender", "addPersonRelation",   "addPersonMarital",
                           "addPersonHead",   "addPersonPregnant",   "addPersonLactating",
                           "addPersonNotes",  "addPersonCancel",     "addPersonSave"};
    // Widgets that take no focus are skipped, so each next focusable widget in the chain must be
    // the next name. Note that Cancel comes before Save.
    QWidget* w = find<QWidget>(order[0]);
    for (size_t i = 1; i < std::size(order); ++i) {
        SCOPED_TRACE(order[i]);
        w = w->nextInFocusChain();
        while (w && w->focusPolicy() == Qt::NoFocus) {
            w = w->nextInFocusChain();
        }
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(order[i]));
    }
}

TEST_F(PersonDialogTest, ADialogThatGoesWithItsParentGivesNoResult) {
    // The dialog's parent is a child of parent_, so deleting it also destroys the dialog while the
    // test's own parent stays.
    auto* parent = new QWidget(&parent_);
    QFuture<std::optional<PersonDraft>> result = AddFamilyPersonDialog::edit(
        parent, {QStringLiteral("إضافة فرد"), std::nullopt, std::nullopt, std::nullopt, false});
    delete parent;
    // The future is already finished right after the delete, with no events drained, and it holds
    // no draft.
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().has_value());
}

}  // namespace
