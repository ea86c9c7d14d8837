/*
 * Drives the search screen inside the full app harness and checks what reaches the filter state:
 * the strict range checks, the mapping from form to model, the presets, the age and birth-date
 * preview with its categories, refilling the form from a stored filter, clearing, tags, the pick
 * dialogs, the live expected-result count and applying. Every test except the last goes through
 * SearchScreenTest. Its open() starts the app once on the family list, optionally replaces the
 * filter state, and then pushes the search page. Its helpers look widgets up by object name inside
 * the current screen. Tests that count families first write four families with seedRegister() and
 * read the applied result through filteredIds().
 */
#include "src/features/search/presentation/search_screen.h"

#include <gmock/gmock.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <functional>

#include "src/core/register/option_lists.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/home/presentation/family_list_screen.h"
#include "src/features/home/providers/filter_providers.h"
#include "src/features/search/presentation/search_picker_dialog.h"
#include "src/features/search/presentation/search_section_card.h"
#include "src/features/search/providers/search_providers.h"
#include "tests/app/app_harness.h"
#include "tests/support/widget_driver.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testsupport::AppHarness;
using testsupport::await;
using testsupport::type;
using testsupport::waitUntil;

// The text the expected-result line holds while a count is running. expectedCount() waits for it
// to go, and the restart test watches for its return.
const QString kCounting = QStringLiteral("جاري حساب النتائج...");
const QString kListLocation = QStringLiteral("/main/home");
// The search clock of every test; the register's ages are counted from the real date.
const QDate kToday(2025, 6, 15);

// Wraps a designated-initializer model in the shared const pointer the filter state holds, so a
// test names only the fields it sets.
FilterStateModelPtr model(FilterStateModel m) {
    return std::make_shared<const FilterStateModel>(std::move(m));
}

// The birthday lies 40 days in the past, so the person is exactly that many whole years old on the
// real date. This is the same date the register counts from.
QString bornYearsAgo(int years) {
    return QDate::currentDate().addYears(-years).addDays(-40).toString(Qt::ISODate);
}

// A left-to-right value as an Arabic line shows it: inside a left-to-right isolate.
QString ltr(const QString& value) {
    // U+2066 opens a left-to-right isolate and U+2069 closes it. The expected previews are built
    // with this, so a test states where each isolate sits.
    return QChar(0x2066) + value + QChar(0x2069);
}

// Removes both isolate marks, so most tests compare only the preview's words and values.
QString withoutIsolates(QString text) {
    return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}

// Public: the table-driven cases drive the screen through it.
class SearchScreenTest : public ::testing::Test {
  public:
    // Fixes the search clock at 9:30 on kToday. The approximate ages that the birth-date preview
    // derives, such as 23-24, then stay the same whatever day the tests run.
    void SetUp() override {
        app_.container().setState(searchClockProvider,
                                  SearchClock([] { return QDateTime(kToday, QTime(9, 30)); }));
    }

    // Opens the screen over the family list, with this filter state first when given.
    SearchScreen* open(FilterStateModelPtr state = {}) {
        // The app starts only once per test. A later open() pushes a new search page over the list
        // that the previous apply or back returned to.
        if (!started_) {
            app_.start();
            app_.go(kListLocation);
            started_ = true;
        }
        // The state is replaced before the push, so the new screen fills its form from this state.
        if (state) {
            app_.container().notifier(filterStateProvider).setState(std::move(state));
        }
        app_.router()->push(QStringLiteral("/search"));
        AppHarness::settle();
        // Null if the push left some other page on top; callers that need the screen assert on it.
        return screen();
    }

    SearchScreen* screen() { return qobject_cast<SearchScreen*>(app_.page()); }

    template <class W>
    W* find(const QString& name) {
        SearchScreen* s = screen();
        // EXPECT rather than ASSERT: a missing widget is reported with its object name, and the
        // helper still returns null for the caller to handle.
        W* widget = s ? s->findChild<W*>(name) : nullptr;
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    // Fields are line edits named by object name.
    QLineEdit* field(const char* name) { return find<QLineEdit>(QLatin1String(name)); }
    QString text(const char* name) {
        QLabel* label = find<QLabel>(QLatin1String(name));
        // Empty for a missing label, so a comparison fails instead of crashing.
        return label ? label->text() : QString();
    }
    // The age preview as shown, and its words and values without the isolates around the values
    // (ThePreviewIsolatesItsValues checks those).
    QString shownPreview() { return text("searchAgePreview"); }
    // Most tests compare this stripped form. ThePreviewIsolatesItsValues checks the marks
    // themselves.
    QString preview() { return withoutIsolates(shownPreview()); }
    QString category() { return text("searchAgeCategory"); }

    void set(const char* name, const QString& value) {
        // Cleared first so the field ends up holding only the new value. Each edit reaches the
        // screen as text changes, which can start a new count.
        if (QLineEdit* f = field(name)) {
            f->clear();
            type(f, value);
        }
    }
    void click(const char* name) {
        if (auto* button = find<QAbstractButton>(QLatin1String(name))) {
            button->click();
        }
        // Settles even when the button is missing, so the screen's reaction to the click has
        // finished before the next check. That reaction may be a rebuild, an opened dialog or a
        // route change.
        AppHarness::settle();
    }
    void choose(const char* selector, const QString& option) {
        // Options are chosen by their shown text, through the driver's helper for this combo box
        // type.
        if (auto* box = find<KeepValueComboBox>(QLatin1String(selector))) {
            testsupport::choose(box, option);
        }
    }
    bool checked(const char* name) {
        auto* box = find<QAbstractButton>(QLatin1String(name));
        // False both for a missing button and for an unchecked one. The failed find() expectation
        // tells the two apart.
        return box && box->isChecked();
    }
    bool sectionOpen(const char* name) {
        auto* card = find<SearchSectionCard>(QLatin1String(name));
        return card && card->isOpen();
    }
    // Only the direct Chip children of the tag row count, in their order, so the result compares
    // element by element with an expected list.
    QStringList tags() {
        QStringList texts;
        if (auto* row = find<QWidget>(QStringLiteral("searchTags"))) {
            for (const Chip* chip : row->findChildren<Chip*>(Qt::FindDirectChildrenOnly)) {
                texts.append(chip->text());
            }
        }
        return texts;
    }
    // Any rebuild of the screen; flipping a section twice leaves the form as it was.
    void rebuildScreen() {
        click("searchFamilySectionHeader");
        click("searchFamilySectionHeader");
    }

    // The filter as the container holds it. The screen replaces it only through a successful apply
    // or a clear.
    FilterStateModelPtr state() { return app_.container().read(filterStateProvider); }

    // Presses "عرض النتائج" and gives the message it showed, if any. The message is read at
    // once: it lasts four seconds, which a loaded machine can spend settling.
    QString apply() {
        if (auto* button = find<QAbstractButton>(QStringLiteral("searchApplyButton"))) {
            button->click();
        }
        const QString message = app_.messageText();
        AppHarness::settle();
        // An empty result means no message was shown. The tests pair it with a check that the
        // screen closed or that the state changed.
        return message;
    }

    // Only a visible dialog counts as the open picker, so a hidden one left among the children
    // reads as closed. This is how tests see that Done, Cancel, Escape or Return closed it.
    SearchPickerDialog* picker() {
        SearchScreen* s = screen();
        if (!s) {
            return nullptr;
        }
        for (SearchPickerDialog* dialog : s->findChildren<SearchPickerDialog*>()) {
            if (dialog->isVisible()) {
                return dialog;
            }
        }
        return nullptr;
    }
    // Rows are check boxes named by their zero-based index, so tick(3) clicks the fourth row. Each
    // click toggles the row, so ticking the same row twice clears it again.
    void tick(int row) {
        SearchPickerDialog* dialog = picker();
        ASSERT_NE(dialog, nullptr);
        auto* box = dialog->findChild<QCheckBox*>(QStringLiteral("searchPickerRow_%1").arg(row));
        ASSERT_NE(box, nullptr) << row;
        box->click();
    }
    void pickerButton(const char* name) {
        SearchPickerDialog* dialog = picker();
        ASSERT_NE(dialog, nullptr);
        // Done and Cancel are found by object name inside the open dialog. Settling afterwards
        // lets the screen take the ticks and redraw its summary line.
        dialog->findChild<QPushButton*>(QLatin1String(name))->click();
        AppHarness::settle();
    }

    // The expected-result line once its count has come back.
    QString expectedCount() {
        QLabel* line = find<QLabel>(QStringLiteral("searchExpectedResults"));
        if (!line) {
            return {};
        }
        // If the wait runs out, the placeholder is returned itself, and the caller's comparison
        // then fails with that text.
        waitUntil([&] { return line->text() != kCounting; });
        return line->text();
    }

    qint64 family(const QString& head, const QString& id, const QString& housing,
                  const QVector<PersonDraft>& members, const QString& preAddress = {}) {
        // The repository from the harness container. Families written here are what the screen's
        // count and the filtered-families provider read.
        auto repository = app_.container().read(familyRepositoryProvider);
        FamilyDraft draft;
        draft.headName = head;
        draft.headId = id;
        draft.housingStatus = housing;
        // Only one seeded family gets a pre-displacement address. The others leave it unset, which
        // is what the address cases rely on.
        if (!preAddress.isEmpty()) {
            draft.preDisplacementAddress = preAddress;
        }
        // createFamilyOnly gives the new family's id, which savePerson needs to attach each
        // member. Every write is awaited, so the register is complete before any screen counts.
        const qint64 familyId = await(repository->createFamilyOnly(draft));
        for (const PersonDraft& person : members) {
            await(repository->savePerson(person, familyId));
        }
        return familyId;
    }

    static PersonDraft person(const char* name, const char* id, const char* relation,
                              const char* gender, int age) {
        PersonDraft p;
        p.name = QString::fromUtf8(name);
        p.nationalId = QString::fromUtf8(id);
        p.relationToHead = QString::fromUtf8(relation);
        p.gender = QString::fromUtf8(gender);
        p.birthDate = bornYearsAgo(age);
        // isHead is derived from the relation text, so in the seeded register the head flag and
        // the head relation always agree.
        p.isHead = p.relationToHead == QStringLiteral("رب الأسرة");
        return p;
    }

    // Four families: a young family with a pregnant wife and a baby son, an old woman with
    // high blood pressure, a father with a war injury and a small daughter, a woman of 52.
    void seedRegister() {
        // The 36-year-old wife is the only pregnant person, so the pregnant preset finds the young
        // family alone.
        PersonDraft wife = person("سارة", "100200301", "زوج/زوجة", "أنثى", 36);
        wife.isPregnant = true;
        young = family(QStringLiteral("أحمد"), QStringLiteral("100200300"),
                       QStringLiteral("خيمة جاهزة"),
                       {person("أحمد", "100200300", "رب الأسرة", "ذكر", 41), wife,
                        person("علي", "100200302", "ابن", "ذكر", 1)});
        // Aged 67 with HYPER, she is the only person over 60 and the only one with a chronic
        // disease.
        PersonDraft widow = person("خديجة", "200300400", "رب الأسرة", "أنثى", 67);
        widow.chronicDiseaseCodes = {QStringLiteral("HYPER")};
        old = family(QStringLiteral("خديجة"), QStringLiteral("200300400"), QStringLiteral("إيجار"),
                     {widow});
        // The only war injury. His daughter of 4, with the young family's son of 1, makes two
        // families with a child under five.
        PersonDraft father = person("يوسف", "300400500", "رب الأسرة", "ذكر", 29);
        father.warInjuryCodes = {QStringLiteral("AMP")};
        injured = family(QStringLiteral("يوسف"), QStringLiteral("300400500"),
                         QStringLiteral("مدرسة / مركز إيواء"),
                         {father, person("ريم", "300400501", "ابنة", "أنثى", 4)});
        // The only pre-displacement address. At 52 she and the 67-year-old widow are the two
        // people aged 50 or more, which the age counts below use.
        alone = family(
            QStringLiteral("منى"), QStringLiteral("400500600"), QStringLiteral("منزل متضرّر جزئيًا"),
            {person("منى", "400500600", "رب الأسرة", "أنثى", 52)}, QStringLiteral("غزة - الرمال"));
    }

    // Records each value the filtered-families provider reports and waits until the latest one
    // holds data. It then returns the family ids in the provider's order. The Applying cases
    // expect the highest id, the last family created, first.
    QVector<qint64> filteredIds() {
        using Value = vasync::AsyncValue<QVector<Family>>;
        std::optional<Value> latest;
        auto sub = app_.container().listen(
            filteredFamiliesProvider(std::nullopt),
            [&](const Value&, const Value& next) { latest = next; }, true);
        EXPECT_TRUE(waitUntil([&] { return latest && latest->isData(); }));
        QVector<qint64> ids;
        if (latest && latest->isData()) {
            for (const Family& f : latest->value()) {
                ids << f.id;
            }
        }
        return ids;
    }

    AppHarness app_;
    bool started_ = false;
    // Ids of the seeded families, which stay 0 until seedRegister() runs.
    qint64 young = 0;
    qint64 old = 0;
    qint64 injured = 0;
    qint64 alone = 0;
};

// --- strict checks -------------------------------------------------------------------------

struct CheckCase {
    // Becomes the test name after non-alphanumeric characters are replaced.
    const char* name;
    // Object names and values, typed in this order.
    std::vector<std::pair<const char*, QString>> fields;
    // Switches the form to birth-date mode before typing.
    bool byBirthDate;
    // The message the rejected apply must show.
    QString message;
};

class StrictChecks : public SearchScreenTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(StrictChecks, ShowTheirMessageAndLeaveFilterAndScreenAsTheyWere) {
    const CheckCase& c = GetParam();
    // An applied housing filter is already in place, so the test can see that a rejected apply
    // leaves it rather than emptying or replacing it.
    const FilterStateModelPtr before = model({.housingStatus = QStringLiteral("إيجار")});
    ASSERT_NE(open(before), nullptr);
    // Both sections are opened so every field a case names is visible while it is typed into.
    click("searchPersonsSectionHeader");
    click("searchFamilySectionHeader");
    if (c.byBirthDate) {
        click("searchByBirthDate");
    }
    for (const auto& [name, value] : c.fields) {
        set(name, value);
    }
    // Each rejection shows its message while the screen stays open, and the state, the typed text
    // and the enabled apply button all stay as they were.
    EXPECT_EQ(apply(), c.message);
    EXPECT_NE(screen(), nullptr) << "the screen stays open";
    EXPECT_EQ(state(), before);
    for (const auto& [name, value] : c.fields) {
        EXPECT_EQ(field(name)->text(), value) << "the form is unchanged";
    }
    // The button stays usable, so the user can correct the form and apply again.
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("searchApplyButton"))->isEnabled());
}

