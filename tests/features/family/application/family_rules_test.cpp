/*
 * Pins down the repository's family rules through the shared RepositoryTest fixture. A head id
 * must be nine ASCII digits once it is trimmed and its Arabic digits are folded, and a bad id must
 * fail before any statement runs. A head id may not be used by another family or by any person
 * except the family's own head. Create stores the trimmed, folded draft with blanks as NULL.
 * Update rewrites the draft's columns and the first head person's name, id and relation.
 * isHeadIdUnique, getFamily and deleteFamily are covered too, and the delete case shows that live
 * queries on every child table re-run.
 */
#include "tests/features/family/application/repository_fixture.h"

using namespace familyrules;

namespace {

// Plain fixture for the non-parameterised rule tests.
class FamilyRules : public RepositoryTest {};

// A head id as the user typed it and the nine ASCII digits the repository is expected to store for
// it.
struct ValidIdCase {
    const char* typed;
    const char* stored;
};

void PrintTo(const ValidIdCase& c, std::ostream* os) {
    *os << c.typed;
}

// Parameterised over kValidIds. Each case gets a fresh fixture, so the created family is the only
// row.
class HeadIdFolding : public RepositoryTest, public ::testing::WithParamInterface<ValidIdCase> {};

// Covers both Arabic digit ranges, one id mixing the two ranges with ASCII, surrounding spaces,
// tabs and newlines, and leading zeros, which must survive as text ("\n٠٠٠٠٠٠٠٠١ " is stored as
// 000000001).
const ValidIdCase kValidIds[] = {
    {"123456789", "123456789"}, {"١٢٣٤٥٦٧٨٩", "123456789"},     {"۱۲۳۴۵۶۷۸۹", "123456789"},
    {"١٢٣۴۵۶789", "123456789"}, {"  123456789\t", "123456789"}, {"\n٠٠٠٠٠٠٠٠١ ", "000000001"},
};

// Parameterised over ids that must be refused as kInvalidNationalId.
class InvalidHeadId : public RepositoryTest, public ::testing::WithParamInterface<const char*> {};

// Wrong lengths (8 and 10 digits, in either script), a letter, a sign, an inner space, a trailing
// dot and a minus are all refused even where the digit count is nine.
const char* const kInvalidIds[] = {
    "",
    "12345678",
    "1234567890",
    "١٢٣٤٥٦٧٨",
    "12345678a",
    "+12345678",
    "1234 5678",
    "123456789.",
    "１２３４５６７８９",  // full-width digits are not
                           // folded
    "-12345678",
    "١٢٣٤٥٦٧٨٩٠",
};

}  // namespace

