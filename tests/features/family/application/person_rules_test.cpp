/*
 * Checks the repository's person rules through savePerson and deletePerson on a fixture database.
 * The rules cover who becomes or stays a family's head, how national ids are folded, validated and
 * kept unique, how health code lists turn into link rows, flags and joined text, and how a
 * family's head fields and member count follow its persons. Each test builds families with fixture
 * helpers, makes one repository call, then reads rows back with family, person, persons and count.
 * Failures are compared as text through failureOf, against rule() of the expected message or
 * kNoFailure.
 */
#include "tests/features/family/application/repository_fixture.h"

using namespace familyrules;

namespace {

// Compared with failureOf's result wherever a repository call is expected to succeed.
const QString kNoFailure = QStringLiteral("<no failure>");

class PersonRules : public RepositoryTest {
  protected:
    // Checks the head columns kept on the Family row together with its member count.
    // hasDetailedPersons is expected true exactly when members > 0, so passing 0 also asserts that
    // the flag is false.
    void expectHeadFields(qint64 familyId, const QString& name, const QString& id, qint64 members) {
        const Family f = family(familyId);
        EXPECT_EQ(f.headName, name);
        EXPECT_EQ(f.headId, id);
        EXPECT_EQ(f.membersCount, members);
        EXPECT_EQ(f.hasDetailedPersons, members > 0);
    }
};

}  // namespace

// A family created from a bare head id refuses a non-head first member and writes no Person row.
// Saving a head first unlocks later members.
TEST_F(PersonRules, FirstMemberOfAFamilyWithoutHeadMustBeTheHead) {
    const qint64 id = createFamily(QStringLiteral("111111111"));
    EXPECT_EQ(failureOf(repo().savePerson(
                  personDraft(QStringLiteral("ابن"), QStringLiteral("222222222")), id)),
              rule(kFirstMemberMustBeHead));
    EXPECT_EQ(count(QStringLiteral("Person")), 0);
    expectHeadFields(id, QStringLiteral("رب 111111111"), QStringLiteral("111111111"), 0);

    // The padded name and Arabic-Indic digits check normalisation: the name is stored trimmed and
    // the id folds to 111111111, matching the family's head id.
    await(repo().savePerson(
        personDraft(QStringLiteral(" سالم "), QStringLiteral("١١١١١١١١١"), true), id));
    expectHeadFields(id, QStringLiteral("سالم"), QStringLiteral("111111111"), 1);
    EXPECT_EQ(failureOf(repo().savePerson(
                  personDraft(QStringLiteral("ابن"), QStringLiteral("222222222")), id)),
              kNoFailure);
    expectHeadFields(id, QStringLiteral("سالم"), QStringLiteral("111111111"), 2);
}

// Sets up a family with persons but no head, then checks that editing one of them is accepted
// rather than hitting the first-member rule.
TEST_F(PersonRules, AnEditIsNeverRefusedAndMakesTheMemberOfAHeadlessFamilyItsHead) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    const qint64 child = addMember(id, QStringLiteral("222222222"), QStringLiteral("علي"));
    exec(QStringLiteral("UPDATE Person SET is_head = 0"));  // older data: no head left

    PersonDraft edit = personDraft(QStringLiteral("علي"), QStringLiteral("222222222"));
    edit.relationToHead = QStringLiteral("ابن");
    // The draft asks for a non-head relation, yet the edited member is stored as head with
    // kHeadRelation, and the family takes its name and id.
    EXPECT_EQ(failureOf(repo().savePerson(edit, id, child)), kNoFailure);
    const Person p = person(child);
    EXPECT_TRUE(p.isHead);
    EXPECT_EQ(p.relationToHead, kHeadRelation);
    expectHeadFields(id, QStringLiteral("علي"), QStringLiteral("222222222"), 2);
}