// The second case uses Arabic-Indic and Extended Arabic-Indic digits, which parse to 5 and 3 just
// as Latin digits do. The third has both ranges reversed and expects only the members message,
// which shows that member counts are checked before ages. Birth-date mode with nothing typed is
// rejected as an invalid date rather than applied as no bound.
INSTANTIATE_TEST_SUITE_P(
    Messages, StrictChecks,
    ::testing::Values(
        CheckCase{
            "members",
            {{"searchMembersMin", QStringLiteral("5")}, {"searchMembersMax", QStringLiteral("3")}},
            false,
            QStringLiteral("تحقّق من ترتيب عدد الأفراد.")},
        CheckCase{
            "members in Arabic-Indic digits",
            {{"searchMembersMin", QStringLiteral("٥")}, {"searchMembersMax", QStringLiteral("۳")}},
            false,
            QStringLiteral("تحقّق من ترتيب عدد الأفراد.")},
        CheckCase{"members before ages",
                  {{"searchMembersMin", QStringLiteral("5")},
                   {"searchMembersMax", QStringLiteral("3")},
                   {"searchMinAge", QStringLiteral("30")},
                   {"searchMaxAge", QStringLiteral("20")}},
                  false,
                  QStringLiteral("تحقّق من ترتيب عدد الأفراد.")},
        CheckCase{"ages",
                  {{"searchMinAge", QStringLiteral("30")}, {"searchMaxAge", QStringLiteral("20")}},
                  false,
                  QStringLiteral("تحقّق من ترتيب العمر.")},
        CheckCase{"birth date without a from-year",
                  {{"searchDobToYear", QStringLiteral("2000")},
                   {"searchDobFromMonth", QStringLiteral("4")}},
                  true,
                  QStringLiteral("تاريخ الميلاد غير صالح.")},
        CheckCase{"birth date all empty", {}, true, QStringLiteral("تاريخ الميلاد غير صالح.")},
        CheckCase{"birth year not a number",
                  {{"searchDobFromYear", QStringLiteral("19x0")},
                   {"searchDobToYear", QStringLiteral("2000")}},
                  true,
                  QStringLiteral("تاريخ الميلاد غير صالح.")},
        // Dates before year 0 compare the wrong way round as text; the validity test
        // catches what the checks let through.
        CheckCase{"bounds that fail the validity test",
                  {{"searchDobFromYear", QStringLiteral("-5")},
                   {"searchDobToYear", QStringLiteral("-3")}},
                  true,
                  QStringLiteral("تأكد من القيم: الحدود غير صحيحة.")}),
    [](const auto& info) {
        // Replaces every non-alphanumeric byte with an underscore to make a valid gtest name, so
        // "members before ages" becomes members_before_ages.
        std::string name = info.param.name;
        for (char& ch : name) {
            // The cast keeps bytes of multibyte characters non-negative, as std::isalnum requires.
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// Only a minimum member count and equal age bounds are given. A missing upper bound and a minimum
// equal to the maximum are both accepted.
TEST_F(SearchScreenTest, OneSidedAndArabicIndicBoundsAreAccepted) {
    open();
    set("searchMembersMin", QStringLiteral("٥"));
    set("searchMinAge", QStringLiteral("۱۸"));
    set("searchMaxAge", QStringLiteral("18"));
    EXPECT_EQ(apply(), QString());
    EXPECT_EQ(app_.location(), kListLocation) << "the screen closed";
    // ٥ in Arabic-Indic digits reaches the model as 5.
    EXPECT_EQ(state()->membersMin, 5);
    // A blank maximum becomes no bound rather than zero.
    EXPECT_EQ(state()->membersMax, std::nullopt);
    // ۱۸ in Extended Arabic-Indic digits gives 18, equal to the Latin maximum.
    EXPECT_EQ(state()->ageMin, 18);
    EXPECT_EQ(state()->ageMax, 18);
}

// --- the form's model ----------------------------------------------------------------------

TEST_F(SearchScreenTest, TheFormBecomesTheModelTrimmedWithFlagsTrueOrAbsent) {
    open();
    // Opens the family section, where most of the fields typed below live.
    click("searchFamilySectionHeader");
    set("searchMembersMin", QStringLiteral(" 2 "));
    choose("searchHousingStatus", QStringLiteral("إيجار"));
    choose("searchMaritalHead", QStringLiteral("أرمل/ة"));
    set("searchPreAddr", QStringLiteral("  غزة "));
    set("searchPostAddr", QStringLiteral("رفح"));
    choose("searchWorkStatus", QStringLiteral("يعمل"));
    choose("searchAccommodation", QStringLiteral("نازح"));
    set("searchWorkType", QStringLiteral(" نجار"));
    set("searchFamilyNotes", QStringLiteral("خيمة "));
    choose("searchGender", QStringLiteral("أنثى"));
    set("searchPersonNotes", QStringLiteral("القدم"));
    // Lactating is switched on once. Disability is switched on and then off again, so it must come
    // out absent rather than false.
    click("searchLactating");
    click("searchHasDisability");
    click("searchHasDisability");

    // Text fields reach the model trimmed: " 2 " becomes 2 and "  غزة " becomes غزة.
    EXPECT_EQ(apply(), QString());
    const FilterStateModelPtr m = state();
    EXPECT_EQ(m->membersMin, 2);
    EXPECT_EQ(m->housingStatus, QStringLiteral("إيجار"));
    EXPECT_EQ(m->headMaritalStatus, QStringLiteral("أرمل/ة"));
    EXPECT_EQ(m->preDisplacementAddress, QStringLiteral("غزة"));
    EXPECT_EQ(m->postDisplacementAddress, QStringLiteral("رفح"));
    EXPECT_EQ(m->workStatus, QStringLiteral("يعمل"));
    EXPECT_EQ(m->accommodationStatus, QStringLiteral("نازح"));
    EXPECT_EQ(m->typeWork, QStringLiteral("نجار"));
    EXPECT_EQ(m->familyNotes, QStringLiteral("خيمة"));
    EXPECT_EQ(m->gender, QStringLiteral("أنثى"));
    EXPECT_EQ(m->personNotes, QStringLiteral("القدم"));
    EXPECT_EQ(m->isLactating, true);
    EXPECT_EQ(m->isPregnant, std::nullopt) << "never false";
    EXPECT_EQ(m->hasDisability, std::nullopt) << "switched on and off again";
    EXPECT_EQ(m->hasChronicDisease, std::nullopt);
    // With no relation picked the mode stays 0. The relation tests show it becomes 1 once any
    // relation is chosen.
    EXPECT_EQ(m->relationMode, 0);
    // Neither ages nor birth dates were typed, so both kinds of bound stay absent.
    EXPECT_EQ(m->ageMin, std::nullopt);
    EXPECT_EQ(m->birthDateFrom, std::nullopt);
}

TEST_F(SearchScreenTest, AllAndUnspecifiedSetNoCriterion) {
    open();
    click("searchFamilySectionHeader");
    click("searchPersonsSectionHeader");
    // The "all" and "unspecified" entries each map to no criterion, not to a stored text.
    choose("searchHousingStatus", QStringLiteral("الكل"));
    choose("searchMaritalHead", QStringLiteral("غير محدد"));
    choose("searchWorkStatus", QStringLiteral("غير محدد"));
    choose("searchGender", QStringLiteral("الكل"));
    set("searchPostAddr", QStringLiteral("رفح"));
    // The post-displacement address is a real criterion, so the applied model is not the empty one
    // and the second open has something to refill from.
    EXPECT_EQ(apply(), QString());
    EXPECT_EQ(state()->housingStatus, std::nullopt);
    EXPECT_EQ(state()->headMaritalStatus, std::nullopt);
    EXPECT_EQ(state()->workStatus, std::nullopt);
    EXPECT_EQ(state()->gender, std::nullopt);

    // The second screen fills from the applied state. Choosing the unspecified housing entry again
    // still gives no housing criterion, and the address passes through untouched.
    open();
    choose("searchHousingStatus", QStringLiteral("غير محدد"));
    EXPECT_EQ(apply(), QString());
    EXPECT_EQ(state()->housingStatus, std::nullopt);
    EXPECT_EQ(state()->postDisplacementAddress, QStringLiteral("رفح")) << "filled from the state";
}

TEST_F(SearchScreenTest, HealthCodesCountOnlyWhileTheirSwitchIsOn) {
    open();
    click("searchHealthSectionHeader");
    // A code pick button stays disabled until its switch is on.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("searchDiseasePickButton"))->isEnabled());
    click("searchHasDisease");
    ASSERT_TRUE(find<QPushButton>(QStringLiteral("searchDiseasePickButton"))->isEnabled());
    click("searchDiseasePickButton");
    // Rows 0 and 4 of the disease list; the model receives their codes in list order.
    tick(0);
    tick(4);
    pickerButton("searchPickerDone");
    click("searchHasWarInjury");
    click("searchWarInjuryPickButton");
    tick(1);
    pickerButton("searchPickerDone");
    // Switching war injury off keeps the picked code shown, but drops both the flag and its codes
    // from the applied model.
    click("searchHasWarInjury");
    EXPECT_EQ(text("searchWarInjuryLine"), QStringLiteral("شظايا")) << "kept while off";
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("searchWarInjuryPickButton"))->isEnabled());
    // Disability is switched on with no code picked.
    click("searchHasDisability");

    EXPECT_EQ(apply(), QString());
    EXPECT_EQ(state()->hasChronicDisease, true);
    EXPECT_THAT(state()->chronicDiseaseCodes, ElementsAre("DIAB", "REN"));
    EXPECT_EQ(state()->hasWarInjury, std::nullopt);
    EXPECT_TRUE(state()->warInjuryCodes.isEmpty());
    EXPECT_EQ(state()->hasDisability, true) << "the flag alone, with no code chosen";
    EXPECT_TRUE(state()->disabilityCodes.isEmpty());
}

TEST_F(SearchScreenTest, ChosenRelationsReachTheFilterAsThemselves) {
    open();
    click("searchPersonsSectionHeader");
    click("searchRelationsButton");
    // Rows 8 and 7 are ticked in reverse, yet the line and the model both list them in the
    // picker's order.
    tick(8);  // آخر
    tick(7);  // أخت
    pickerButton("searchPickerDone");
    EXPECT_EQ(text("searchRelationsLine"), QStringLiteral("أخت • آخر")) << "in the list's order";
    EXPECT_EQ(apply(), QString());
    EXPECT_THAT(state()->relations, ElementsAre(QStringLiteral("أخت"), QStringLiteral("آخر")));
    // Picking any relation sets the mode to 1.
    EXPECT_EQ(state()->relationMode, 1);
}

TEST_F(SearchScreenTest, EveryRelationNameOfThePickerGivesItself) {
    open();
    click("searchRelationsButton");
    // All nine rows are ticked. Each name must come back unchanged as the relation option at the
    // same index.
    for (int row = 0; row < 9; ++row) {
        tick(row);
    }
    pickerButton("searchPickerDone");
    EXPECT_EQ(apply(), QString());
    EXPECT_THAT(state()->relations, ElementsAreArray(relationOptions()));
}

// Relations held by the filter state (made elsewhere, or typed in another form) go through
// the relation keys when the filter is applied again.
TEST_F(SearchScreenTest, RelationTextsAreRecognisedByTheirFirstMatchingKey) {
    // Each stored text maps to the canonical relation whose key it matches first. Case is ignored
    // ("My WIFE", "CHILD") and so are diacritics (the head text with its marks). A key can be
    // found inside a longer text, so a text holding two keys takes the key tried first. Texts that
    // match no key, such as a lone tatweel or bare punctuation, are dropped.
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral("My WIFE"), QStringLiteral("زوج/زوجة")},
        {QStringLiteral("ربّ الأُسرة"), QStringLiteral("رب الأسرة")},
        {QStringLiteral("رب"), QStringLiteral("رب الأسرة")},
        {QStringLiteral("رب البيت"), QStringLiteral("رب الأسرة")},
        {QStringLiteral("Head of household"), QStringLiteral("رب الأسرة")},
        {QStringLiteral("husband"), QStringLiteral("زوج/زوجة")},
        {QStringLiteral("زوجة الابن"), QStringLiteral("زوج/زوجة")},
        {QStringLiteral("بنت"), QStringLiteral("ابنة")},
        {QStringLiteral("طفلة"), QStringLiteral("ابنة")},
        {QStringLiteral("Daughter"), QStringLiteral("ابنة")},
        {QStringLiteral("ابن الأخ"), QStringLiteral("ابن")},
        {QStringLiteral("ولد"), QStringLiteral("ابن")},
        {QStringLiteral("CHILD"), QStringLiteral("ابن")},
        {QStringLiteral("الأب"), QStringLiteral("أب")},
        {QStringLiteral("Dad"), QStringLiteral("أب")},
        {QStringLiteral("ماما"), QStringLiteral("أم")},
        {QStringLiteral("إم"), QStringLiteral("أم")},
        {QStringLiteral("sister"), QStringLiteral("أخت")},
        {QStringLiteral("الأخ"), QStringLiteral("أخ")},
        {QStringLiteral("brother"), QStringLiteral("أخ")},
        {QStringLiteral("جار"), QStringLiteral("آخر")},
        {QStringLiteral("ـ"), std::nullopt},
        {QStringLiteral(" - / "), std::nullopt},
    };
    // Every input goes into the state unchanged. expected keeps only the mapped ones, in input
    // order, because unmatched texts disappear from the applied list.
    QStringList inputs;
    QStringList expected;
    for (const auto& [input, output] : cases) {
        inputs << input;
        if (output) {
            expected << *output;
        }
    }
    // relationMode 1 so the stored relations count as chosen.
    open(model({.relations = inputs, .relationMode = 1}));
    click("searchPersonsSectionHeader");
    // Before applying, the line shows the stored texts verbatim and unmapped.
    EXPECT_EQ(text("searchRelationsLine"), inputs.join(QStringLiteral(" • ")));
    EXPECT_EQ(apply(), QString());
    EXPECT_THAT(state()->relations, ElementsAreArray(expected));
}

