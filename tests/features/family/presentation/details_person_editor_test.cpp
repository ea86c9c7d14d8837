/*
 * Drives the person editor dialog through its widgets to check how it validates, normalises and
 * saves a family member. The EditorTest fixture builds the dialog with a fixed clock and finds its
 * widgets by object names that start with "detailsPerson". It reads the outcome from the dialog's
 * result future, which finishes with a draft on save and with no draft on cancel or close. Each
 * test calls open() before touching widgets, and calling it again replaces the dialog. The
 * birth-date cases and the static normaliser cover date parsing; the other tests cover the head,
 * gender and health-code rules, the calendar, tab order and keys.
 */
#include "src/features/family/presentation/details_person_editor_dialog.h"

#include <gmock/gmock.h>
#include <QCalendarWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>

#include "tests/features/family/presentation/details_person_test_helpers.h"
#include "tests/support/text_ink.h"

namespace {

using detailstest::choose;
using detailstest::click;
using detailstest::shownDialog;
using detailstest::shownText;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testsupport::retype;
using testsupport::type;

// Fixed clock for dialogs opened with the default; the age lines, the calendar's upper bound and
// the "tomorrow" cases are all reckoned from this day unless a test passes its own.
const QDateTime kNow(QDate(2024, 6, 15), QTime(10, 30));
// The birth-date field's message for a refused date, checked by the parameterised cases.
const QString kInvalidDate = QStringLiteral("تاريخ غير صالح");

// The age line as shown: each of its numbers inside a left-to-right isolate.
QString shownAgeLine(int years, int months, int days) {
    // Wraps one number in U+2066 and U+2069, so the expected string matches the label's text
    // exactly, marks included.
    const auto ltr = [](int n) {
        return QChar(0x2066) + QString::number(n) + QChar(0x2069);
    };
    return QStringLiteral("العمر: ") + ltr(years) + QStringLiteral(" سنة، ") + ltr(months) +
           QStringLiteral(" شهر، ") + ltr(days) + QStringLiteral(" يوم");
}

// An existing member as stored, used to open the dialog in edit mode; its female gender and set
// pregnancy flag let the gender test start with that flag ticked.
Person storedPerson() {
    Person p;
    p.id = 7;
    p.familyId = 3;
    p.name = QStringLiteral("سارة أحمد");
    p.nationalId = QStringLiteral("100200301");
    p.birthDate = QStringLiteral("1988-02-10");
    p.gender = QStringLiteral("أنثى");
    p.relationToHead = QStringLiteral("زوج/زوجة");
    p.isPregnant = true;
    p.notes = QStringLiteral("ملاحظة");
    return p;
}

class EditorTest : public ::testing::Test {
  protected:
    // Replaces any earlier dialog: make_unique builds the new one before the assignment destroys
    // the old one. The clock lambda returns the captured now on every call, so the dialog's today
    // never moves during a test.
    void open(const std::optional<Person>& person = std::nullopt,
              const PersonHealthCodes& codes = {}, QDateTime now = kNow) {
        dialog_ = std::make_unique<DetailsPersonEditorDialog>(person, codes, nullptr,
                                                              [now] { return now; });
        dialog_->show();
        testsupport::drainEvents(10);
    }
    // Destroys the dialog first, then delivers deferred-delete events, so objects queued with
    // deleteLater are gone before the next test starts.
    ~EditorTest() override {
        dialog_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Searches the dialog's children by object name and returns nullptr when nothing of that name
    // and type exists.
    template <class W>
    W* find(const QString& name) {
        return dialog_->findChild<W*>(name);
    }
    QLineEdit* field(const char* name) {
        return find<QLineEdit>(QStringLiteral("detailsPerson") + QLatin1String(name));
    }
    QCheckBox* box(const QString& name) {
        return find<QCheckBox>(QStringLiteral("detailsPerson") + name);
    }
    KeepValueComboBox* combo(const char* name) {
        return find<KeepValueComboBox>(QStringLiteral("detailsPerson") + QLatin1String(name));
    }
    // Reads the label named after the field plus "Error"; the tests compare against an empty
    // string when no message is expected.
    QString error(const char* field) {
        return shownText(
            find<QLabel>(QStringLiteral("detailsPerson") + QLatin1String(field) + "Error"));
    }
    QLabel* summary(const QString& key) {
        return find<QLabel>(QStringLiteral("detailsPersonSummary") + key);
    }

    // A valid new member: name, id and relation.
    void fillMember() {
        type(field("Name"), QStringLiteral("ريم يوسف"));
        type(field("NationalId"), QStringLiteral("300400501"));
        choose(combo("Relation"), QStringLiteral("ابنة"));
    }

    void save() { click(find<QPushButton>(QStringLiteral("detailsPersonSave"))); }

    // Saves and returns the draft the dialog closed with (none while it stays open).
    std::optional<PersonDraft> saveAndTakeDraft() {
        save();
        // The future only finishes once the dialog has closed. A refused save leaves it running,
        // and that is how the helper tells a refusal from a saved draft.
        QFuture<std::optional<PersonDraft>> result = dialog_->result();
        if (!result.isFinished()) {
            return std::nullopt;
        }
        return result.result();
    }

    // Ticks codes in the kind's choice list, in order, and confirms or cancels it.
    void pickCodes(const QString& key, const QStringList& codes, bool confirm = true) {
        click(find<QPushButton>(QStringLiteral("detailsPersonPick") + key));
        QDialog* choice = shownDialog(dialog_.get(), QStringLiteral("healthSelectionDialog"));
        ASSERT_NE(choice, nullptr);
        // Each listed code clicks its box once, so naming a code twice ticks it and then unticks
        // it.
        for (const QString& code : codes) {
            click(choice->findChild<QCheckBox*>(QStringLiteral("healthCode_") + code));
        }
        // Either button ends the choice list; only confirm is expected to change the editor's
        // summary.
        click(choice->findChild<QPushButton*>(confirm ? QStringLiteral("healthSelectionConfirm")
                                                      : QStringLiteral("healthSelectionCancel")));
        testsupport::drainEvents(10);
    }

    std::unique_ptr<DetailsPersonEditorDialog> dialog_;
};

// One birth-date case: the text typed into the field and what the saved draft must hold. An empty
// stored string means the field was left empty and saved that way.
struct BirthDateCase {
    const char* typed;
    const char* stored;  // nullptr: refused with "تاريخ غير صالح"
};

class BirthDateField : public EditorTest, public ::testing::WithParamInterface<BirthDateCase> {};

// Every case first fills a valid member, so a refusal can only come from the birth date; a refused
// save must leave the dialog open and show the date message.
TEST_P(BirthDateField, NormalisesOrRefusesOnSave) {
    open();
    fillMember();
    QTest::keyClicks(field("BirthDate"), QString::fromLatin1(GetParam().typed));
    const std::optional<PersonDraft> draft = saveAndTakeDraft();
    if (GetParam().stored) {
        ASSERT_TRUE(draft.has_value()) << "refused: " << error("BirthDate").toStdString();
        EXPECT_EQ(draft->birthDate, QString::fromLatin1(GetParam().stored));
        EXPECT_EQ(error("BirthDate"), QString());
    } else {
        EXPECT_FALSE(draft.has_value());
        EXPECT_EQ(error("BirthDate"), kInvalidDate);
        EXPECT_TRUE(dialog_->isVisible());
    }
}

// Day-first dates accept '.', '/' and '-', year-first dates accept '/' and '-', and a doubled
// separator as in "2001--05-03" still passes. The accepted range runs from 1900-01-01 up to today,
// 2024-06-15. Refused are two-digit years, impossible days such as 31 February or 29 February
// 2023, zero or out-of-range parts, missing or extra parts, text without separators and a year in
// the middle.
INSTANTIATE_TEST_SUITE_P(
    Forms, BirthDateField,
    ::testing::Values(
        BirthDateCase{"3.5.2001", "2001-05-03"}, BirthDateCase{"3/5/2001", "2001-05-03"},
        BirthDateCase{"03-05-2001", "2001-05-03"}, BirthDateCase{"2001/5/3", "2001-05-03"},
        BirthDateCase{"2001--05-03", "2001-05-03"}, BirthDateCase{"2001-05-03", "2001-05-03"},
        BirthDateCase{"1900-01-01", "1900-01-01"}, BirthDateCase{"29.2.2024", "2024-02-29"},
        BirthDateCase{"2024-06-15", "2024-06-15"},  // today
        BirthDateCase{"", ""}, BirthDateCase{"31-02-2001", nullptr},
        BirthDateCase{"29-02-2023", nullptr}, BirthDateCase{"01-02-03", nullptr},
        BirthDateCase{"1899-12-31", nullptr}, BirthDateCase{"2024-06-16", nullptr},  // tomorrow
        BirthDateCase{"2030-01-01", nullptr}, BirthDateCase{"2001-13-01", nullptr},
        BirthDateCase{"2001-00-10", nullptr}, BirthDateCase{"2001-05-00", nullptr},
        BirthDateCase{"2001-05-32", nullptr}, BirthDateCase{"2001-05", nullptr},
        BirthDateCase{"2001-05-03-01", nullptr}, BirthDateCase{"20010503", nullptr},
        BirthDateCase{"12-2001-05", nullptr}));

// Calls the static normaliser directly with kNow, reaching inputs that the field's key filter
// would not let through.
TEST(BirthDateNormaliser, TrimsAndRefusesWhatTheFieldCannotType) {
    const auto n = [](const char* text) {
        return DetailsPersonEditorForm::normalizeBirthDate(QString::fromUtf8(text), kNow);
    };
    EXPECT_EQ(n("  3.5.2001 \t"), QStringLiteral("2001-05-03"));
    // Whitespace alone normalises to an empty string, not to a refusal.
    EXPECT_EQ(n("   "), QString());
    EXPECT_EQ(n("3 / 5 / 2001"), QStringLiteral("2001-05-03"));
    // Arabic-Indic digits are refused here, unlike in the national id field, which folds them.
    EXPECT_EQ(n("٠٣-٠٥-٢٠٠١"), std::nullopt) << "only ASCII digits count";
    EXPECT_EQ(n("+3-5-2001"), std::nullopt);
    EXPECT_EQ(n("a-5-2001"), std::nullopt);
    // Midnight of today is not after now; tomorrow is, even a minute before midnight.
    EXPECT_EQ(DetailsPersonEditorForm::normalizeBirthDate(
                  QStringLiteral("2024-06-16"), QDateTime(QDate(2024, 6, 15), QTime(23, 59))),
              std::nullopt);
    EXPECT_EQ(DetailsPersonEditorForm::normalizeBirthDate(
                  QStringLiteral("2024-06-15"), QDateTime(QDate(2024, 6, 15), QTime(0, 0))),
              QStringLiteral("2024-06-15"));
}

TEST_F(EditorTest, BirthDateFieldTakesOnlyDigitsAndSeparatorsAndShowsTheAge) {
    open();
    QLineEdit* date = field("BirthDate");
    EXPECT_EQ(date->placeholderText(), QStringLiteral("YYYY-MM-DD أو DD-MM-YYYY"));
    // The field drops letters and spaces as they are typed and keeps digits and '.', '/' and '-',
    // so "0a3/ 05.x2001-" becomes "03/05.2001-".
    type(date, QStringLiteral("0a3/ 05.x2001-"));
    EXPECT_EQ(date->text(), QStringLiteral("03/05.2001-"));
    auto* age = find<QLabel>(QStringLiteral("detailsPersonAgeLine"));
    // The mixed separators and the trailing '-' still read as 3 May 2001. Up to 15 June 2024 that
    // is 23 years, then 1 month to 3 June, then 12 days.
    EXPECT_EQ(shownText(age), shownAgeLine(23, 1, 12));
    retype(date, QStringLiteral("31-01-2024"));
    // 31 January 2024 gives 0 years; 4 months reach 31 May and 15 more days reach 15 June.
    EXPECT_EQ(shownText(age), shownAgeLine(0, 4, 15));
    retype(date, QStringLiteral("2024-06-16"));
    // A date after today has no age and hides the line, and so does an empty field.
    EXPECT_FALSE(age->isVisible());
    retype(date, QString());
    EXPECT_FALSE(age->isVisible());
}

TEST_F(EditorTest, FieldMessagesStandUnderTheirFields) {
    open();
    // An empty form is refused with one message for each required field; the birth date is
    // optional and shows none.
    EXPECT_FALSE(saveAndTakeDraft().has_value());
    EXPECT_EQ(error("Name"), QStringLiteral("يرجى إدخال الاسم"));
    EXPECT_EQ(error("NationalId"), QStringLiteral("يرجى إدخال رقم الهوية"));
    EXPECT_EQ(error("Relation"), QStringLiteral("يرجى اختيار صلة القرابة"));
    EXPECT_EQ(error("BirthDate"), QString());

    // A name made only of spaces counts as empty, and eight digits get the nine-digit message.
    type(field("Name"), QStringLiteral("   "));
    type(field("NationalId"), QStringLiteral("12345678"));
    EXPECT_FALSE(saveAndTakeDraft().has_value());
    EXPECT_EQ(error("Name"), QStringLiteral("يرجى إدخال الاسم"));
    EXPECT_EQ(error("NationalId"), QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام"));

    // Folded as the add-family screen folds them; an inner space still fails.
    retype(field("NationalId"), QStringLiteral("١٢٣٤ ٥٦٧٨٩"));
    EXPECT_FALSE(saveAndTakeDraft().has_value());
    EXPECT_EQ(error("NationalId"), QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام"));

    // Arabic-Indic and extended Arabic-Indic digits with outer spaces fold to ASCII and trim to
    // 123456789. The name is trimmed too, and a valid save clears the earlier id message.
    retype(field("NationalId"), QStringLiteral(" ١٢٣٤٥۶۷۸۹ "));
    retype(field("Name"), QStringLiteral(" منى "));
    choose(combo("Relation"), QStringLiteral("أم"));
    const std::optional<PersonDraft> draft = saveAndTakeDraft();
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->name, QStringLiteral("منى"));
    EXPECT_EQ(draft->nationalId, QStringLiteral("123456789"));
    EXPECT_EQ(error("NationalId"), QString());
}

TEST_F(EditorTest, NewMemberDraftCarriesEmptyTextsAndNoCodes) {
    open();
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("إضافة فرد"));
    fillMember();
    const std::optional<PersonDraft> draft = saveAndTakeDraft();
    ASSERT_TRUE(draft.has_value());
    // The whole draft is compared. Untouched texts come back as empty strings, and the flags and
    // code lists stay as a default PersonDraft holds them.
    PersonDraft expected;
    expected.name = QStringLiteral("ريم يوسف");
    expected.nationalId = QStringLiteral("300400501");
    expected.birthDate = QString();
    expected.gender = QString();
    expected.relationToHead = QStringLiteral("ابنة");
    expected.maritalStatus = QString();
    expected.notes = QString();
    EXPECT_EQ(*draft, expected);
    // A successful save also hides the dialog.
    EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(EditorTest, HeadRuleSwapsRelationForMaritalStatus) {
    open();
    fillMember();
    auto* relationRow = combo("Relation");
    auto* marital = combo("Marital");
    EXPECT_TRUE(relationRow->isVisible());
    EXPECT_FALSE(marital->isVisible());

    // Ticking Head hides the relation combo and shows marital status at its default value.
    // Unticking reverses this and empties the relation, so the save is refused until a relation is
    // chosen again.
    click(box(QStringLiteral("Head")));
    EXPECT_FALSE(relationRow->isVisible());
    EXPECT_TRUE(marital->isVisible());
    EXPECT_EQ(marital->value(), QStringLiteral("غير محدد"));
    choose(marital, QStringLiteral("متزوج/ة"));

    click(box(QStringLiteral("Head")));
    EXPECT_TRUE(relationRow->isVisible());
    EXPECT_FALSE(marital->isVisible());
    EXPECT_EQ(combo("Relation")->value(), QString()) << "the head's relation goes with the flag";
    EXPECT_EQ(dialog_->form().maritalStatus(), std::nullopt);
    EXPECT_FALSE(saveAndTakeDraft().has_value());
    EXPECT_EQ(error("Relation"), QStringLiteral("يرجى اختيار صلة القرابة"));

    // Chosen by hand, the head's relation is only a relation while the flag is off.
    choose(combo("Relation"), QStringLiteral("رب الأسرة"));
    std::optional<PersonDraft> member = saveAndTakeDraft();
    ASSERT_TRUE(member.has_value());
    EXPECT_FALSE(member->isHead);
    EXPECT_EQ(member->relationToHead, QStringLiteral("رب الأسرة"));
    EXPECT_EQ(member->maritalStatus, QString());

    // In a fresh dialog with the flag on, the draft takes the head relation text itself together
    // with the chosen marital status.
    open();
    fillMember();
    click(box(QStringLiteral("Head")));
    EXPECT_EQ(combo("Marital")->value(), QStringLiteral("غير محدد"));
    choose(combo("Marital"), QStringLiteral("أرمل/ة"));
    const std::optional<PersonDraft> draft = saveAndTakeDraft();
    ASSERT_TRUE(draft.has_value());
    EXPECT_TRUE(draft->isHead);
    EXPECT_EQ(draft->relationToHead, QStringLiteral("رب الأسرة"));
    EXPECT_EQ(draft->maritalStatus, QStringLiteral("أرمل/ة"));
}

TEST_F(EditorTest, GenderRuleHidesAndClearsPregnancyFlags) {
    // Opening a stored person switches the title and ticks pregnancy from the record; lactating is
    // ticked by hand so that both flags have something to clear.
    open(storedPerson());
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("تعديل فرد"));
    QCheckBox* pregnant = box(QStringLiteral("Pregnant"));
    QCheckBox* lactating = box(QStringLiteral("Lactating"));
    EXPECT_TRUE(pregnant->isVisible());
    EXPECT_TRUE(pregnant->isChecked());
    click(lactating);

    // Choosing the other gender hides both flags and unticks them. Switching back shows them
    // empty, and the draft saves both as false.
    choose(combo("Gender"), QStringLiteral("ذكر"));
    EXPECT_FALSE(pregnant->isVisible());
    EXPECT_FALSE(lactating->isVisible());
    choose(combo("Gender"), QStringLiteral("أنثى"));
    EXPECT_FALSE(pregnant->isChecked()) << "the flags were cleared, not hidden";
    choose(combo("Gender"), QStringLiteral("ذكر"));
    const std::optional<PersonDraft> draft = saveAndTakeDraft();
    ASSERT_TRUE(draft.has_value());
    EXPECT_FALSE(draft->isPregnant);
    EXPECT_FALSE(draft->isLactating);
    EXPECT_EQ(draft->gender, QStringLiteral("ذكر"));
}

TEST_F(EditorTest, StoredPersonOpensWithItsValues) {
    Person p = storedPerson();
    // Stored texts are trimmed on load: the gender matches its listed choice, and a relation not
    // among the choices is added as the last choice and selected.
    p.gender = QStringLiteral("  أنثى ");
    p.relationToHead = QStringLiteral(" قريب بعيد ");
    p.hasChronicDisease = true;  // flag without code rows
    // The three code lists are chronic, disability and war injury, in that order, as the summaries
    // below show. Disability codes are trimmed, folded to the listed code and stripped of repeats,
    // so " vis ", "MOB", "VIS" become VIS then MOB. The unknown "XYZ" is shown and saved as it is.
    open(p,
         PersonHealthCodes{{},
                           {QStringLiteral(" vis "), QStringLiteral("MOB"), QStringLiteral("VIS")},
                           {QStringLiteral("XYZ")}});
    EXPECT_EQ(field("Name")->text(), p.name);
    EXPECT_EQ(field("NationalId")->text(), p.nationalId);
    EXPECT_EQ(field("BirthDate")->text(), QStringLiteral("1988-02-10"));
    EXPECT_EQ(find<QPlainTextEdit>(QStringLiteral("detailsPersonNotes"))->toPlainText(), p.notes);
    EXPECT_EQ(combo("Gender")->value(), QStringLiteral("أنثى"));
    EXPECT_EQ(combo("Relation")->choices().last(), QStringLiteral("قريب بعيد"))
        << "an unlisted relation is offered last";
    EXPECT_EQ(combo("Relation")->currentText(), QStringLiteral("قريب بعيد"));

    EXPECT_TRUE(box(QStringLiteral("HasChronic"))->isChecked());
    EXPECT_EQ(shownText(summary(QStringLiteral("Chronic"))),
              QStringLiteral("لم يتم اختيار أنواع بعد"));
    EXPECT_EQ(shownText(summary(QStringLiteral("Disability"))), QStringLiteral("بصرية، حركية"));
    EXPECT_EQ(shownText(summary(QStringLiteral("WarInjury"))), QStringLiteral("XYZ"));

    const std::optional<PersonDraft> draft = saveAndTakeDraft();
    ASSERT_TRUE(draft.has_value());
    EXPECT_EQ(draft->relationToHead, QStringLiteral("قريب بعيد"));
    // The chronic flag was set with no code rows, so the kind shows the empty-choice summary and
    // saves "OTHER".
    EXPECT_THAT(draft->chronicDiseaseCodes, ElementsAre(QStringLiteral("OTHER")));
    EXPECT_THAT(draft->disabilityCodes, ElementsAre(QStringLiteral("VIS"), QStringLiteral("MOB")));
    EXPECT_THAT(draft->warInjuryCodes, ElementsAre(QStringLiteral("XYZ")));
    EXPECT_TRUE(draft->isPregnant);
    EXPECT_EQ(draft->notes, QStringLiteral("ملاحظة"));
}

TEST_F(EditorTest, ChoiceListKeepsTickOrderAndCancelChangesNothing) {
    open();
    fillMember();
    const QString key = QStringLiteral("WarInjury");
    auto* pick = find<QPushButton>(QStringLiteral("detailsPersonPick") + key);
    // The pick button stays hidden until its kind is ticked.
    EXPECT_FALSE(pick->isVisible());
    click(box(QStringLiteral("Has") + key));
    EXPECT_EQ(pick->text(), QStringLiteral("اختيار من القائمة"));
    EXPECT_EQ(shownText(summary(key)), QStringLiteral("لم يتم اختيار أنواع بعد"));

    pickCodes(key, {QStringLiteral("W2014"), QStringLiteral("AMP"), QStringLiteral("BURN"),
                    QStringLiteral("AMP")});  // the second AMP unticks it
    // The summary lists the ticked names in tick order, joined by the Arabic comma: W2014 then
    // BURN, since AMP was ticked and then unticked.
    EXPECT_EQ(shownText(summary(key)), QStringLiteral("إصابة حرب 2014، حروق"));

    // Cancelling after ticking SHRAP and unticking W2014 leaves the earlier choice untouched.
    pickCodes(key, {QStringLiteral("SHRAP"), QStringLiteral("W2014")}, false);
    EXPECT_EQ(shownText(summary(key)), QStringLiteral("إصابة حرب 2014، حروق"));

    click(pick);
    QPointer<QDialog> choice = shownDialog(dialog_.get(), QStringLiteral("healthSelectionDialog"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->windowTitle(), QStringLiteral("اختيار يعاني من إصابة حرب"));
    // Boxes appear in the choice list's own fixed order, not in tick order, and the current choice
    // is marked with '*'.
    QStringList boxes;
    for (QCheckBox* b : choice->findChildren<QCheckBox*>()) {
        boxes << b->objectName().mid(QStringLiteral("healthCode_").size()) +
                     (b->isChecked() ? "*" : "");
    }
    EXPECT_EQ(boxes.join(' '), QStringLiteral("AMP SHRAP BURN* FRAC PTSD INTF W2008 W2012 "
                                              "W2014* W2021 W2023 OTHER"));
    // Each choice reads from the right: its box and its Arabic name at the dialog's right side.
    testsupport::drainEvents(10);
    for (QCheckBox* b : choice->findChildren<QCheckBox*>()) {
        const testsupport::InkRows ink =
            testsupport::inkColumns(testsupport::rendered(b), b->rect());
        ASSERT_FALSE(ink.empty()) << b->objectName().toStdString();
        // For each box, both ink bounds mapped into the dialog must lie in its right half, and the
        // first one checked must lie within 60 pixels of the right edge.
        EXPECT_GT(b->mapTo(choice, QPoint(ink.bottom, 0)).x(), choice->width() - 60)
            << b->objectName().toStdString();
        EXPECT_GT(b->mapTo(choice, QPoint(ink.top, 0)).x(), choice->width() / 2)
            << b->objectName().toStdString();
    }
    // Escape closes the choice list. QPointer becomes null if the dialog was also deleted, so a
    // deleted list and a hidden one both pass.
    QTest::keyClick(choice, Qt::Key_Escape);
    testsupport::drainEvents(10);
    EXPECT_TRUE(!choice || !choice->isVisible());

    const std::optional<PersonDraft> draft = saveAndTakeDraft();
    ASSERT_TRUE(draft.has_value());
    // Escape changed nothing, so the confirmed choice is saved in tick order.
    EXPECT_THAT(draft->warInjuryCodes,
                ElementsAre(QStringLiteral("W2014"), QStringLiteral("BURN")));
}

TEST_F(EditorTest, TickedKindWithoutCodesSavesOtherAndUntickingEmptiesIt) {
    open();
    fillMember();
    // Disability is ticked and left without codes, so it saves "OTHER".
    click(box(QStringLiteral("HasDisability")));
    click(box(QStringLiteral("HasChronic")));
    pickCodes(QStringLiteral("Chronic"), {QStringLiteral("REN")});
    // Unticking Chronic hides its summary and drops REN, and ticking it again starts from the
    // empty choice. The final untick means the kind saves with no codes.
    click(box(QStringLiteral("HasChronic")));
    EXPECT_FALSE(summary(QStringLiteral("Chronic"))->isVisible());
    click(box(QStringLiteral("HasChronic")));
    EXPECT_EQ(shownText(summary(QStringLiteral("Chronic"))),
              QStringLiteral("لم يتم اختيار أنواع بعد"))
        << "unticking emptied the choice";
    click(box(QStringLiteral("HasChronic")));

    const std::optional<PersonDraft> draft = saveAndTakeDraft();
    ASSERT_TRUE(draft.has_value());
    EXPECT_THAT(draft->chronicDiseaseCodes, IsEmpty());
    EXPECT_THAT(draft->disabilityCodes, ElementsAre(QStringLiteral("OTHER")));
    // War injury was never ticked, so it stays empty rather than becoming "OTHER".
    EXPECT_THAT(draft->warInjuryCodes, IsEmpty());
}

TEST_F(EditorTest, CalendarOpensOnTheFieldsDateWithinItsRangeAndWritesIt) {
    open();
    type(field("BirthDate"), QStringLiteral("3/5/2001"));
    click(find<QToolButton>(QStringLiteral("detailsPersonCalendarButton")));
    QDialog* picker = shownDialog(dialog_.get(), QStringLiteral("birthDatePickerDialog"));
    ASSERT_NE(picker, nullptr);
    auto* calendar = picker->findChild<QCalendarWidget*>(QStringLiteral("birthDateCalendar"));
    // The calendar opens on the field's parsed date and allows dates from 1900-01-01 through
    // today.
    EXPECT_EQ(calendar->selectedDate(), QDate(2001, 5, 3));
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2024, 6, 15));
    calendar->setSelectedDate(QDate(1975, 1, 9));
    // Cancel leaves the typed text as it was, without rewriting it to the ISO form.
    click(picker->findChild<QPushButton*>(QStringLiteral("birthDatePickerCancel")));
    EXPECT_EQ(field("BirthDate")->text(), QStringLiteral("3/5/2001"));