namespace {

// Each case runs against: family A with head 111111111 and member 222222222 (the person being
// edited when `editMember`), family B with head 333333333, family C with head id 555555555
// and no persons.
struct IdCase {
    // Printed by PrintTo and turned into the generated test name.
    const char* name;
    const char* nationalId;
    // When true the draft edits member_ instead of inserting, so member_'s own id must not count
    // as a clash.
    bool editMember;
    bool newFamilyWithoutHead;  // save as a new non-head member of C
    const char* failure;        // nullptr: saved
};

// Lets GoogleTest show a case by its name instead of dumping the struct's bytes.
void PrintTo(const IdCase& c, std::ostream* os) {
    *os << c.name;
}

// Failures are raw messages that the test wraps with rule(). Uniqueness is checked among Person
// rows only: 555555555 is family C's head id, but no person holds it, so a new member of A may
// take it. The Arabic-Indic case folds to 333333333 before the check and so clashes with family
// B's head.
const IdCase kIdCases[] = {
    {"eight digits", "22222222", false, false, "رقم الهوية يجب أن يكون 9 أرقام."},
    {"letters", "22222222x", true, false, "رقم الهوية يجب أن يكون 9 أرقام."},
    {"another family's person", "333333333", false, false, "رقم الهوية مستخدم مسبقًا."},
    {"a person of the same family", "111111111", true, false, "رقم الهوية مستخدم مسبقًا."},
    {"folded to another person's id", "٣٣٣٣٣٣٣٣٣", false, false, "رقم الهوية مستخدم مسبقًا."},
    {"its own unchanged id", "222222222", true, false, nullptr},
    {"its own id typed in Arabic digits", "٢٢٢٢٢٢٢٢٢", true, false, nullptr},
    {"a head id with no person", "555555555", false, false, nullptr},
    {"a fresh id", "666666666", false, false, nullptr},
    // The id rules come before the first-member rule.
    {"bad id before first member", "6666", false, true, "رقم الهوية يجب أن يكون 9 أرقام."},
    {"used id before first member", "333333333", false, true, "رقم الهوية مستخدم مسبقًا."},
    {"first member", "666666666", false, true, "أول فرد يجب أن يكون رب الأسرة."},
};

// SetUp gives member_ id 222222222 in family A. Family B's row id is not kept because only its
// head's national id matters here.
class PersonIds : public RepositoryTest, public ::testing::WithParamInterface<IdCase> {
  protected:
    void SetUp() override {
        a_ = familyWithHead(QStringLiteral("111111111"));
        member_ = addMember(a_, QStringLiteral("222222222"));
        familyWithHead(QStringLiteral("333333333"));
        c_ = createFamily(QStringLiteral("555555555"));
    }
    qint64 a_ = 0;
    qint64 member_ = 0;
    qint64 c_ = 0;
};

}  // namespace

// On failure the person count and member_'s stored id must be unchanged, which shows a refused
// edit writes nothing. On success an insert adds one person and raises A's count from 2 to 3,
// while an edit keeps it at 2. No successful case targets family C, so checking A's count is
// always meaningful.
TEST_P(PersonIds, AreFoldedValidatedAndUniqueAmongPersons) {
    const IdCase& c = GetParam();
    const qint64 persons = count(QStringLiteral("Person"));
    const PersonDraft draft = personDraft(QStringLiteral("فرد"), QString::fromUtf8(c.nationalId));
    // Family C has no head, so only first-member cases save there.
    const qint64 family = c.newFamilyWithoutHead ? c_ : a_;
    const std::optional<qint64> editing =
        c.editMember ? std::optional<qint64>(member_) : std::nullopt;
    const QString failure = failureOf(repo().savePerson(draft, family, editing));
    if (c.failure) {
        EXPECT_EQ(failure, rule(QString::fromUtf8(c.failure)));
        EXPECT_EQ(count(QStringLiteral("Person")), persons);
        EXPECT_EQ(person(member_).nationalId, QStringLiteral("222222222"));
    } else {
        EXPECT_EQ(failure, kNoFailure);
        EXPECT_EQ(count(QStringLiteral("Person")), persons + (c.editMember ? 0 : 1));
        EXPECT_EQ(this->family(a_).membersCount, c.editMember ? 2 : 3);
    }
}

// GoogleTest names allow only letters, digits and underscores, so every other char becomes '_'.
// For example, "another family's person" becomes another_family_s_person.
INSTANTIATE_TEST_SUITE_P(Cases, PersonIds, ::testing::ValuesIn(kIdCases), [](const auto& info) {
    std::string n = info.param.name;
    std::replace_if(
        n.begin(), n.end(), [](char ch) { return !isalnum(ch); }, '_');
    return n;
});