TEST_F(SearchScreenTest, HeadMaritalStatusIsRecognisedByItsFirstMatchingKey) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {QStringLiteral("Married"), QStringLiteral("متزوج/ة")},
        {QStringLiteral("متزوجة"), QStringLiteral("متزوج/ة")},
        {QStringLiteral("أعزب"), QStringLiteral("عزباء/أعزب")},
        {QStringLiteral("not married"), QStringLiteral("عزباء/أعزب")},
        {QStringLiteral("متعدد الزوجات"), QStringLiteral("متعدد الأزواج")},
        {QStringLiteral("مطلّقة"), QStringLiteral("مطلق/ة")},
        {QStringLiteral("Divorced"), QStringLiteral("مطلق/ة")},
        {QStringLiteral("أرملة"), QStringLiteral("أرمل/ة")},
        {QStringLiteral("WIDOW"), QStringLiteral("أرمل/ة")},
        {QStringLiteral("منفصلة"), QStringLiteral("مهجور/ة")},
        {QStringLiteral("separated"), QStringLiteral("مهجور/ة")},
        {QStringLiteral("مهجورة"), QStringLiteral("مهجور/ة")},
        {QStringLiteral("غير محدد"), std::nullopt},
        {QStringLiteral("اختر…"), std::nullopt},
        {QStringLiteral("Unknown"), std::nullopt},
        {QStringLiteral("خطوبة"), std::nullopt},
    };
    // Each input gets its own screen, opened over this case's model.
    for (const auto& [input, output] : cases) {
        SCOPED_TRACE(input.toStdString());
        // Another criterion keeps the applied model from being the empty one.
        open(model({.headMaritalStatus = input, .workStatus = QStringLiteral("يعمل")}));
        EXPECT_EQ(apply(), QString());
        // English words, feminine forms and near spellings map to the list's canonical entry. The
        // placeholders, "Unknown" and a word that matches no key give no status at all.
        EXPECT_EQ(state()->headMaritalStatus, output);
    }
}

