/*
 * Checks which criteria a FilterStateModel counts as family or person filters, when the model
 * counts as valid, and that empty() hands back one shared instance. The first two tests are
 * table-driven: each row builds a model with designated initializers that set only the fields
 * under test. Each row then runs inside a loop that labels failures with the row name. Together
 * the rows pin down three rules: whitespace-only text counts as unset, a numeric bound counts as
 * soon as it is given, and a flag counts only when true.
 */
#include <gtest/gtest.h>

#include "src/data/local/models/filter_state_model.h"

namespace {

// One row of the first table: a label for SCOPED_TRACE, a model with only the fields under test
// set, and the expected hasFamilyFilters and hasPersonFilters answers.
struct Case {
    const char* name;
    FilterStateModel model;
    bool family;
    bool person;
};

}  // namespace

// A bound set to 0 still counts as set, while false flags count as unset. Relations count only
// together with relationMode 1, so modes 0 and 2, and mode 1 with an empty list, all leave the
// model empty.
TEST(FilterStateModel, FamilyAndPersonCriteriaCountOnlyWhenSet) {
    // Text made only of spaces must count the same as no text, for housing, notes, gender and
    // birth dates alike.
    const QString spaces = QStringLiteral("   ");
    const Case cases[] = {
        {"empty", {}, false, false},
        {"blank housing", {.housingStatus = spaces}, false, false},
        {"empty text housing", {.housingStatus = QString()}, false, false},
        {"housing", {.housingStatus = QStringLiteral("خيمة")}, true, false},
        {"members min 0", {.membersMin = 0}, true, false},
        {"members max", {.membersMax = 3}, true, false},
        {"head marital", {.headMaritalStatus = QStringLiteral("أرملة")}, true, false},
        {"pre address", {.preDisplacementAddress = QStringLiteral("غزة")}, true, false},
        {"post address", {.postDisplacementAddress = QStringLiteral("رفح")}, true, false},
        {"work", {.workStatus = QStringLiteral("يعمل")}, true, false},
        {"accommodation", {.accommodationStatus = QStringLiteral("مستأجر")}, true, false},
        {"type of work", {.typeWork = QStringLiteral("نجار")}, true, false},
        {"family notes", {.familyNotes = QStringLiteral("x")}, true, false},
        {"blank family notes", {.familyNotes = spaces}, false, false},
        {"gender", {.gender = QStringLiteral("أنثى")}, false, true},
        {"blank gender", {.gender = spaces}, false, false},
        {"relations mode 1",
         {.relations = {QStringLiteral("ابن")}, .relationMode = 1},
         false,
         true},
        {"relations mode 0",
         {.relations = {QStringLiteral("ابن")}, .relationMode = 0},
         false,
         false},
        {"relations mode 2",
         {.relations = {QStringLiteral("ابن")}, .relationMode = 2},
         false,
         false},
        {"mode 1 without relations", {.relationMode = 1}, false, false},
        {"age min", {.ageMin = 0}, false, true},
        {"age max", {.ageMax = 5}, false, true},
        {"pregnant true", {.isPregnant = true}, false, true},
        {"pregnant false", {.isPregnant = false}, false, false},
        {"lactating true", {.isLactating = true}, false, true},
        {"lactating false", {.isLactating = false}, false, false},
        {"chronic true", {.hasChronicDisease = true}, false, true},
        {"chronic false", {.hasChronicDisease = false}, false, false},
        {"disability true", {.hasDisability = true}, false, true},
        {"war injury true", {.hasWarInjury = true}, false, true},
        {"war injury false", {.hasWarInjury = false}, false, false},
        {"disease codes", {.chronicDiseaseCodes = {QStringLiteral("DIAB")}}, false, true},
        {"disability codes", {.disabilityCodes = {QStringLiteral("MOB")}}, false, true},
        {"war injury codes", {.warInjuryCodes = {QStringLiteral("AMP")}}, false, true},
        {"person notes", {.personNotes = QStringLiteral("قدم")}, false, true},
        {"blank person notes", {.personNotes = spaces}, false, false},
        {"born from", {.birthDateFrom = QStringLiteral("2000-01-01")}, false, true},
        {"born to", {.birthDateTo = QStringLiteral("2000-01-01")}, false, true},
        {"blank born to", {.birthDateTo = spaces}, false, false},
        {"both kinds",
         {.housingStatus = QStringLiteral("خيمة"), .gender = QStringLiteral("أنثى")},
         true,
         true},
    };
    // isEmpty is checked against both expectations in every row, so a criterion counted on neither
    // side would make the model report empty.
    for (const Case& c : cases) {
        // Without the trace, a failure inside the loop would not say which row broke.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.model.hasFamilyFilters(), c.family);
        EXPECT_EQ(c.model.hasPersonFilters(), c.person);
        EXPECT_EQ(c.model.isEmpty(), !c.family && !c.person);
    }
}

// Only a reversed min/max pair makes a model invalid. A single bound is never range-checked, so
// membersMax -1 and ageMin 200 both pass, and equal bounds are allowed.
TEST(FilterStateModel, ValidUnlessABoundPairIsReversed) {
    // Same pattern as Case, kept local because only validity is expected here.
    const struct {
        const char* name;
        FilterStateModel model;
        bool valid;
    } cases[] = {
        {"empty", {}, true},
        {"members 5..3", {.membersMin = 5, .membersMax = 3}, false},
        {"members 3..3", {.membersMin = 3, .membersMax = 3}, true},
        {"members 3..5", {.membersMin = 3, .membersMax = 5}, true},
        {"members max only", {.membersMax = -1}, true},
        {"age 60..59", {.ageMin = 60, .ageMax = 59}, false},
        {"age 60..60", {.ageMin = 60, .ageMax = 60}, true},
        {"age min only", {.ageMin = 200}, true},
        {"born new year after the year before",
         {.birthDateFrom = QStringLiteral("2001-01-01"),
          .birthDateTo = QStringLiteral("2000-12-31")},
         false},
        {"born same day",
         {.birthDateFrom = QStringLiteral("2000-05-05"),
          .birthDateTo = QStringLiteral("2000-05-05")},
         true},
        {"born in order",
         {.birthDateFrom = QStringLiteral("1990-01-01"),
          .birthDateTo = QStringLiteral("2000-01-01")},
         true},
        // Compared as stored: the text, not the date, decides.
        {"born as texts",
         {.birthDateFrom = QStringLiteral("2000-9-1"), .birthDateTo = QStringLiteral("2000-10-01")},
         false},
        {"blank from does not count",
         {.birthDateFrom = QStringLiteral("  "), .birthDateTo = QStringLiteral("2000-01-01")},
         true},
        {"blank to does not count",
         {.birthDateFrom = QStringLiteral("2000-01-01"), .birthDateTo = QStringLiteral(" ")},
         true},
    };
    // Every row is checked on its own, and the empty model is expected to be valid too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.model.isValid(), c.valid);
    }
}

// empty() must give the same object on every call, with every criterion unset, relationMode 0 and
// empty code lists.
TEST(FilterStateModel, TheEmptyModelIsOneObjectWithNothingSet) {
    const FilterStateModelPtr& empty = FilterStateModel::empty();
    // Comparing the two results requires both calls to return equal pointers, not just two equally
    // empty models.
    EXPECT_EQ(empty, FilterStateModel::empty());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_TRUE(empty->isValid());
    EXPECT_EQ(empty->relationMode, 0);
    EXPECT_TRUE(empty->relations.isEmpty());
    EXPECT_TRUE(empty->chronicDiseaseCodes.isEmpty());
}