// A second head demotes the first. The former head keeps kHeadRelation instead of having it
// cleared, and the new head's marital status is stored because she is head.
TEST_F(PersonRules, ASecondHeadDemotesTheFormerOneWhoKeepsItsRelation) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"), QStringLiteral("الأب"));
    const qint64 former = personIdOf(QStringLiteral("111111111"));
    PersonDraft mother = personDraft(QStringLiteral("الأم"), QStringLiteral("222222222"), true);
    mother.maritalStatus = QStringLiteral("أرملة");
    // Saved without an editing id, so this inserts a new person who claims the head flag.
    await(repo().savePerson(mother, id));
    const qint64 now = personIdOf(QStringLiteral("222222222"));

    EXPECT_FALSE(person(former).isHead);
    EXPECT_EQ(person(former).relationToHead, kHeadRelation);
    EXPECT_TRUE(person(now).isHead);
    EXPECT_EQ(person(now).maritalStatus, QStringLiteral("أرملة"));
    expectHeadFields(id, QStringLiteral("الأم"), QStringLiteral("222222222"), 2);
}

// The draft turns the only head into a non-head with another relation. The repository promotes the
// person back and overwrites the relation, so a family with persons never ends up headless.
TEST_F(PersonRules, EditingTheOnlyHeadAsNonHeadPromotesItAgain) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"), QStringLiteral("الأب"));
    const qint64 head = personIdOf(QStringLiteral("111111111"));
    PersonDraft edit = personDraft(QStringLiteral("الأب"), QStringLiteral("111111111"));
    edit.relationToHead = QStringLiteral("أخ");
    await(repo().savePerson(edit, id, head));
    EXPECT_TRUE(person(head).isHead);
    EXPECT_EQ(person(head).relationToHead, kHeadRelation);
    expectHeadFields(id, QStringLiteral("الأب"), QStringLiteral("111111111"), 1);
}

// Text fields are trimmed, and values that are empty or only whitespace become nullopt. Marital
// status is dropped for a non-head and kept once the same draft sets isHead. The relation is
// stored as given for a non-head and replaced by kHeadRelation for a head.
TEST_F(PersonRules, MaritalStatusIsKeptOnlyForTheHeadAndRelationFollowsTheFlag) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    PersonDraft d = personDraft(QStringLiteral(" سارة "), QStringLiteral("222222222"));
    d.maritalStatus = QStringLiteral("متزوج/ة");
    d.relationToHead = QStringLiteral("  ابنة ");
    d.birthDate = QStringLiteral(" 2001-02-03 ");
    d.gender = QStringLiteral(" ");
    d.notes = QStringLiteral("");
    // isPregnant is stored as given; isLactating keeps the draft's default false.
    d.isPregnant = true;
    await(repo().savePerson(d, id));
    const qint64 sara = personIdOf(QStringLiteral("222222222"));
    Person p = person(sara);
    EXPECT_EQ(p.name, QStringLiteral("سارة"));
    EXPECT_EQ(p.maritalStatus, std::nullopt);
    EXPECT_EQ(p.relationToHead, QStringLiteral("ابنة"));
    EXPECT_EQ(p.birthDate, QStringLiteral("2001-02-03"));
    EXPECT_EQ(p.gender, std::nullopt);
    EXPECT_EQ(p.notes, std::nullopt);
    EXPECT_TRUE(p.isPregnant);
    EXPECT_FALSE(p.isLactating);

    // An edit that sends only spaces clears a relation that was stored before.
    d.relationToHead = QStringLiteral("   ");
    await(repo().savePerson(d, id, sara));
    EXPECT_EQ(person(sara).relationToHead, std::nullopt);

    d.isHead = true;
    await(repo().savePerson(d, id, sara));
    p = person(sara);
    EXPECT_EQ(p.maritalStatus, QStringLiteral("متزوج/ة"));
    EXPECT_EQ(p.relationToHead, kHeadRelation);
    EXPECT_TRUE(p.isHead);
    expectHeadFields(id, QStringLiteral("سارة"), QStringLiteral("222222222"), 2);
}