// --- presets -------------------------------------------------------------------------------

struct PresetCase {
    // Each case names a preset button and what the form shows after it is pressed. This covers the
    // age fields, the relation line and the gender value, which health and pregnancy switches end
    // up on, and which of the persons and health sections are open. It ends with the preview, the
    // category and the tags.
    const char* button;
    QString minAge;
    QString maxAge;
    QString relations;
    QString gender;
    std::vector<const char*> switchedOn;
    std::vector<const char*> opened;
    QString preview;
    QString category;
    QStringList tags;
};

class Presets : public SearchScreenTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(Presets, EmptyTheFormAndFillTheirCriteria) {
    const PresetCase& c = GetParam();
    // A state that touches family, person, health and birth-date fields. The test can then see a
    // preset clear each of them from the form while leaving the state itself alone.
    const FilterStateModelPtr before = model({
        .housingStatus = QStringLiteral("إيجار"),
        .membersMin = 3,
        .familyNotes = QStringLiteral("ملاحظة"),
        .gender = QStringLiteral("ذكر"),
        .relations = {QStringLiteral("أب")},
        .relationMode = 1,
        .isLactating = true,
        .hasDisability = true,
        .disabilityCodes = {QStringLiteral("MOB")},
        .birthDateFrom = QStringLiteral("1990-01-01"),
        .birthDateTo = QStringLiteral("1999-12-31"),
    });
    open(before);
    // The family section is opened by hand, to show that a preset leaves open a section it does
    // not need.
    click("searchFamilySectionHeader");
    click(c.button);

    EXPECT_EQ(state(), before) << "a preset only fills the form";
    // Every preset leaves the form in age mode, including those without an age, so the stored
    // birth-date bounds leave the form.
    EXPECT_TRUE(checked("searchByAge"));
    EXPECT_EQ(field("searchMinAge")->text(), c.minAge);
    EXPECT_EQ(field("searchMaxAge")->text(), c.maxAge);
    // Fields filled from the state, plus the birth-date parts, all end up empty.
    for (const char* name : {"searchDobFromYear", "searchDobToDay", "searchMembersMin",
                             "searchFamilyNotes", "searchPreAddr"}) {
        EXPECT_EQ(field(name)->text(), QString()) << name;
    }
    EXPECT_EQ(find<KeepValueComboBox>(QStringLiteral("searchHousingStatus"))->value(), QString());
    EXPECT_EQ(find<KeepValueComboBox>(QStringLiteral("searchGender"))->value(), c.gender);
    EXPECT_EQ(text("searchRelationsLine"), c.relations);
    for (const char* name : {"searchHasDisease", "searchHasDisability", "searchHasWarInjury",
                             "searchPregnant", "searchLactating"}) {
        // Whether this switch is among the case's switched-on names, compared as text because the
        // names are separate C strings.
        const bool on = std::find_if(c.switchedOn.begin(), c.switchedOn.end(), [&](const char* n) {
                            return QLatin1String(n) == QLatin1String(name);
                        }) != c.switchedOn.end();
        EXPECT_EQ(checked(name), on) << name;
    }
    // The disability line returns to its empty text, so the stored MOB code is gone from the form.
    EXPECT_EQ(text("searchDisabilityLine"), QStringLiteral("لم تُحدّد أنواع بعد"));
    EXPECT_TRUE(sectionOpen("searchFamilySection")) << "other sections keep their state";
    // Only the sections the preset needs are opened. The other sections stay closed.
    for (const char* section : {"searchPersonsSection", "searchHealthSection"}) {
        const bool opened = std::find_if(c.opened.begin(), c.opened.end(), [&](const char* n) {
                                return QLatin1String(n) == QLatin1String(section);
                            }) != c.opened.end();
        EXPECT_EQ(sectionOpen(section), opened) << section;
    }
    EXPECT_EQ(preview(), c.preview);
    EXPECT_EQ(category(), c.category);
    EXPECT_EQ(tags(), c.tags);
}

// childrenUnderTwo sets ages 0 to 1 with son and daughter as relations. elderly sets a minimum of
// 60 and no maximum. The health presets switch one flag and open the health section. pregnant sets
// the female gender and the pregnant switch, and opens both sections. The name lambda drops the 13
// characters of "searchPreset_", so the test names read childrenUnderTwo and the like.
INSTANTIATE_TEST_SUITE_P(
    EachPreset, Presets,
    ::testing::Values(PresetCase{"searchPreset_childrenUnderTwo",
                                 QStringLiteral("0"),
                                 QStringLiteral("1"),
                                 QStringLiteral("ابن • ابنة"),
                                 QString(),
                                 {},
                                 {"searchPersonsSection"},
                                 QStringLiteral("الأعمار: من 0 إلى 1 سنة"),
                                 QStringLiteral("الفئة: طفولة مبكرة"),
                                 {QStringLiteral("قرابة"), QStringLiteral("العمر")}},
                      PresetCase{"searchPreset_elderly",
                                 QStringLiteral("60"),
                                 QString(),
                                 QStringLiteral("لم تُحدّد صلات بعد"),
                                 QString(),
                                 {},
                                 {"searchPersonsSection"},
                                 QStringLiteral("الأعمار: من 60 سنة فما فوق"),
                                 QStringLiteral("الفئة: مسنون"),
                                 {QStringLiteral("العمر")}},
                      PresetCase{"searchPreset_chronicDisease",
                                 QString(),
                                 QString(),
                                 QStringLiteral("لم تُحدّد صلات بعد"),
                                 QString(),
                                 {"searchHasDisease"},
                                 {"searchHealthSection"},
                                 QStringLiteral("الأعمار: —"),
                                 QStringLiteral("الفئة: —"),
                                 {QStringLiteral("صحة")}},
                      PresetCase{"searchPreset_warInjury",
                                 QString(),
                                 QString(),
                                 QStringLiteral("لم تُحدّد صلات بعد"),
                                 QString(),
                                 {"searchHasWarInjury"},
                                 {"searchHealthSection"},
                                 QStringLiteral("الأعمار: —"),
                                 QStringLiteral("الفئة: —"),
                                 {QStringLiteral("صحة")}},
                      PresetCase{"searchPreset_pregnant",
                                 QString(),
                                 QString(),
                                 QStringLiteral("لم تُحدّد صلات بعد"),
                                 QStringLiteral("أنثى"),
                                 {"searchPregnant"},
                                 {"searchPersonsSection", "searchHealthSection"},
                                 QStringLiteral("الأعمار: —"),
                                 QStringLiteral("الفئة: —"),
                                 {QStringLiteral("الجنس"), QStringLiteral("حامل")}}),
    [](const auto& info) { return std::string(info.param.button).substr(13); });

TEST_F(SearchScreenTest, PresetButtonsReadAsTheirGroups) {
    open();
    const std::pair<const char*, QString> buttons[] = {
        {"searchPreset_childrenUnderTwo", QStringLiteral("أطفال أقل من سنتين")},
        {"searchPreset_elderly", QStringLiteral("كبار سن")},
        {"searchPreset_chronicDisease", QStringLiteral("أمراض مزمنة")},
        {"searchPreset_warInjury", QStringLiteral("إصابات حرب")},
        {"searchPreset_pregnant", QStringLiteral("حامل")},
    };
    // Each preset button is labelled with the group it selects.
    for (const auto& [name, label] : buttons) {
        EXPECT_EQ(find<QPushButton>(QLatin1String(name))->text(), label);
    }
}

TEST_F(SearchScreenTest, AnAppliedPresetSelectsItsGroup) {
    seedRegister();
    open();
    // Applying gives ages 0 to 1 among sons and daughters. Only the 1-year-old son of the young
    // family qualifies, since the injured family's daughter is 4.
    click("searchPreset_childrenUnderTwo");
    EXPECT_EQ(apply(), QString());
    EXPECT_EQ(state()->ageMin, 0);
    EXPECT_EQ(state()->ageMax, 1);
    EXPECT_THAT(state()->relations, ElementsAre(QStringLiteral("ابن"), QStringLiteral("ابنة")));
    EXPECT_EQ(state()->relationMode, 1);
    EXPECT_THAT(filteredIds(), ElementsAre(young));
}

// --- age preview and its categories --------------------------------------------------------

struct AgeCase {
    // The two age fields as typed, then the preview and category the screen must show.
    QString from;
    QString to;
    QString preview;
    QString category;
};