    retype(field("BirthDate"), QStringLiteral("nonsense"));
    click(find<QToolButton>(QStringLiteral("detailsPersonCalendarButton")));
    picker = shownDialog(dialog_.get(), QStringLiteral("birthDatePickerDialog"));
    ASSERT_NE(picker, nullptr);
    calendar = picker->findChild<QCalendarWidget*>(QStringLiteral("birthDateCalendar"));
    // Text that cannot be read as a date opens the calendar on 2000-01-01.
    EXPECT_EQ(calendar->selectedDate(), QDate(2000, 1, 1));
    calendar->setSelectedDate(QDate(1975, 1, 9));
    click(picker->findChild<QPushButton*>(QStringLiteral("birthDatePickerConfirm")));
    // Confirming writes the ISO form, and the age line follows. From 9 January 1975 to 15 June
    // 2024 is 49 years, 5 months to 9 June and 6 days.
    EXPECT_EQ(field("BirthDate")->text(), QStringLiteral("1975-01-09"));
    EXPECT_EQ(shownText(find<QLabel>(QStringLiteral("detailsPersonAgeLine"))),
              shownAgeLine(49, 5, 6));
}

TEST_F(EditorTest, CalendarNeverOpensAfterToday) {
    // With today set to 1 June 1999, a 2000-01-01 starting point would lie in the future; the
    // calendar opens on today instead.
    open(std::nullopt, {}, QDateTime(QDate(1999, 6, 1), QTime(8, 0)));
    click(find<QToolButton>(QStringLiteral("detailsPersonCalendarButton")));
    QDialog* picker = shownDialog(dialog_.get(), QStringLiteral("birthDatePickerDialog"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->findChild<QCalendarWidget*>()->selectedDate(), QDate(1999, 6, 1));
}

TEST_F(EditorTest, TabOrderFollowsTheForm) {
    Person p = storedPerson();
    // The disability flag makes its pick button visible, so that button joins the chain. The other
    // pick buttons and the marital combo stay hidden and are skipped.
    p.hasDisability = true;
    open(p);
    QStringList order;
    QWidget* start = field("Name");
    QWidget* w = start;
    // Walks Qt's focus chain from the name field until it comes back to it or ends. It keeps only
    // visible, enabled widgets that Tab can reach and that have an object name, with the prefix
    // removed.
    do {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->objectName().isEmpty()) {
            order << w->objectName().remove(QStringLiteral("detailsPerson"));
        }
        w = w->nextInFocusChain();
    } while (w && w != start);
    EXPECT_EQ(order.join(' ').toStdString(),
              "Name NationalId BirthDate CalendarButton Gender Relation Head Pregnant Lactating "
              "HasChronic HasDisability PickDisability HasWarInjury Notes Cancel Save");
}

TEST_F(EditorTest, EnterSavesAndEscapeCancels) {
    open();
    fillMember();
    // Return in a field saves a valid form and finishes the future with a draft; Escape in an
    // edited person finishes it with none.
    QTest::keyClick(field("Name"), Qt::Key_Return);
    ASSERT_TRUE(dialog_->result().isFinished());
    EXPECT_TRUE(dialog_->result().result().has_value());

    open(storedPerson());
    QTest::keyClick(field("Name"), Qt::Key_Escape);
    ASSERT_TRUE(dialog_->result().isFinished());
    EXPECT_FALSE(dialog_->result().result().has_value());
}

TEST_F(EditorTest, ClosingWithoutAnAnswerGivesNoDraft) {
    open();
    fillMember();
    QFuture<std::optional<PersonDraft>> result = dialog_->result();
    // Destroying the dialog without an answer still finishes the future, with no draft, so a
    // waiting caller gets a result.
    dialog_.reset();
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().has_value());
}

}  // namespace