// The *_other columns are set by raw SQL because the draft has no fields for them. The edit must
// leave them as they were.
TEST_F(PersonRules, AnEditLeavesTheOtherColumnsAlone) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    const qint64 child = addMember(id, QStringLiteral("222222222"));
    exec(QStringLiteral("UPDATE Person SET chronic_disease_other = 'x', disability_other = 'y', "
                        "war_injury_other = 'z' WHERE id = ?"),
         {child});
    await(repo().savePerson(personDraft(QStringLiteral("جديد"), QStringLiteral("222222222")), id,
                            child));
    const Person p = person(child);
    EXPECT_EQ(p.name, QStringLiteral("جديد"));
    EXPECT_EQ(p.chronicDiseaseOther, QStringLiteral("x"));
    EXPECT_EQ(p.disabilityOther, QStringLiteral("y"));
    EXPECT_EQ(p.warInjuryOther, QStringLiteral("z"));
}

// Passing family b with the editing id of a member of family a moves that member. Both counts are
// recomputed: a drops from 2 to 1 and b rises from 1 to 2.
TEST_F(PersonRules, AMemberMovedToAnotherFamilyLeavesBothFamiliesInStep) {
    const qint64 a = familyWithHead(QStringLiteral("111111111"));
    const qint64 child = addMember(a, QStringLiteral("222222222"));
    const qint64 b = familyWithHead(QStringLiteral("333333333"));
    await(repo().savePerson(personDraft(QStringLiteral("فرد"), QStringLiteral("222222222")), b,
                            child));
    EXPECT_EQ(person(child).familyId, b);
    EXPECT_EQ(family(a).membersCount, 1);
    EXPECT_EQ(family(b).membersCount, 2);
}

// `first` was added before the other member, so it has the lower id and is promoted when the head
// is deleted. Deleting a non-head afterwards leaves the head fields untouched.
TEST_F(PersonRules, DeletingTheHeadPromotesTheLowestRemainingId) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    const qint64 first = addMember(id, QStringLiteral("222222222"), QStringLiteral("أول"));
    addMember(id, QStringLiteral("333333333"), QStringLiteral("ثان"));
    await(repo().deletePerson(personIdOf(QStringLiteral("111111111"))));
    EXPECT_TRUE(person(first).isHead);
    EXPECT_EQ(person(first).relationToHead, kHeadRelation);
    expectHeadFields(id, QStringLiteral("أول"), QStringLiteral("222222222"), 2);

    await(repo().deletePerson(personIdOf(QStringLiteral("333333333"))));
    expectHeadFields(id, QStringLiteral("أول"), QStringLiteral("222222222"), 1);
}

// The id 999 matches no person. The delete still succeeds, sends no table update notice and leaves
// the family row equal.
TEST_F(PersonRules, DeletingAnUnknownPersonChangesNothing) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    const Family before = family(id);
    // Flushes notices queued by setup so that only notices caused by the delete reach `reports`.
    testsupport::drainEvents();
    QVector<vsql::TableUpdates> reports;
    // `sub` must stay alive for the listener to remain attached while the delete runs.
    auto sub =
        db().connection().tableUpdates().listen([&](const vsql::TableUpdates& u) { reports << u; });
    EXPECT_EQ(failureOf(repo().deletePerson(999)), kNoFailure);
    // Delivers any queued notice before `reports` is checked.
    testsupport::drainEvents();
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(family(id), before);
}