TEST_F(SearchScreenTest, AgePreviewAndCategoryFollowTheAgeFields) {
    // Worked boundaries: 18 to 59 counts as adults but 18 to 60 is mixed, and 0 to 17 is children
    // while 0 to 5 is early childhood. A minimum without a maximum takes the group of that age: 3
    // early childhood, 7 children, 59 adults, 60 elderly. Padding spaces, a leading plus and
    // Arabic-Indic digits all parse, and -3 is kept. An unparsable maximum such as x is ignored
    // while the minimum stands. With 1.5 and a twenty-digit number, neither bound parses and the
    // preview is empty.
    const AgeCase cases[] = {
        {"", "", "الأعمار: —", "الفئة: —"},
        {"10", "30", "الأعمار: من 10 إلى 30 سنة", "الفئة: متنوّع"},
        {"20", "40", "الأعمار: من 20 إلى 40 سنة", "الفئة: بالغون"},
        {"6", "12", "الأعمار: من 6 إلى 12 سنة", "الفئة: أطفال"},
        {"", "4", "الأعمار: حتى 4 سنة", "الفئة: طفولة مبكرة"},
        {"0", "5", "الأعمار: من 0 إلى 5 سنة", "الفئة: طفولة مبكرة"},
        {"3", "", "الأعمار: من 3 سنة فما فوق", "الفئة: طفولة مبكرة"},
        {"17", "17", "الأعمار: من 17 إلى 17 سنة", "الفئة: أطفال"},
        {"0", "17", "الأعمار: من 0 إلى 17 سنة", "الفئة: أطفال"},
        {"", "17", "الأعمار: حتى 17 سنة", "الفئة: أطفال"},
        {"", "30", "الأعمار: حتى 30 سنة", "الفئة: متنوّع"},
        {"18", "59", "الأعمار: من 18 إلى 59 سنة", "الفئة: بالغون"},
        {"18", "60", "الأعمار: من 18 إلى 60 سنة", "الفئة: متنوّع"},
        {"59", "", "الأعمار: من 59 سنة فما فوق", "الفئة: بالغون"},
        {"50", "70", "الأعمار: من 50 إلى 70 سنة", "الفئة: متنوّع"},
        {"60", "", "الأعمار: من 60 سنة فما فوق", "الفئة: مسنون"},
        {"65", "90", "الأعمار: من 65 إلى 90 سنة", "الفئة: مسنون"},
        {"٣٠", "٤٠", "الأعمار: من 30 إلى 40 سنة", "الفئة: بالغون"},
        {" 7 ", "x", "الأعمار: من 7 سنة فما فوق", "الفئة: أطفال"},
        {"abc", "", "الأعمار: —", "الفئة: —"},
        {"+7", "", "الأعمار: من 7 سنة فما فوق", "الفئة: أطفال"},
        {"-3", "2", "الأعمار: من -3 إلى 2 سنة", "الفئة: طفولة مبكرة"},
        {"1.5", "99999999999999999999", "الأعمار: —", "الفئة: —"},
    };
    open();
    // The persons section holds the age fields.
    click("searchPersonsSectionHeader");
    // Each case overwrites both fields, so no case depends on the one before it.
    for (const AgeCase& c : cases) {
        SCOPED_TRACE((c.from + QStringLiteral(" / ") + c.to).toStdString());
        set("searchMinAge", c.from);
        set("searchMaxAge", c.to);
        EXPECT_EQ(preview(), c.preview);
        EXPECT_EQ(category(), c.category);
    }
}

// --- birth-date ranges ---------------------------------------------------------------------

struct DobCase {
    const char* name;
    QString fromDay, fromMonth, fromYear, toDay, toMonth, toYear;
    // Absent for a range the screen must reject; otherwise the applied from and to dates.
    std::optional<QString> from;
    std::optional<QString> to;
    QString preview;
    QString category;
};

class BirthDateRanges : public SearchScreenTest, public ::testing::WithParamInterface<DobCase> {};

TEST_P(BirthDateRanges, AreBuiltFromTheSixFields) {
    const DobCase& c = GetParam();
    open();
    click("searchPersonsSectionHeader");
    click("searchByBirthDate");
    // Birth-date mode hides the age fields and shows the six date parts.
    EXPECT_FALSE(find<QWidget>(QStringLiteral("searchAgeRangeFields"))->isVisible());
    EXPECT_TRUE(find<QWidget>(QStringLiteral("searchBirthDateFields"))->isVisible());
    set("searchDobFromDay", c.fromDay);
    set("searchDobFromMonth", c.fromMonth);
    set("searchDobFromYear", c.fromYear);
    set("searchDobToDay", c.toDay);
    set("searchDobToMonth", c.toMonth);
    set("searchDobToYear", c.toYear);
    EXPECT_EQ(preview(), c.preview);
    EXPECT_EQ(category(), c.category);
    // The birth-date tag appears exactly when the six parts make a valid range.
    EXPECT_EQ(tags().contains(QStringLiteral("تاريخ ميلاد")), c.from.has_value());

    const QString message = apply();
    // A rejected range shows the birth-date message, and the state stays empty.
    if (!c.from) {
        EXPECT_EQ(message, QStringLiteral("تاريخ الميلاد غير صالح."));
        EXPECT_EQ(state(), FilterStateModel::empty());
        return;
    }
    EXPECT_EQ(message, QString());
    EXPECT_EQ(state()->birthDateFrom, c.from);
    EXPECT_EQ(state()->birthDateTo, c.to);
    // In birth-date mode no age bound is applied, whatever the age fields hold.
    EXPECT_EQ(state()->ageMin, std::nullopt);
    EXPECT_EQ(state()->ageMax, std::nullopt);
}

// Worked case: day 31 of February 2001 runs 3 days past the 28th into 2001-03-03. Someone born
// then is 24 on 2025-06-15, and someone born on 2001-12-31 is 23, hence 23-24. Likewise day 31 of
// April becomes 1 May, and reversed bounds are swapped.
DobCase dob(const char* name, const char* fromDay, const char* fromMonth, const char* fromYear,
            const char* toDay, const char* toMonth, const char* toYear, const char* from,
            const char* to, const char* ages, const char* category) {
    DobCase c{name,
              QString::fromUtf8(fromDay),
              QString::fromUtf8(fromMonth),
              QString::fromUtf8(fromYear),
              QString::fromUtf8(toDay),
              QString::fromUtf8(toMonth),
              QString::fromUtf8(toYear),
              std::nullopt,
              std::nullopt,
              QStringLiteral("الأعمار: —"),
              QStringLiteral("الفئة: —")};
    // A null from marks a range that must be rejected; the remaining arguments are ignored then.
    // Clamping keeps parts inside the calendar: day 0 and month -4 become 1, while day 99 and
    // month 99 become 31 and 12.
    if (from) {
        c.from = QString::fromUtf8(from);
        c.to = QString::fromUtf8(to);
        // Ages count to the search clock: born 2007-06-15 is 18 on 2025-06-15, born a day later is
        // still 17.
        c.preview = QStringLiteral("تاريخ الميلاد: من %1 إلى %2 • الأعمار التقريبية: %3 سنة")
                        .arg(*c.from, *c.to, QString::fromUtf8(ages));
        c.category = QStringLiteral("الفئة: ") + QString::fromUtf8(category);
    }
    return c;
}

// Ages are counted to 2025-06-15.
INSTANTIATE_TEST_SUITE_P(
    Cases, BirthDateRanges,
    ::testing::Values(
        dob("day31OfFebruaryCarriesIntoMarch", "31", "2", "2001", "31", "12", "2001", "2001-03-03",
            "2001-12-31", "23-24", "بالغون"),
        dob("month13IsDecember", "1", "13", "1990", "1", "1", "1991", "1990-12-01", "1991-01-01",
            "34-34", "بالغون"),
        dob("reversedBoundsAreSwapped", "5", "5", "2010", "1", "1", "2000", "2000-01-01",
            "2010-05-05", "15-25", "متنوّع"),
        dob("emptyDayAndMonthAreTheFirst", "", "", "1950", "", "6", "1955", "1950-01-01",
            "1955-06-01", "70-75", "مسنون"),
        dob("day31OfAprilIsTheFirstOfMay", "31", "4", "2024", "29", "2", "2024", "2024-02-29",
            "2024-05-01", "1-1", "طفولة مبكرة"),
        dob("february29OfACommonYearCarries", "29", "2", "2023", "30", "2", "2024", "2023-03-01",
            "2024-03-01", "1-2", "طفولة مبكرة"),
        dob("outOfRangePartsAreClamped", "0", "-4", "2015", "99", "99", "2015", "2015-01-01",
            "2015-12-31", "9-10", "أطفال"),
        dob("birthdayTodayCountsTheFullYear", "15", "6", "2007", "16", "6", "2007", "2007-06-15",
            "2007-06-16", "17-18", "متنوّع"),
        dob("arabicIndicDigitsAndSpaces", "٣", "٠٤", " ٢٠٠٠ ", "۹", "۱۰", "۲۰۰۵", "2000-04-03",
            "2005-10-09", "19-25", "بالغون"),
        dob("unparsedPartsCountAsOne", "x", "May", "1980", "", "", "1980", "1980-01-01",
            "1980-01-01", "45-45", "بالغون"),
        dob("onlyTheFromYear", "1", "1", "2000", "", "", "", nullptr, nullptr, "", ""),
        dob("onlyTheToYear", "", "", "", "1", "1", "2000", nullptr, nullptr, "", ""),
        dob("aYearThatIsNoNumber", "1", "1", "20O0", "1", "1", "2001", nullptr, nullptr, "", ""),
        dob("aYearPastTheCalendar", "1", "1", "9999999", "1", "1", "2001", nullptr, nullptr, "",
            "")),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SearchScreenTest, ChangingTheAgeModeRefreshesThePreview) {
    open();
    click("searchPersonsSectionHeader");
    set("searchMinAge", QStringLiteral("20"));
    set("searchDobFromYear", QStringLiteral("2000"));
    // Each mode previews only its own fields. The from-year typed in age mode is ignored, and in
    // birth-date mode the age minimum is ignored until the to-year completes the range.
    EXPECT_EQ(preview(), QStringLiteral("الأعمار: من 20 سنة فما فوق"));
    click("searchByBirthDate");
    EXPECT_EQ(preview(), QStringLiteral("الأعمار: —"));
    set("searchDobToYear", QStringLiteral("2000"));
    // A lone year on both sides gives 2000-01-01 twice, and someone born that day is 25 on
    // 2025-06-15.
    EXPECT_EQ(preview(),
              QStringLiteral("تاريخ الميلاد: من 2000-01-01 إلى 2000-01-01 • الأعمار التقريبية: "
                             "25-25 سنة"));
    click("searchByAge");
    EXPECT_EQ(preview(), QStringLiteral("الأعمار: من 20 سنة فما فوق"));
    // Switching back restores the age preview. Applying sends only the age bound and drops the
    // typed birth dates.
    EXPECT_EQ(apply(), QString());
    EXPECT_EQ(state()->ageMin, 20);
    EXPECT_EQ(state()->birthDateFrom, std::nullopt) << "never both bounds";
}