// familyDraft builds the draft from a head name and the typed id, and family(id) reads the stored
// row back.
TEST_P(HeadIdFolding, IsStoredAsNineAsciiDigits) {
    const qint64 id = await(repo().createFamilyOnly(
        familyDraft(QStringLiteral("أحمد"), QString::fromUtf8(GetParam().typed))));
    EXPECT_EQ(family(id).headId, QString::fromUtf8(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadIdFolding, ::testing::ValuesIn(kValidIds));

// The same bad id must fail create and update with the same rule message, and isHeadIdUnique must
// answer false. An empty statement log then proves that validation ran before any SQL, and the
// Family table stays empty.
TEST_P(InvalidHeadId, FailsBeforeAnythingIsQueriedOrWritten) {
    const QString typed = QString::fromUtf8(GetParam());
    const FamilyDraft draft = familyDraft(QStringLiteral("أحمد"), typed);
    EXPECT_EQ(failureOf(repo().createFamilyOnly(draft)), rule(kInvalidNationalId));
    EXPECT_EQ(failureOf(repo().updateFamily(draft, 1)), rule(kInvalidNationalId));
    EXPECT_FALSE(await(repo().isHeadIdUnique(typed)));
    EXPECT_TRUE(takeStatements().isEmpty());
    EXPECT_EQ(count(QStringLiteral("Family")), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, InvalidHeadId, ::testing::ValuesIn(kInvalidIds));

// Blank or whitespace-only optional texts (altPhone, housingStatus, representativeName,
// postDisplacementAddress) are expected back as nullopt. The padded phone " ٠٥٩٩١٢٣٤٥٦ " is
// trimmed and folded to 0599123456, and every other text is trimmed.
TEST_F(FamilyRules, CreateStoresTheDraftTrimmedFoldedAndBlanksAsNull) {
    FamilyDraft d = familyDraft(QStringLiteral("  أحمد علي "), QStringLiteral("١٢٣٤٥٦٧٨٩"));
    d.phone = QStringLiteral(" ٠٥٩٩١٢٣٤٥٦ ");
    d.altPhone = QStringLiteral("   ");
    d.housingStatus = QStringLiteral("");
    d.accommodationStatus = QStringLiteral(" خيمة ");
    d.workStatus = std::nullopt;
    d.typeWork = QStringLiteral("نجار");
    d.campName = QStringLiteral(" المخيم ");
    d.representativeName = QStringLiteral("  ");
    d.membersCount = 6;
    d.headGender = QStringLiteral("ذكر");
    d.preDisplacementAddress = QStringLiteral("غزة");
    d.postDisplacementAddress = QStringLiteral("");
    d.notes = QStringLiteral(" ملاحظة ");
    // Expected is built field by field, so every column left out must come back as its default,
    // NULL or false.
    const qint64 id = await(repo().createFamilyOnly(d));

    Family expected;
    expected.id = id;
    expected.headName = QStringLiteral("أحمد علي");
    expected.headId = QStringLiteral("123456789");
    expected.phone = QStringLiteral("0599123456");
    expected.accommodationStatus = QStringLiteral("خيمة");
    expected.typeWork = QStringLiteral("نجار");
    expected.campName = QStringLiteral("المخيم");
    expected.preDisplacementAddress = QStringLiteral("غزة");
    expected.notes = QStringLiteral("ملاحظة");
    expected.membersCount = 0;  // the declared count waits for the persons
    expected.hasDetailedPersons = false;
    EXPECT_EQ(family(id), expected);
    EXPECT_EQ(count(QStringLiteral("Person")), 0);
}

// A blank head name is not turned into NULL like the optional columns are.
TEST_F(FamilyRules, BlankHeadNameIsStoredAsEmptyText) {
    const qint64 id = await(
        repo().createFamilyOnly(familyDraft(QStringLiteral("   "), QStringLiteral("123456789"))));
    EXPECT_EQ(family(id).headName, QString());
    // Read with raw SQL because a null and an empty QString compare equal, so only the column
    // itself can tell empty text from NULL.
    EXPECT_FALSE(select(QStringLiteral("SELECT head_name FROM Family")).first().at(0).isNull());
}

// The three ids belong to a family head, a non-head member, and a family that has no Person rows.
// The fourth is the Arabic-Indic form of the third and clashes only once folded.
TEST_F(FamilyRules, CreateRefusesAHeadIdInUseByAFamilyOrByAnyPerson) {
    const qint64 a = familyWithHead(QStringLiteral("111111111"));
    addMember(a, QStringLiteral("222222222"));
    createFamily(QStringLiteral("333333333"));  // no persons yet
    for (const char* used : {"111111111", "222222222", "333333333", "٣٣٣٣٣٣٣٣٣"}) {
        EXPECT_EQ(failureOf(repo().createFamilyOnly(
                      familyDraft(QStringLiteral("x"), QString::fromUtf8(used)))),
                  rule(kHeadIdInUse))
            << used;
    }
    // None of the four attempts added a row: only family a and the person-less family exist.
    EXPECT_EQ(count(QStringLiteral("Family")), 2);
}

namespace {

// Family A: head 111111111, member 222222222. Family B: head 333333333, member 444444444.
// Family C: head id 555555555 without persons.
struct UpdateIdCase {
    // Id to write as family A's head id in the update.
    const char* newHeadId;
    // True when updateFamily is expected to refuse the id as kHeadIdInUse.
    bool refused;
};

void PrintTo(const UpdateIdCase& c, std::ostream* os) {
    *os << c.newHeadId;
}

class UpdateHeadId : public RepositoryTest, public ::testing::WithParamInterface<UpdateIdCase> {
  protected:
    // Builds the three families described above. Only A's id and A's member id are kept, because
    // the cases check A alone.
    void SetUp() override {
        a_ = familyWithHead(QStringLiteral("111111111"));
        memberA_ = addMember(a_, QStringLiteral("222222222"));
        const qint64 b = familyWithHead(QStringLiteral("333333333"));
        addMember(b, QStringLiteral("444444444"));
        createFamily(QStringLiteral("555555555"));
    }
    qint64 a_ = 0;
    qint64 memberA_ = 0;
};

// 111111111 passes because the person who holds it is A's own head. 222222222 is refused even
// though it lies inside A, because its holder is not the head.
const UpdateIdCase kUpdateIds[] = {
    {"111111111", false},  // its own head id, held by its own head person
    {"666666666", false}, {"٦٦٦٦٦٦٦٦٦", false}, {"333333333", true},  // another family's head id
    {"444444444", true},                                              // a member of another family
    {"555555555", true},                                              // a family without persons
    {"222222222", true},  // a non-head member of the same family
};

}  // namespace

// Compares family A and its persons before and after, so a refusal must leave both untouched.
TEST_P(UpdateHeadId, OnlyTheFamilysOwnHeadPersonMayHoldIt) {
    const Family before = family(a_);
    const QVector<Person> personsBefore = persons(a_);
    FamilyDraft d =
        familyDraft(QStringLiteral("اسم جديد"), QString::fromUtf8(GetParam().newHeadId));
    // failureOf yields the rule message of a failed call, or "<no failure>" when the call
    // succeeded.
    const QString failure = failureOf(repo().updateFamily(d, a_));
    if (GetParam().refused) {
        EXPECT_EQ(failure, rule(kHeadIdInUse));
        EXPECT_EQ(family(a_), before);
        EXPECT_EQ(persons(a_), personsBefore);
        // Even with A passed as the family to exclude, an id held outside A's head must still
        // count as taken.
        EXPECT_FALSE(await(repo().isHeadIdUnique(d.headId, a_)));
    } else {
        EXPECT_EQ(failure, QStringLiteral("<no failure>"));
        // The check takes the first listed person as A's head and expects the family row and that
        // person to carry the same new id.
        const Person head = persons(a_).first();
        EXPECT_EQ(family(a_).headId, head.nationalId);
        EXPECT_EQ(head.name, QStringLiteral("اسم جديد"));
        EXPECT_EQ(head.relationToHead, kHeadRelation);
        EXPECT_TRUE(await(repo().isHeadIdUnique(d.headId, a_)));
    }
    // Whatever the case, A's non-head member keeps its own id, so refusing 222222222 did not
    // rewrite the member either.
    EXPECT_EQ(person(memberA_).nationalId, QStringLiteral("222222222"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateHeadId, ::testing::ValuesIn(kUpdateIds));

// Checks which columns updateFamily writes and which it leaves alone, and how a declared members
// count lives alongside the persons.
TEST_F(FamilyRules, UpdateRewritesEveryColumnOfTheDraftAndLeavesTheOthers) {
    FamilyDraft d = familyDraft(QStringLiteral("أحمد"), QStringLiteral("123456789"));
    d.campName = QStringLiteral("الأول");
    d.housingStatus = QStringLiteral("خيمة");
    const qint64 id = await(repo().createFamilyOnly(d));
    // Sets columns that FamilyDraft has no field for, plus a declared count of 4, so the update
    // can be seen keeping them.
    exec(QStringLiteral("UPDATE Family SET camp_support_count = 3, support_type = 'نقدي', "
                        "any_disability = 1, members_count = 4 WHERE id = ?"),
         {id});

    FamilyDraft next = familyDraft(QStringLiteral(" محمود "), QStringLiteral("123456789"));
    // A nullopt in the draft clears a stored value rather than keeping it, and a blank " " clears
    // housingStatus the same way.
    next.campName = std::nullopt;
    next.housingStatus = QStringLiteral(" ");
    next.workStatus = QStringLiteral("يعمل");
    next.headGender = QStringLiteral("ذكر");
    await(repo().updateFamily(next, id));
    Family f = family(id);
    EXPECT_EQ(f.headName, QStringLiteral("محمود"));
    EXPECT_EQ(f.campName, std::nullopt);
    EXPECT_EQ(f.housingStatus, std::nullopt);
    EXPECT_EQ(f.workStatus, QStringLiteral("يعمل"));
    EXPECT_EQ(f.membersCount, 4);  // no count in the draft
    EXPECT_EQ(f.campSupportCount, 3);
    EXPECT_EQ(f.supportType, QStringLiteral("نقدي"));
    EXPECT_TRUE(f.anyDisability);
    EXPECT_FALSE(f.hasDetailedPersons);
    // With no head person stored, the update rewrites the Family row only and does not create a
    // head.
    EXPECT_EQ(count(QStringLiteral("Person")), 0);  // no head person: only the row changes

    // A draft that carries a count writes it over the stored one.
    next.membersCount = 9;
    await(repo().updateFamily(next, id));
    EXPECT_EQ(family(id).membersCount, 9);
    // The declared count holds until the next person save recomputes it.
    await(repo().savePerson(personDraft(QStringLiteral("محمود"), QStringLiteral("123456789"), true),
                            id));
    // Saving the head person recounts from the actual persons, which replaces the declared 9 with
    // 1.
    EXPECT_EQ(family(id).membersCount, 1);
}

// Only name, national id and relation of the head person follow the family update. Gender, birth
// date and notes saved through savePerson must survive.
TEST_F(FamilyRules, UpdateTouchesOnlyNameIdAndRelationOfTheHeadPerson) {
    const qint64 id = await(
        repo().createFamilyOnly(familyDraft(QStringLiteral("أحمد"), QStringLiteral("123456789"))));
    PersonDraft head = personDraft(QStringLiteral("أحمد"), QStringLiteral("123456789"), true);
    head.gender = QStringLiteral("ذكر");
    head.birthDate = QStringLiteral("1980-01-01");
    head.notes = QStringLiteral("سكري");
    await(repo().savePerson(head, id));
    const qint64 headId = personIdOf(QStringLiteral("123456789"));
    // Changes the relation behind the repository's back, so the update can be seen restoring
    // kHeadRelation.
    exec(QStringLiteral("UPDATE Person SET relation_to_head = 'أب' WHERE id = ?"), {headId});

    await(repo().updateFamily(familyDraft(QStringLiteral("أحمد محمد"), QStringLiteral("987654321")),
                              id));
    const Person after = person(headId);
    EXPECT_EQ(after.name, QStringLiteral("أحمد محمد"));
    EXPECT_EQ(after.nationalId, QStringLiteral("987654321"));
    EXPECT_EQ(after.relationToHead, kHeadRelation);
    EXPECT_EQ(after.gender, QStringLiteral("ذكر"));
    EXPECT_EQ(after.birthDate, QStringLiteral("1980-01-01"));
    EXPECT_EQ(after.notes, QStringLiteral("سكري"));
    EXPECT_EQ(family(id).headId, QStringLiteral("987654321"));
}

// Data with two head persons is made with raw SQL. The update must change only the first listed
// head and leave the second one's id as it was.
TEST_F(FamilyRules, UpdateOfAFamilyWithTwoHeadsRewritesTheFirstHead) {
    const qint64 id = familyWithHead(QStringLiteral("111111111"));
    const qint64 second = addMember(id, QStringLiteral("222222222"));
    exec(QStringLiteral("UPDATE Person SET is_head = 1 WHERE id = ?"), {second});

    await(
        repo().updateFamily(familyDraft(QStringLiteral("جديد"), QStringLiteral("777777777")), id));
    const QVector<Person> members = persons(id);
    EXPECT_EQ(members[0].nationalId, QStringLiteral("777777777"));
    EXPECT_EQ(members[0].name, QStringLiteral("جديد"));
    EXPECT_EQ(members[1].nationalId, QStringLiteral("222222222"));
}

// Updating id 42, which no row has, reports success and inserts nothing.
TEST_F(FamilyRules, UpdateOfAnUnknownFamilyIsNoFailure) {
    EXPECT_EQ(failureOf(repo().updateFamily(
                  familyDraft(QStringLiteral("x"), QStringLiteral("123456789")), 42)),
              QStringLiteral("<no failure>"));
    EXPECT_EQ(count(QStringLiteral("Family")), 0);
}

// With a second argument the call excludes that family's own head from the clash check.
TEST_F(FamilyRules, IsHeadIdUniqueAnswers) {
    const qint64 a = familyWithHead(QStringLiteral("111111111"));
    // The padded Arabic-Indic id is trimmed and folded before the lookup and matches nobody, so
    // the answer is true.
    EXPECT_TRUE(await(repo().isHeadIdUnique(QStringLiteral(" ٩٩٩٩٩٩٩٩٩ "))));
    EXPECT_FALSE(await(repo().isHeadIdUnique(QStringLiteral("111111111"))));
    EXPECT_TRUE(await(repo().isHeadIdUnique(QStringLiteral("111111111"), a)));
    // a + 1 is not the owner of 111111111, so the id still counts as taken.
    EXPECT_FALSE(await(repo().isHeadIdUnique(QStringLiteral("111111111"), a + 1)));
    // Once the database is closed, the lookup cannot run, and the answer is false rather than
    // true.
    await(db().close());
    EXPECT_FALSE(await(repo().isHeadIdUnique(QStringLiteral("999999999"))));
}

TEST_F(FamilyRules, GetFamilyOfAnUnknownIdIsNone) {
    EXPECT_EQ(await(repo().getFamily(5)), std::nullopt);
}

// Deletes one family that has persons, link codes and aid rows, and keeps a second similar family.
// Watchers on each child table must re-run once, and only the kept family's rows may remain.
TEST_F(FamilyRules, DeleteFamilyReachesEveryChildTableAndReRunsTheirLiveQueries) {
    const qint64 gone = familyWithHead(QStringLiteral("111111111"));
    PersonDraft child = personDraft(QStringLiteral("ابن"), QStringLiteral("222222222"));
    child.chronicDiseaseCodes = {QStringLiteral("DIAB")};
    child.disabilityCodes = {QStringLiteral("MOB")};
    child.warInjuryCodes = {QStringLiteral("AMP")};
    await(repo().savePerson(child, gone));
    const qint64 kept = familyWithHead(QStringLiteral("333333333"));
    PersonDraft other = personDraft(QStringLiteral("بنت"), QStringLiteral("444444444"));
    other.chronicDiseaseCodes = {QStringLiteral("ASTH")};
    await(repo().savePerson(other, kept));
    // Inserts one aid type, then a distribution row and a target row for each family in a single
    // session run.
    run<int>([&](vsql::Session& s) {
        const qint64 aid = s.insert(
            db().aidTypes(),
            AidTypesCompanion::insert(QStringLiteral("طرد"), QStringLiteral("2024-01-01")));
        for (qint64 f : {gone, kept}) {
            s.insert(db().aidDistribution(),
                     AidDistributionCompanion::insert(f, aid, QStringLiteral("2024-02-01")));
            s.insert(db().aidTargets(),
                     AidTargetsCompanion::insert(aid, QStringLiteral("2024-02-01"), f));
        }
        return 0;
    });
    // Lets events still pending from the setup writes run before the watchers are attached.
    testsupport::drainEvents();

    const QStringList children = {QStringLiteral("Person"),
                                  QStringLiteral("person_disease"),
                                  QStringLiteral("person_disability"),
                                  QStringLiteral("person_war_injury"),
                                  QStringLiteral("aid_distribution"),
                                  QStringLiteral("AidTarget")};
    // Every value each table's watcher emitted, in order.
    QHash<QString, QVector<qint64>> seen;
    std::vector<vasync::Subscription> subs;
    // One COUNT watcher per child table. Its first emission is the count at subscription, and
    // later ones follow writes to that table.
    for (const QString& table : children) {
        subs.push_back(
            db().connection()
                .watch<qint64>(
                    {table},
                    [table](vsql::Session& s) {
                        // The table name is double-quoted as an SQL identifier. The names come
                        // only from the fixed list above.
                        return s.select(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))
                            .first()
                            .at(0)
                            .toInt();
                    })
                .listen([&seen, table](const qint64& n) { seen[table] << n; }));
    }
    QVector<QVector<Person>> members;
    subs.push_back(
        repo().watchFamilyPersons(gone).listen([&](const QVector<Person>& p) { members << p; }));
    // Waits for the first emission of every watcher, so the counts after the delete can be told
    // apart.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return members.size() == 1 &&
               std::all_of(children.begin(), children.end(),
                           [&](const QString& t) { return seen[t].size() == 1; });
    }));
    // The deleted family's head and its child.
    EXPECT_EQ(members[0].size(), 2);

    // The call returns 1 here, with one family removed, and 0 on the repeat at the end when no row
    // matches.
    EXPECT_EQ(await(repo().deleteFamily(gone)), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return members.size() == 2 &&
               std::all_of(children.begin(), children.end(),
                           [&](const QString& t) { return seen[t].size() == 2; });
    }));
    // The deleted family's person list re-ran and is now empty.
    EXPECT_TRUE(members[1].isEmpty());
    // What remains is the kept family's head and daughter, her ASTH disease link, no disability or
    // war-injury links, and one distribution row and one target row.
    const QHash<QString, qint64> left = {{QStringLiteral("Person"), 2},
                                         {QStringLiteral("person_disease"), 1},
                                         {QStringLiteral("person_disability"), 0},
                                         {QStringLiteral("person_war_injury"), 0},
                                         {QStringLiteral("aid_distribution"), 1},
                                         {QStringLiteral("AidTarget"), 1}};
    for (const QString& table : children) {
        EXPECT_EQ(seen[table].last(), left[table]) << table.toStdString();
    }
    EXPECT_EQ(await(repo().getFamily(gone)), std::nullopt);
    // Removing the other family's rows does not touch the kept family's recorded count of 2.
    EXPECT_EQ(family(kept).membersCount, 2);
    EXPECT_EQ(await(repo().deleteFamily(gone)), 0);
}