// Deleting every person sets the count to 0 and clears hasDetailedPersons, but the head name and
// id stay on the Family row.
TEST_F(PersonRules, FamiliesLosingTheirLastMemberKeepTheirHeadFields) {
    const qint64 a = familyWithHead(QStringLiteral("111111111"), QStringLiteral("أحمد"));
    const qint64 b = familyWithHead(QStringLiteral("222222222"), QStringLiteral("محمود"));
    EXPECT_EQ(failureOf(repo().deletePerson(personIdOf(QStringLiteral("111111111")))), kNoFailure);
    EXPECT_EQ(failureOf(repo().deletePerson(personIdOf(QStringLiteral("222222222")))), kNoFailure);
    EXPECT_EQ(count(QStringLiteral("Person")), 0);
    const Family fa = family(a);
    const Family fb = family(b);
    EXPECT_EQ(fa.headName, QStringLiteral("أحمد"));
    EXPECT_EQ(fa.headId, QStringLiteral("111111111"));
    EXPECT_EQ(fb.headId, QStringLiteral("222222222"));
    for (const Family& f : {fa, fb}) {
        EXPECT_EQ(f.membersCount, 0);
        EXPECT_FALSE(f.hasDetailedPersons);
    }
    // The head id stays taken.
    EXPECT_FALSE(await(repo().isHeadIdUnique(QStringLiteral("111111111"))));
}

// updateFamily stores a declared count of 8 as given. The next person write recomputes it from the
// Person rows: head plus child gives 2, and after the delete 1.
TEST_F(PersonRules, MemberCountFollowsThePersonsWhateverWasDeclared) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    FamilyDraft d = familyDraft(QStringLiteral("رب الأسرة"), QStringLiteral("111111111"));
    d.membersCount = 8;
    await(repo().updateFamily(d, id));
    EXPECT_EQ(family(id).membersCount, 8);
    const qint64 child = addMember(id, QStringLiteral("222222222"));
    EXPECT_EQ(family(id).membersCount, 2);
    await(repo().deletePerson(child));
    EXPECT_EQ(family(id).membersCount, 1);
}

namespace {

// Family A holds head 111111111 and member 222222222; family C holds head id 555555555 and no
// person, so only the unique key of the head id guards it.
class BecomingHead : public RepositoryTest {
  protected:
    // member_ of family A holds 555555555, which is family C's head id. That is allowed for a
    // non-head, but making member_ a head would break the unique key on the head id. before_ and
    // personsBefore_ snapshot A for expectUnchanged.
    void SetUp() override {
        c_ = createFamily(QStringLiteral("555555555"));
        a_ = familyWithHead(QStringLiteral("111111111"));
        member_ = addMember(a_, QStringLiteral("555555555"));
        before_ = family(a_);
        personsBefore_ = persons(a_);
    }
    // A refused operation must leave A's family row and person rows equal to the snapshot, and C's
    // head id in place.
    void expectUnchanged() {
        EXPECT_EQ(family(a_), before_);
        EXPECT_EQ(persons(a_), personsBefore_);
        EXPECT_EQ(family(c_).headId, QStringLiteral("555555555"));
    }
    qint64 a_ = 0;
    qint64 member_ = 0;
    qint64 c_ = 0;
    Family before_;
    QVector<Person> personsBefore_;
};

}  // namespace

TEST_F(BecomingHead, WithAnotherFamilysHeadIdIsRefusedByEdit) {
    PersonDraft d = personDraft(QStringLiteral("فرد"), QStringLiteral("555555555"), true);
    EXPECT_EQ(failureOf(repo().savePerson(d, a_, member_)), rule(kHeadIdInUse));
    expectUnchanged();
}

// Deleting A's head would promote member_, the only person left, whose id is C's head id. So the
// whole delete is refused and the head survives.
TEST_F(BecomingHead, WithAnotherFamilysHeadIdIsRefusedWhenTheHeadIsDeleted) {
    EXPECT_EQ(failureOf(repo().deletePerson(personIdOf(QStringLiteral("111111111")))),
              rule(kHeadIdInUse));
    expectUnchanged();
}

TEST_F(BecomingHead, WithAnotherFamilysHeadIdIsRefusedForANewHead) {
    const qint64 b = familyWithHead(QStringLiteral("777777777"));
    // C's head id is changed so that the new head's id matches no person and clashes only through
    // the Family key.
    exec(QStringLiteral("UPDATE Family SET head_id = '888888888' WHERE id = ?"), {c_});
    const Family bBefore = family(b);
    EXPECT_EQ(failureOf(repo().savePerson(
                  personDraft(QStringLiteral("جديد"), QStringLiteral("888888888"), true), b)),
              rule(kHeadIdInUse));
    EXPECT_EQ(family(b), bBefore);
    // The refused insert also rolls back the demotion of b's current head.
    EXPECT_TRUE(persons(b).first().isHead);
    EXPECT_EQ(persons(b).size(), 1);
}