// Inside the Arabic preview a negative age, a date and an age range would read as Arabic numbers
// and neutrals and come out reversed ("3-", "09-03-1985"); isolated, each keeps its order.
TEST_F(SearchScreenTest, ThePreviewIsolatesItsValues) {
    open();
    click("searchPersonsSectionHeader");
    set("searchMinAge", QStringLiteral("-3"));
    set("searchMaxAge", QStringLiteral("2"));
    // Each value sits in its own isolate, with the words and spaces outside it.
    EXPECT_EQ(shownPreview(), QStringLiteral("الأعمار: من ") + ltr(QStringLiteral("-3")) +
                                  QStringLiteral(" إلى ") + ltr(QStringLiteral("2")) +
                                  QStringLiteral(" سنة"));
    set("searchMaxAge", QString());
    EXPECT_EQ(shownPreview(), QStringLiteral("الأعمار: من ") + ltr(QStringLiteral("-3")) +
                                  QStringLiteral(" سنة فما فوق"));
    set("searchMinAge", QString());
    set("searchMaxAge", QStringLiteral("4"));
    EXPECT_EQ(shownPreview(),
              QStringLiteral("الأعمار: حتى ") + ltr(QStringLiteral("4")) + QStringLiteral(" سنة"));

    click("searchByBirthDate");
    set("searchDobFromDay", QStringLiteral("9"));
    set("searchDobFromMonth", QStringLiteral("3"));
    set("searchDobFromYear", QStringLiteral("1985"));
    set("searchDobToYear", QStringLiteral("1990"));
    // 1985-03-09 and 1990-01-01 are 40 and 35 years old on 2025-06-15, shown smallest first as
    // 35-40.
    EXPECT_EQ(shownPreview(), QStringLiteral("تاريخ الميلاد: من ") +
                                  ltr(QStringLiteral("1985-03-09")) + QStringLiteral(" إلى ") +
                                  ltr(QStringLiteral("1990-01-01")) +
                                  QStringLiteral(" • الأعمار التقريبية: ") +
                                  ltr(QStringLiteral("35-40")) + QStringLiteral(" سنة"));

    // Laid out as the label lays out a plain text, in the text's own direction: the year left of
    // the day.
    auto* label = find<QLabel>(QStringLiteral("searchAgePreview"));
    ASSERT_NE(label, nullptr);
    const QString shown = label->text();
    ASSERT_TRUE(shown.isRightToLeft());
    // One unwrapped right-to-left line, so cursorToX gives every character place a single x.
    QTextLayout layout(shown, label->font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    // Logical positions: the year comes first in the text. The +1 skips the dash, so day points at
    // the first digit of 09.
    const qsizetype year = shown.indexOf(QStringLiteral("1985"));
    const qsizetype day = shown.indexOf(QStringLiteral("-09")) + 1;
    ASSERT_GE(year, 0);
    // The logical order is checked first, so the x comparison below tests placement on the line
    // and not the search.
    ASSERT_GT(day, year);
    // Cursor places inside the numbers, where a place has one side only.
    EXPECT_LT(line.cursorToX(static_cast<int>(year + 1)), line.cursorToX(static_cast<int>(day + 1)))
        << "the year stands left of the day";
}

// --- filling the form from the filter state ------------------------------------------------

TEST_F(SearchScreenTest, ReopeningShowsTheAppliedFilterWithTheBirthDatesSplit) {
    open();
    click("searchFamilySectionHeader");
    click("searchPersonsSectionHeader");
    // All three sections are opened so every field typed below is visible.
    click("searchHealthSectionHeader");
    set("searchMembersMax", QStringLiteral("7"));
    choose("searchAccommodation", QStringLiteral("مقيم"));
    set("searchWorkType", QStringLiteral("حداد"));
    click("searchByBirthDate");
    set("searchDobFromDay", QStringLiteral("9"));
    set("searchDobFromMonth", QStringLiteral("3"));
    set("searchDobFromYear", QStringLiteral("1985"));
    set("searchDobToYear", QStringLiteral("1990"));
    click("searchHasWarInjury");
    click("searchWarInjuryPickButton");
    // Rows 11 and 0 of the war-injury list, ticked in reverse; the line later shows them in list
    // order.
    tick(11);
    tick(0);
    pickerButton("searchPickerDone");
    click("searchPregnant");
    ASSERT_EQ(apply(), QString());
    const FilterStateModelPtr applied = state();

    open();
    // Opening again leaves the applied state alone.
    EXPECT_EQ(state(), applied);
    EXPECT_FALSE(sectionOpen("searchFamilySection")) << "a new screen starts closed";
    click("searchFamilySectionHeader");
    click("searchPersonsSectionHeader");
    click("searchHealthSectionHeader");
    EXPECT_EQ(field("searchMembersMin")->text(), QString());
    EXPECT_EQ(field("searchMembersMax")->text(), QStringLiteral("7"));
    EXPECT_EQ(find<KeepValueComboBox>(QStringLiteral("searchAccommodation"))->currentText(),
              QStringLiteral("مقيم"));
    EXPECT_EQ(field("searchWorkType")->text(), QStringLiteral("حداد"));
    EXPECT_TRUE(checked("searchByBirthDate"));
    // Stored dates come back split into zero-padded parts. The to-bound was typed as a lone year
    // 1990, so it was applied as 1990-01-01 and shows 01 and 01.
    EXPECT_EQ(field("searchDobFromDay")->text(), QStringLiteral("09"));
    EXPECT_EQ(field("searchDobFromMonth")->text(), QStringLiteral("03"));
    EXPECT_EQ(field("searchDobFromYear")->text(), QStringLiteral("1985"));
    EXPECT_EQ(field("searchDobToDay")->text(), QStringLiteral("01"));
    EXPECT_EQ(field("searchDobToMonth")->text(), QStringLiteral("01"));
    EXPECT_EQ(field("searchDobToYear")->text(), QStringLiteral("1990"));
    EXPECT_EQ(preview(),
              QStringLiteral("تاريخ الميلاد: من 1985-03-09 إلى 1990-01-01 • الأعمار التقريبية: "
                             "35-40 سنة"));
    EXPECT_TRUE(checked("searchHasWarInjury"));
    EXPECT_TRUE(checked("searchPregnant"));
    EXPECT_FALSE(checked("searchLactating"));
    EXPECT_EQ(text("searchWarInjuryLine"), QStringLiteral("بتر • أخرى"));
    // One tag per kind of criterion present, in the screen's fixed order.
    EXPECT_EQ(tags(), (QStringList{QStringLiteral("أفراد"), QStringLiteral("تاريخ ميلاد"),
                                   QStringLiteral("صحة"), QStringLiteral("حامل")}));
}

TEST_F(SearchScreenTest, StoredValuesOutsideTheListsAreKeptButNotShown) {
    open(model({.housingStatus = QStringLiteral("كرفان"),
                .headMaritalStatus = QStringLiteral("Married"),
                .chronicDiseaseCodes = {QStringLiteral("XYZ"), QStringLiteral("REN")},
                .birthDateFrom = QStringLiteral("1990-1-1")}));
    auto* housing = find<KeepValueComboBox>(QStringLiteral("searchHousingStatus"));
    // A stored value the list lacks selects no entry (index -1) rather than a wrong one.
    EXPECT_EQ(housing->currentIndex(), -1);
    EXPECT_EQ(find<KeepValueComboBox>(QStringLiteral("searchMaritalHead"))->currentIndex(), -1);
    // Codes without their flag leave the switch off, and the line names only the code the list
    // knows.
    EXPECT_FALSE(checked("searchHasDisease")) << "the flag was not set";
    EXPECT_EQ(text("searchDiseaseLine"), QStringLiteral("كلوي"));
    // Any birth-date bound selects birth-date mode. A date not written in YYYY-MM-DD leaves the
    // six parts empty.
    EXPECT_TRUE(checked("searchByBirthDate")) << "a birth-date bound is present";
    EXPECT_EQ(field("searchDobFromYear")->text(), QString()) << "not in YYYY-MM-DD";
    EXPECT_EQ(tags(), (QStringList{QStringLiteral("السكن"), QStringLiteral("اجتماعي")}));

    // Back to age mode, because an empty birth-date form would be rejected and block the apply.
    click("searchByAge");
    click("searchHasDisease");
    click("searchDiseasePickButton");
    // Done with no new ticks replaces the codes with the ticked rows, so the unknown XYZ is
    // dropped.
    pickerButton("searchPickerDone");
    EXPECT_EQ(apply(), QString());
    // Housing text the list lacks is applied as stored, while the English marital text maps to the
    // list's married entry.
    EXPECT_EQ(state()->housingStatus, QStringLiteral("كرفان"));
    EXPECT_EQ(state()->headMaritalStatus, QStringLiteral("متزوج/ة"));
    EXPECT_THAT(state()->chronicDiseaseCodes, ElementsAre(QStringLiteral("REN")))
        << "refilled from the ticked rows in list order";
}

TEST_F(SearchScreenTest, GoingBackLeavesTheFilterAsItWas) {
    const FilterStateModelPtr before = model({.gender = QStringLiteral("ذكر")});
    open(before);
    // A preset fills the form, and then the back arrow leaves without applying it.
    click("searchPreset_elderly");
    click("appBarBack");
    EXPECT_EQ(app_.location(), kListLocation);
    EXPECT_EQ(state(), before);
    open();
    // The new screen shows the kept male gender and none of the abandoned preset's ages.
    EXPECT_EQ(find<KeepValueComboBox>(QStringLiteral("searchGender"))->value(),
              QStringLiteral("ذكر"));
    EXPECT_EQ(field("searchMinAge")->text(), QString());
}

// --- clearing ------------------------------------------------------------------------------

TEST_F(SearchScreenTest, ClearAllInTheFootBarEmptiesFilterAndCloses) {
    open(model({.housingStatus = QStringLiteral("إيجار"), .ageMin = 3}));
    // The footer button empties the state and returns to the list. The next screen shows only the
    // placeholder tag.
    click("searchClearAllButton");
    EXPECT_EQ(app_.location(), kListLocation);
    EXPECT_EQ(state(), FilterStateModel::empty());
    open();
    EXPECT_EQ(tags(), QStringList{QStringLiteral("لا توجد فلاتر مفعلة")});
}

TEST_F(SearchScreenTest, ClearAllInTheAppBarEmptiesFilterAndCloses) {
    open(model({.isPregnant = true}));
    // The app bar carries a second clear-all button that does the same as the footer's.
    auto* clear = find<QPushButton>(QStringLiteral("searchAppBarClearAll"));
    ASSERT_NE(clear, nullptr);
    EXPECT_EQ(clear->text(), QStringLiteral("مسح الكل"));
    click("searchAppBarClearAll");
    EXPECT_EQ(app_.location(), kListLocation);
    EXPECT_EQ(state(), FilterStateModel::empty());
}

// --- tags ----------------------------------------------------------------------------------

TEST_F(SearchScreenTest, TagsNameTheKindsOfCriteriaInTheirOrder) {
    open(model({.housingStatus = QStringLiteral("إيجار"),
                .membersMax = 4,
                .headMaritalStatus = QStringLiteral("مطلق/ة"),
                .personNotes = QStringLiteral("x"),
                .gender = QStringLiteral("أنثى"),
                .relations = {QStringLiteral("ابن")},
                .relationMode = 1,
                .ageMax = 9,
                .isPregnant = true,
                .isLactating = true,
                .hasWarInjury = true}));
    // Each kind present gives one tag in a fixed order, with notes last after the pregnancy and
    // nursing tags. This holds even though the model sets person notes early.
    EXPECT_EQ(tags(), (QStringList{"السكن", "اجتماعي", "أفراد", "الجنس", "قرابة", "العمر", "صحة",
                                   "حامل", "مرضع", "ملاحظات"}));
}

TEST_F(SearchScreenTest, AnAddressAloneHasNoTagAndCountsFromTheNextRebuild) {
    seedRegister();
    open();
    // With no criteria, all four seeded families count.
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 4 عائلة"));
    click("searchFamilySectionHeader");
    set("searchPreAddr", QStringLiteral("الرمال"));
    // Gives a count time to start. None starts, because typing in the address does not rebuild the
    // screen.
    testsupport::drainEvents(100);
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 4 عائلة"))
        << "typing in the address does not rebuild the screen";
    // An address alone makes no tag.
    EXPECT_EQ(tags(), QStringList{QStringLiteral("لا توجد فلاتر مفعلة")});
    click("searchPersonsSectionHeader");
    // Opening the persons section rebuilds the screen, and the count takes the address. Only the
    // family with "غزة - الرمال" matches "الرمال".
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 1 عائلة"));
    EXPECT_EQ(tags(), QStringList{QStringLiteral("لا توجد فلاتر مفعلة")});
}

// --- pickers -------------------------------------------------------------------------------

TEST_F(SearchScreenTest, RelationPickerTakesTheTicksOnlyOnDone) {
    open();
    click("searchPersonsSectionHeader");
    EXPECT_EQ(text("searchRelationsLine"), QStringLiteral("لم تُحدّد صلات بعد"));
    click("searchRelationsButton");
    SearchPickerDialog* dialog = picker();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("العلاقة بربّ الأسرة"));
    const QList<QCheckBox*> rows = dialog->findChildren<QCheckBox*>();
    // Nine unticked rows, in the order of relationOptions().
    ASSERT_EQ(rows.size(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(rows[i]->text(), relationOptions().at(i));
        EXPECT_FALSE(rows[i]->isChecked());
    }
    tick(3);
    tick(2);
    pickerButton("searchPickerDone");
    // Rows 3 and 2 are ticked in reverse and shown in list order.
    EXPECT_EQ(text("searchRelationsLine"), QStringLiteral("ابن • ابنة"));
    EXPECT_EQ(tags(), QStringList{QStringLiteral("قرابة")});

    click("searchRelationsButton");
    ASSERT_NE(picker(), nullptr);
    // Reopening shows the ticks applied by the previous Done.
    EXPECT_TRUE(picker()->ticks().at(2));
    EXPECT_TRUE(picker()->ticks().at(3));
    tick(0);
    tick(2);
    // Cancel discards the ticks made since opening, so the line is unchanged.
    pickerButton("searchPickerCancel");
    EXPECT_EQ(picker(), nullptr);
    EXPECT_EQ(text("searchRelationsLine"), QStringLiteral("ابن • ابنة"));

    click("searchRelationsButton");
    tick(0);
    // Escape discards the ticks just as Cancel does.
    QTest::keyClick(picker(), Qt::Key_Escape);
    AppHarness::settle();
    EXPECT_EQ(picker(), nullptr);
    EXPECT_EQ(text("searchRelationsLine"), QStringLiteral("ابن • ابنة"));

    click("searchRelationsButton");
    tick(8);
    tick(0);
    // Return acts as Done: rows 8 and 0 join rows 2 and 3, and the line lists all four in list
    // order.
    QTest::keyClick(picker(), Qt::Key_Return);
    AppHarness::settle();
    EXPECT_EQ(picker(), nullptr);
    EXPECT_EQ(text("searchRelationsLine"), QStringLiteral("رب الأسرة • ابن • ابنة • آخر"));
}

TEST_F(SearchScreenTest, HealthPickersOfferTheirVocabularies) {
    const struct {
        const char* switchName;
        const char* button;
        const char* line;
        QString title;
        // The vocabulary the dialog must offer, row by row.
        const QVector<HealthCodeName>* list;
        QString empty;
    } pickers[] = {
        {"searchHasDisease", "searchDiseasePickButton", "searchDiseaseLine",
         QStringLiteral("الأمراض المزمنة"), &chronicDiseaseCodes(),
         QStringLiteral("لم تُحدّد أمراض بعد")},
        {"searchHasDisability", "searchDisabilityPickButton", "searchDisabilityLine",
         QStringLiteral("أنواع الإعاقة"), &disabilityCodes(), QStringLiteral("لم تُحدّد أنواع بعد")},
        {"searchHasWarInjury", "searchWarInjuryPickButton", "searchWarInjuryLine",
         QStringLiteral("إصابات الحرب"), &warInjuryCodes(), QStringLiteral("لم تُحدّد أنواع بعد")},
    };
    open();
    click("searchHealthSectionHeader");
    for (const auto& p : pickers) {
        SCOPED_TRACE(p.button);
        // Before any pick, each line shows its empty text.
        EXPECT_EQ(text(p.line), p.empty);
        // The switch is turned on first, since its pick button stays disabled until then.
        click(p.switchName);
        click(p.button);
        SearchPickerDialog* dialog = picker();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), p.title);
        const QList<QCheckBox*> rows = dialog->findChildren<QCheckBox*>();
        ASSERT_EQ(rows.size(), p.list->size());
        for (int i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->text(), p.list->at(i).nameAr);
        }
        const int last = static_cast<int>(rows.size()) - 1;
        // The last row and row 1 are ticked out of order; the line shows row 1 first.
        tick(last);
        tick(1);
        pickerButton("searchPickerDone");
        EXPECT_EQ(text(p.line),
                  p.list->at(1).nameAr + QStringLiteral(" • ") + p.list->at(last).nameAr);
    }
    EXPECT_EQ(apply(), QString());
    // Each list's second entry followed by its last one, which is OTHER in all three vocabularies.
    EXPECT_THAT(state()->chronicDiseaseCodes, ElementsAre("HYPER", "OTHER"));
    EXPECT_THAT(state()->disabilityCodes, ElementsAre("HEAR", "OTHER"));
    EXPECT_THAT(state()->warInjuryCodes, ElementsAre("SHRAP", "OTHER"));
}

// --- the expected-result line --------------------------------------------------------------

TEST_F(SearchScreenTest, TheExpectedCountFollowsTheEdits) {
    seedRegister();
    open();
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 4 عائلة"));
    click("searchPersonsSectionHeader");
    set("searchMinAge", QStringLiteral("50"));
    // A minimum of 50 keeps the 67-year-old widow and the 52-year-old woman: 2 families.
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 2 عائلة"));
    set("searchMinAge", QStringLiteral("60"));
    // A minimum of 60 keeps the widow alone.
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 1 عائلة"));
    // The preset clears the ages and sets female plus pregnant, which only the young family's wife
    // meets.
    click("searchPreset_pregnant");
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 1 عائلة"));
    click("searchPregnant");
    // With the pregnant switch off, female alone matches the wife, the widow, the 4-year-old
    // daughter and the woman of 52.
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 4 عائلة"))
        << "every family has a woman";
    choose("searchGender", QStringLiteral("ذكر"));
    // Male matches the father and son of the young family and the injured father: 2 families.
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 2 عائلة"));
    click("searchHasWarInjury");
    // A war injury among males leaves only the injured father's family.
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 1 عائلة"));
    click("searchPreset_childrenUnderTwo");
    set("searchMaxAge", QStringLiteral("4"));
    // The preset gives ages 0 to 1 with son and daughter. Raising the maximum to 4 adds the
    // 4-year-old daughter to the 1-year-old son.
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 2 عائلة"));
    click("searchByBirthDate");
    // Without a birth-date range, the relations alone still match the son and the daughter.
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 2 عائلة"))
        << "no birth-date range counts the relations alone";
}

TEST_F(SearchScreenTest, TheCountDoesNotRestartItselfAndShowsOnlyTheLatestResult) {
    seedRegister();
    open();
    click("searchPersonsSectionHeader");
    // Keystrokes faster than the counts: every one starts a count, the last one decides.
    for (const char* age : {"6", "60", "6", "60", "5", "50"}) {
        set("searchMinAge", QString::fromLatin1(age));
    }
    QLabel* line = find<QLabel>(QStringLiteral("searchExpectedResults"));
    // The last keystroke decides: a minimum of 50 keeps 2 families, whichever earlier counts
    // finish later.
    EXPECT_EQ(expectedCount(), QStringLiteral("النتائج المتوقعة الآن: 2 عائلة"));
    bool recounted = false;
    // Watches the line for 300 ms. A return of the placeholder would show that a finished count
    // started another.
    QDeadlineTimer quiet(300);
    while (!quiet.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        recounted = recounted || line->text() == kCounting;
    }
    EXPECT_FALSE(recounted) << "a finished count starts no other";
    EXPECT_EQ(line->text(), QStringLiteral("النتائج المتوقعة الآن: 2 عائلة"));
}