namespace {

// diseases is the draft list, rows the distinct stored codes, flag the expected hasChronicDisease,
// and joined the expected chronicDiseaseType.
struct CodesCase {
    const char* name;
    QStringList diseases;
    QStringList rows;  // sorted
    bool flag;
    std::optional<QString> joined;
};

void PrintTo(const CodesCase& c, std::ostream* os) {
    *os << c.name;
}

class HealthCodes : public RepositoryTest, public ::testing::WithParamInterface<CodesCase> {};

// Link rows are distinct normalised codes, while the joined text keeps list order and repeats. For
// example, "diab", " DIAB ", "asth", "Diab" gives rows ASTH,DIAB but text DIAB,DIAB,ASTH,DIAB. The
// flag follows whether the list itself is empty, so blanks alone give true with no rows and no
// text.
const CodesCase kCodes[] = {
    {"trimmed and upper cased",
     {QStringLiteral("  diab "), QStringLiteral("HYPER")},
     {QStringLiteral("DIAB"), QStringLiteral("HYPER")},
     true,
     QStringLiteral("DIAB,HYPER")},
    {"kept in list order",
     {QStringLiteral("hyper"), QStringLiteral("Diab")},
     {QStringLiteral("DIAB"), QStringLiteral("HYPER")},
     true,
     QStringLiteral("HYPER,DIAB")},
    {"empty list", {}, {}, false, std::nullopt},
    {"blanks only", {QStringLiteral(" "), QStringLiteral("")}, {}, true, std::nullopt},
    {"blank among codes",
     {QStringLiteral(""), QStringLiteral("card"), QStringLiteral("  ")},
     {QStringLiteral("CARD")},
     true,
     QStringLiteral("CARD")},
    {"codes equal once trimmed and upper cased",
     {QStringLiteral("diab"), QStringLiteral(" DIAB "), QStringLiteral("asth"),
      QStringLiteral("Diab")},
     {QStringLiteral("ASTH"), QStringLiteral("DIAB")},
     true,
     QStringLiteral("DIAB,DIAB,ASTH,DIAB")},
};

}  // namespace

// The first save stores REN and mob, so the edit must replace the disease rows, not add to them.
// The unchanged disability list is rewritten as MOB.
TEST_P(HealthCodes, FillTheLinkRowsTheFlagAndTheJoinedText) {
    const CodesCase& c = GetParam();
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    PersonDraft d = personDraft(QStringLiteral("فرد"), QStringLiteral("222222222"));
    d.chronicDiseaseCodes = {QStringLiteral("REN")};
    d.disabilityCodes = {QStringLiteral("mob")};
    await(repo().savePerson(d, id));
    const qint64 p = personIdOf(QStringLiteral("222222222"));

    d.chronicDiseaseCodes = c.diseases;
    EXPECT_EQ(failureOf(repo().savePerson(d, id, p)), kNoFailure);
    EXPECT_EQ(linkCodes(QStringLiteral("person_disease"), QStringLiteral("disease_code"), p),
              c.rows);
    const Person row = person(p);
    EXPECT_EQ(row.hasChronicDisease, c.flag);
    EXPECT_EQ(row.chronicDiseaseType, c.joined);
    // The other kinds are rewritten from their own lists.
    EXPECT_EQ(linkCodes(QStringLiteral("person_disability"), QStringLiteral("disability_code"), p),
              QStringList{QStringLiteral("MOB")});
    EXPECT_EQ(row.disabilityType, QStringLiteral("MOB"));
    // The read order is not relied on, so it is sorted before comparing with the sorted rows.
    QStringList read = await(repo().getPersonHealthCodes(p)).chronicDiseaseCodes;
    read.sort();
    EXPECT_EQ(read, c.rows);
}

// Case names here have only letters and spaces, so replacing spaces is enough for valid test
// names.
INSTANTIATE_TEST_SUITE_P(Cases, HealthCodes, ::testing::ValuesIn(kCodes), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), ' ', '_');
    return n;
});