TEST_F(SearchScreenTest, ACountStillRunningWhenTheScreenClosesIsDropped) {
    seedRegister();
    open();
    // QPointer becomes null once the screen is destroyed, which is how the test sees that the
    // closed screen is gone.
    QPointer<SearchScreen> first = screen();
    ASSERT_FALSE(expectedCount().isEmpty());
    set("searchMinAge", QStringLiteral("60"));
    // Lets the count for the edit begin before apply closes the screen.
    QCoreApplication::processEvents();  // the count of the edit starts
    find<QPushButton>(QStringLiteral("searchApplyButton"))->click();
    AppHarness::settle();
    // Time for the running count to finish after its screen has closed. The test passes only if
    // the app carries on with the applied state intact.
    testsupport::drainEvents(200);
    EXPECT_TRUE(first.isNull()) << "the closed screen is gone";
    EXPECT_EQ(app_.location(), kListLocation);
    // The edit was applied even though its count was still running.
    EXPECT_EQ(state()->ageMin, 60);
}

// --- applying ------------------------------------------------------------------------------

struct ApplyCase {
    const char* name;
    // Fills the form through the fixture, with all three sections already open.
    std::function<void(SearchScreenTest&)> edit;
    // The ids the list must hold, highest first.
    std::function<QVector<qint64>(SearchScreenTest&)> ids;
    // The summary the list must show, or none when nothing was applied.
    std::optional<QString> summary;
};

class Applying : public SearchScreenTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(Applying, PutsTheModelInPlaceForTheListAndItsSummary) {
    const ApplyCase& c = GetParam();
    seedRegister();
    open();
    click("searchFamilySectionHeader");
    click("searchPersonsSectionHeader");
    click("searchHealthSectionHeader");
    c.edit(*this);
    // The count shown just before applying. It must equal the number of families the list then
    // holds.
    const QString expected = expectedCount();
    EXPECT_EQ(apply(), QString());
    EXPECT_EQ(app_.location(), kListLocation) << "the screen closed";
    // Applying pops the search page instead of pushing the list again.
    EXPECT_EQ(app_.router()->pageCount(), 1);
    const QVector<qint64> ids = filteredIds();
    EXPECT_EQ(ids, c.ids(*this));
    EXPECT_EQ(expected, QStringLiteral("النتائج المتوقعة الآن: %1 عائلة").arg(ids.size()))
        << "the count foretold the list";
    EXPECT_EQ(app_.container().read(filterSummaryProvider), c.summary);

    auto* list = app_.root()->findChild<FamilyListScreen*>();
    ASSERT_NE(list, nullptr);
    // displayedOrder() gives indices into result(). The ids are sorted highest first, to compare
    // with the provider's order.
    const auto shown = [list] {
        QVector<qint64> ids;
        for (int index : list->displayedOrder()) {
            ids << list->result()[index].family.id;
        }
        std::sort(ids.begin(), ids.end(), std::greater<>());
        return ids;
    };
    // The list updates asynchronously, so it is polled until it shows the same families.
    EXPECT_TRUE(waitUntil([&] { return shown() == ids; })) << "the list shows the same families";
    EXPECT_EQ(shown(), ids);
    auto* summaryBox = list->findChild<QWidget*>(QStringLiteral("familyListFilterBox"));
    auto* summaryLine = list->findChild<QLabel*>(QStringLiteral("familyListFilterSummary"));
    ASSERT_TRUE(summaryBox && summaryLine);
    // The summary box is shown only when a summary exists.
    EXPECT_EQ(summaryBox->isVisible(), c.summary.has_value());
    if (c.summary) {
        EXPECT_EQ(summaryLine->text(), QStringLiteral("الفلترة: ") + *c.summary);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, Applying,
    ::testing::Values(
        ApplyCase{"nothing", [](SearchScreenTest&) {},
                  [](SearchScreenTest& t) {
                      // No criteria keeps every family, highest id first.
                      return QVector<qint64>{t.alone, t.injured, t.old, t.young};
                  },
                  std::nullopt},
        ApplyCase{
            "housing",
            [](SearchScreenTest& t) { t.choose("searchHousingStatus", QStringLiteral("إيجار")); },
            [](SearchScreenTest& t) { return QVector<qint64>{t.old}; },
            QStringLiteral("فلاتر عائلة")},
        ApplyCase{"members",
                  [](SearchScreenTest& t) {
                      // A minimum of 2 members keeps the young family (3) and the injured family
                      // (2). The header click rebuilds the screen, so the count has taken the
                      // bound before it is read.
                      t.set("searchMembersMin", QStringLiteral("2"));
                      t.click("searchPersonsSectionHeader");
                  },
                  [](SearchScreenTest& t) {
                      return QVector<qint64>{t.injured, t.young};
                  },
                  QStringLiteral("فلاتر عائلة • عدد أفراد")},
        ApplyCase{"children under two",
                  [](SearchScreenTest& t) { t.click("searchPreset_childrenUnderTwo"); },
                  [](SearchScreenTest& t) { return QVector<qint64>{t.young}; },
                  QStringLiteral("فلاتر أفراد • العمر/الميلاد • صلة قرابة")},
        ApplyCase{"elderly with a chronic disease",
                  [](SearchScreenTest& t) {
                      // The elderly preset plus disease row 1 (HYPER) keeps only the 67-year-old
                      // widow's family.
                      t.click("searchPreset_elderly");
                      t.click("searchHasDisease");
                      t.click("searchDiseasePickButton");
                      t.tick(1);
                      // The picker is a child of the screen, so click() finds its Done button.
                      t.click("searchPickerDone");
                  },
                  [](SearchScreenTest& t) { return QVector<qint64>{t.old}; },
                  QStringLiteral("فلاتر أفراد • العمر/الميلاد • صحة")},
        ApplyCase{"female born in a range and the address",
                  [](SearchScreenTest& t) {
                      t.set("searchPreAddr", QStringLiteral("غزة"));
                      t.choose("searchGender", QStringLiteral("أنثى"));
                      t.click("searchByBirthDate");
                      // Years come from the real date, like the seeded birth dates. Born between
                      // year-60 and year-45 admits the woman of 52 but not the widow of 67, and
                      // only her family has a pre-displacement address containing غزة.
                      const QDate today = QDate::currentDate();
                      t.set("searchDobFromYear", QString::number(today.year() - 60));
                      t.set("searchDobToYear", QString::number(today.year() - 45));
                  },
                  [](SearchScreenTest& t) { return QVector<qint64>{t.alone}; },
                  QStringLiteral("فلاتر عائلة • فلاتر أفراد • العمر/الميلاد")},
        ApplyCase{"pregnant", [](SearchScreenTest& t) { t.click("searchPreset_pregnant"); },
                  [](SearchScreenTest& t) { return QVector<qint64>{t.young}; },
                  QStringLiteral("فلاتر أفراد")}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) {
                ch = '_';
            }
        }
        return name;
    });

// --- layout and keyboard -------------------------------------------------------------------

TEST_F(SearchScreenTest, SectionsOpenAndCloseFromTheirHeaders) {
    open();
    auto* family = find<SearchSectionCard>(QStringLiteral("searchFamilySection"));
    ASSERT_NE(family, nullptr);
    EXPECT_FALSE(family->isOpen());
    EXPECT_FALSE(field("searchMembersMin")->isVisible());
    // The presets section has no header to close it.
    EXPECT_TRUE(find<QWidget>(QStringLiteral("searchPresetsSectionBody"))->isVisible())
        << "the presets are always open";
    click("searchFamilySectionHeader");
    EXPECT_TRUE(family->isOpen());
    EXPECT_TRUE(field("searchMembersMin")->isVisible());
    // The arrow turns by animation, so it is polled until it reaches 180 degrees.
    EXPECT_TRUE(waitUntil([&] { return family->arrowAngle() == 180; }));
    click("searchFamilySectionHeader");
    EXPECT_FALSE(field("searchMembersMin")->isVisible());
    EXPECT_TRUE(waitUntil([&] { return family->arrowAngle() == 0; }));
}

TEST_F(SearchScreenTest, TabFollowsTheForm) {
    open();
    click("searchFamilySectionHeader");
    // Starts from the minimum members field, the first field of the family section.
    field("searchMembersMin")->setFocus();
    const QStringList expected = {
        "searchMembersMax",  "searchHousingStatus",       "searchMaritalHead",   "searchPreAddr",
        "searchPostAddr",    "searchWorkStatus",          "searchAccommodation", "searchWorkType",
        "searchFamilyNotes", "searchPersonsSectionHeader"};
    // Each Tab moves through the family fields in form order, and the last one leads to the
    // persons section header.
    for (const QString& name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), name);
    }
}

// --- a failure while applying --------------------------------------------------------------

TEST(SearchScreenFailure, AFailureWhileApplyingIsShownAndEndsTheApply) {
    // A temporary app-data folder and a bare container, with no harness. The register is empty, so
    // the first count is 0.
    testsupport::TempAppData appData;
    vprov::ProviderContainer container;
    SearchScreen screen(container);
    screen.resize(800, 600);
    screen.show();
    auto* line = screen.findChild<QLabel*>(QStringLiteral("searchExpectedResults"));
    ASSERT_TRUE(waitUntil([&] { return line->text() != kCounting; }));
    EXPECT_EQ(line->text(), QStringLiteral("النتائج المتوقعة الآن: 0 عائلة"));

    // Disposing the container makes the apply's read fail. The screen must show that error in its
    // message bar and restore its buttons and label.
    container.dispose();
    auto* apply = screen.findChild<QPushButton*>(QStringLiteral("searchApplyButton"));
    apply->click();
    MessageBar* bar = MessageBar::current(&screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), QStringLiteral("provider container used after dispose"));
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(apply->text(), QStringLiteral("عرض النتائج"));
    EXPECT_TRUE(
        screen.findChild<QPushButton*>(QStringLiteral("searchClearAllButton"))->isEnabled());
    // The rebuild after the failed apply starts a count that also fails on the disposed container,
    // and the line shows the failure text.
    EXPECT_TRUE(waitUntil([&] {
        return line->text() == QStringLiteral("تعذر حساب النتائج الآن.");
    })) << "the count of the rebuild fails too";
}

}  // namespace