// A draft with no codes removes all link rows of the three kinds, clears each has* flag and sets
// each *Type to nullopt.
TEST_F(PersonRules, EmptyListsClearEveryCodeAndFlag) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    PersonDraft d = personDraft(QStringLiteral("فرد"), QStringLiteral("222222222"));
    d.chronicDiseaseCodes = {QStringLiteral("DIAB")};
    d.disabilityCodes = {QStringLiteral("HEAR"), QStringLiteral("vis")};
    d.warInjuryCodes = {QStringLiteral("burn")};
    await(repo().savePerson(d, id));
    const qint64 p = personIdOf(QStringLiteral("222222222"));
    PersonHealthCodes codes = await(repo().getPersonHealthCodes(p));
    // Sorted because the order the codes are read back in is not fixed; the draft's lower-case
    // "vis" comes back upper-cased.
    codes.disabilityCodes.sort();
    EXPECT_EQ(codes, (PersonHealthCodes{{QStringLiteral("DIAB")},
                                        {QStringLiteral("HEAR"), QStringLiteral("VIS")},
                                        {QStringLiteral("BURN")}}));
    Person row = person(p);
    EXPECT_TRUE(row.hasDisability);
    EXPECT_EQ(row.disabilityType, QStringLiteral("HEAR,VIS"));
    EXPECT_TRUE(row.hasWarInjury);
    EXPECT_EQ(row.warInjuryType, QStringLiteral("BURN"));

    await(
        repo().savePerson(personDraft(QStringLiteral("فرد"), QStringLiteral("222222222")), id, p));
    EXPECT_EQ(await(repo().getPersonHealthCodes(p)), PersonHealthCodes{});
    row = person(p);
    EXPECT_FALSE(row.hasChronicDisease || row.hasDisability || row.hasWarInjury);
    EXPECT_EQ(row.chronicDiseaseType, std::nullopt);
    EXPECT_EQ(row.disabilityType, std::nullopt);
    EXPECT_EQ(row.warInjuryType, std::nullopt);
}

// NOPE matches no known code, so inserting its link row fails on a foreign key, and the whole save
// rolls back. Nothing is kept: no person, no AMP row, no head change and no family field change.
TEST_F(PersonRules, AnUnknownCodeRollsTheWholeSaveBack) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    const Family before = family(id);
    PersonDraft d = personDraft(QStringLiteral("أم"), QStringLiteral("222222222"), true);
    d.warInjuryCodes = {QStringLiteral("AMP"), QStringLiteral("NOPE")};
    const QString failure = failureOf(repo().savePerson(d, id));
    EXPECT_TRUE(failure.contains(QStringLiteral("FOREIGN KEY"))) << failure.toStdString();
    EXPECT_EQ(count(QStringLiteral("Person")), 1);
    EXPECT_EQ(count(QStringLiteral("person_war_injury")), 0);
    EXPECT_TRUE(persons(id).first().isHead);  // the demotion went back too
    EXPECT_EQ(family(id), before);
}

// The watch emits once at start and again after each write, asynchronously, hence waitUntil. The
// head is listed first and the rest follow, here in the order they were added. The new head goes
// before the demoted one, and writes to family `other` are not needed for this list.
TEST_F(PersonRules, WatchFamilyPersonsListsTheHeadFirstAndFollowsWrites) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    const qint64 other = familyWithHead(QStringLiteral("999999999"));
    const qint64 first = personIdOf(QStringLiteral("111111111"));
    const qint64 child = addMember(id, QStringLiteral("222222222"));
    QVector<QVector<qint64>> seen;
    auto sub = repo().watchFamilyPersons(id).listen([&](const QVector<Person>& ps) {
        QVector<qint64> ids;
        for (const Person& p : ps) {
            ids << p.id;
        }
        seen << ids;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], (QVector<qint64>{first, child}));

    await(repo().savePerson(personDraft(QStringLiteral("الأم"), QStringLiteral("333333333"), true),
                            id));
    const qint64 mother = personIdOf(QStringLiteral("333333333"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], (QVector<qint64>{mother, first, child}));

    await(repo().deletePerson(first));
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen[2], (QVector<qint64>{mother, child}));
    EXPECT_EQ(family(other).membersCount, 1);
}
