/*
 * Checks the import path of the family repository. importFamilyBundlesBatch writes families, head
 * persons and optional spouses in one immediate transaction, and a refused bundle, or one that
 * clashes with an earlier bundle of the same call, rolls the whole call back with the repository's
 * rule message. Each call must see writes made since the last call, whether they came through the
 * repository, plain SQL or another SQLite connection. The two head-id reads are checked for stored
 * and folded keys. updateFamilyFromImport must write only the mapped fields, keep stored values
 * for blank cells, and treat the spouse step so that its failure undoes the family update.
 */
#include <sqlite3.h>
#include <functional>

#include "tests/features/family/application/repository_fixture.h"

using namespace familyrules;

namespace {

// The text failureOf gives for a call that succeeded.
const QString kNoFailure = QStringLiteral("<no failure>");

// A sheet that has a column for every one of the import's fields.
const QSet<ImportField> kAllFields = [] {
    // Built from importFields(), so every listed field is mapped whenever kAllFields is passed.
    QSet<ImportField> all;
    for (const ImportFieldInfo& info : importFields()) {
        all.insert(info.field);
    }
    return all;
}();

// Head names are "رب " plus the id, so they differ per bundle. A nullopt count means the sheet
// declares none.
ImportFamilyBundle bundle(const QString& headId, std::optional<QString> spouseId = std::nullopt,
                          std::optional<qint64> membersCount = std::nullopt) {
    ImportFamilyBundle b;
    b.family.headName = QStringLiteral("رب ") + headId;
    b.family.headId = headId;
    b.family.membersCount = membersCount;
    if (spouseId) {
        PersonDraft spouse;
        spouse.name = QStringLiteral("زوجة ") + *spouseId;
        spouse.nationalId = *spouseId;
        spouse.relationToHead = QStringLiteral("زوج/زوجة");
        b.spouse = spouse;
    }
    return b;
}

class ImportBatch : public RepositoryTest {
  protected:
    // Expects exactly one family with that stored head id. With none, the failure is recorded and
    // 0 is returned so the test can go on.
    qint64 familyIdOf(const QString& headId) {
        const auto rows =
            select(QStringLiteral("SELECT id FROM Family WHERE head_id = ?"), {headId});
        EXPECT_EQ(rows.size(), 1) << headId.toStdString();
        // head_id is read back as an int, which holds nine-digit ids.
        return rows.isEmpty() ? 0 : rows.first().at(0).toInt();
    }
};

}  // namespace

TEST_F(ImportBatch, AnEmptyListOpensNoTransactionAndWritesNothing) {
    // A statement is run first and the log is cleared, so only statements issued by the empty
    // import call are counted.
    exec(QStringLiteral("SELECT 1"));
    takeStatements();
    EXPECT_EQ(failureOf(repo().importFamilyBundlesBatch({})), kNoFailure);
    EXPECT_TRUE(takeStatements().isEmpty());
}

TEST_F(ImportBatch, InsertsFamiliesHeadsAndSpousesInOneTransaction) {
    // Both ids use Arabic digits, from one range each, and the head id is padded, so trimming and
    // folding are seen on head and spouse.
    ImportFamilyBundle withAll = bundle(QStringLiteral(" ١١١١١١١١١ "), QStringLiteral("۲۲۲۲۲۲۲۲۲"));
    withAll.family.headName = QStringLiteral("  أحمد ");
    withAll.family.headGender = QStringLiteral(" ذكر ");
    withAll.family.headMaritalStatus = QStringLiteral("  ");
    withAll.family.phone = QStringLiteral("٠٥٩٩");
    withAll.family.campName = QStringLiteral(" ");
    withAll.spouse->name = QStringLiteral(" فاطمة ");
    withAll.spouse->relationToHead = QStringLiteral(" زوج/زوجة ");
    withAll.spouse->gender = QStringLiteral("أنثى");
    withAll.spouse->birthDate = QStringLiteral("1990-01-01");
    withAll.spouse->isPregnant = true;
    withAll.spouse->chronicDiseaseCodes = {QStringLiteral("DIAB")};
    // Clears the statement log so that only the import's own statements are counted below.
    takeStatements();
    await(repo().importFamilyBundlesBatch(
        {withAll, bundle(QStringLiteral("333333333")),
         bundle(QStringLiteral("444444444"), QStringLiteral("555555555"), 7)}));
    const QStringList statements = takeStatements();
    // Three bundles, yet one BEGIN IMMEDIATE and one COMMIT: the whole call is a single
    // transaction.
    EXPECT_EQ(statements.count(QStringLiteral("BEGIN IMMEDIATE")), 1);
    EXPECT_EQ(statements.count(QStringLiteral("COMMIT")), 1);

    const qint64 a = familyIdOf(QStringLiteral("111111111"));
    const Family fa = family(a);
    EXPECT_EQ(fa.headName, QStringLiteral("أحمد"));
    // "٠٥٩٩" folds to 0599. The family's blank camp name becomes NULL.
    EXPECT_EQ(fa.phone, QStringLiteral("0599"));
    EXPECT_EQ(fa.campName, std::nullopt);
    // No declared count, so the count is the two persons written.
    EXPECT_EQ(fa.membersCount, 2);
    EXPECT_TRUE(fa.hasDetailedPersons);
    const QVector<Person> pa = persons(a);
    ASSERT_EQ(pa.size(), 2);
    Person head;
    head.id = pa[0].id;
    head.familyId = a;
    head.name = QStringLiteral("أحمد");
    head.nationalId = QStringLiteral("111111111");
    head.relationToHead = kHeadRelation;
    head.isHead = true;
    head.gender = QStringLiteral("ذكر");
    // The head person takes the family's trimmed name and id, the relation kHeadRelation and the
    // trimmed head gender. The blank marital status leaves that field unset.
    EXPECT_EQ(pa[0], head);
    // The spouse is expected with only name, id and relation. The draft's gender, birth date and
    // pregnancy flag are not stored by the import.
    Person spouse;
    spouse.id = pa[1].id;
    spouse.familyId = a;
    spouse.name = QStringLiteral("فاطمة");
    spouse.nationalId = QStringLiteral("222222222");
    spouse.relationToHead = QStringLiteral(" زوج/زوجة ");  // stored unchanged
    EXPECT_EQ(pa[1], spouse);
    // The spouse draft's DIAB code is not linked either.
    EXPECT_EQ(count(QStringLiteral("person_disease")), 0);

    const qint64 b = familyIdOf(QStringLiteral("333333333"));
    EXPECT_EQ(family(b).membersCount, 1);
    EXPECT_EQ(persons(b).size(), 1);
    const qint64 c = familyIdOf(QStringLiteral("444444444"));
    // A declared count of 7 is kept even though only two persons were written.
    EXPECT_EQ(family(c).membersCount, 7);
    EXPECT_EQ(persons(c).size(), 2);
    // Adding a member afterwards recounts the family from its three persons.
    addMember(c, QStringLiteral("666666666"));
    EXPECT_EQ(family(c).membersCount, 3);
}

// Twenty bundles of head and spouse give 40 persons. The Person watcher must emit 0 at
// subscription and then 40 just once, not once per bundle.
TEST_F(ImportBatch, LiveListsReRunOncePerCall) {
    QVector<qint64> counts;
    auto sub = db().connection()
                   .watch<qint64>({QStringLiteral("Person")},
                                  [](vsql::Session& s) {
                                      return s.select(QStringLiteral("SELECT COUNT(*) FROM Person"))
                                          .first()
                                          .at(0)
                                          .toInt();
                                  })
                   .listen([&](const qint64& n) { counts << n; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return counts.size() == 1; }));
    QVector<ImportFamilyBundle> bundles;
    for (int i = 0; i < 20; ++i) {
        bundles << bundle(QString::number(100000000 + i), QString::number(200000000 + i));
    }
    await(repo().importFamilyBundlesBatch(bundles));
    // Waits further, so that any extra re-runs would show up as additional entries in counts.
    testsupport::drainEvents(200);
    EXPECT_EQ(counts, (QVector<qint64>{0, 40}));
}

namespace {

// Before each case: family 111111111 with head and spouse 222222222, and family 333333333 made
// without persons. The batch's other bundles are good; the whole batch must go back.
struct RefusedCase {
    // Names the case in test output and, after caseName, in the test name.
    const char* name;
    QVector<ImportFamilyBundle> batch;
    QString failure;
    int badBundle;  // the bundle that fails on its own as well
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// Cases that fail even when their bad bundle is imported alone. "head id folded to a used one"
// folds ٢٢٢٢٢٢٢٢٢ to the stored spouse 222222222, and "spouse id equal to its own head id" folds
// ٧٠٠٠٠٠٠٠٠ to its head's 700000000.
const RefusedCase kRefused[] = {
    {"head id of eight digits",
     {bundle("700000000"), bundle("71000000"), bundle("720000000")},
     kInvalidNationalId,
     1},
    {"spouse id of ten digits",
     {bundle("700000000"), bundle("710000000", QStringLiteral("7200000000"))},
     kInvalidNationalId,
     1},
    {"head id of another family", {bundle("700000000"), bundle("111111111")}, kHeadIdInUse, 1},
    {"head id of a family without persons",
     {bundle("333333333"), bundle("700000000")},
     kHeadIdInUse,
     0},
    {"head id of another family's member",
     {bundle("700000000"), bundle("222222222"), bundle("710000000")},
     kHeadIdInUse,
     1},
    {"head id folded to a used one", {bundle("٢٢٢٢٢٢٢٢٢")}, kHeadIdInUse, 0},
    {"spouse id in use",
     {bundle("700000000", QStringLiteral("222222222")), bundle("710000000")},
     kNationalIdInUse,
     0},
    {"spouse id of a head",
     {bundle("700000000", QStringLiteral("111111111"))},
     kNationalIdInUse,
     0},
    {"spouse id equal to its own head id",
     {bundle("700000000", QStringLiteral("٧٠٠٠٠٠٠٠٠"))},
     kNationalIdInUse,
     0},
};

// Bundles that are good alone but clash with an earlier bundle of the same call.
const RefusedCase kClashes[] = {
    {"same head id twice", {bundle("700000000"), bundle("700000000")}, kHeadIdInUse, -1},
    {"head id of an earlier spouse",
     {bundle("700000000", QStringLiteral("710000000")), bundle("710000000")},
     kHeadIdInUse,
     -1},
    {"spouse id of an earlier head",
     {bundle("700000000"), bundle("710000000", QStringLiteral("700000000"))},
     kNationalIdInUse,
     -1},
    {"spouse id of an earlier spouse",
     {bundle("700000000", QStringLiteral("720000000")),
      bundle("710000000", QStringLiteral("720000000"))},
     kNationalIdInUse,
     -1},
};

class RefusedBundles : public RepositoryTest, public ::testing::WithParamInterface<RefusedCase> {
  protected:
    // Leaves exactly two families and two persons: 111111111 with its spouse, and 333333333 with
    // none. The counts after each rollback are checked against these.
    void SetUp() override {
        await(repo().importFamilyBundlesBatch({bundle("111111111", QStringLiteral("222222222"))}));
        createFamily(QStringLiteral("333333333"));
    }
};

// gtest accepts only letters, digits and underscores in parameter names, so every other character
// becomes '_'.
std::string caseName(const ::testing::TestParamInfo<RefusedCase>& info) {
    std::string n = info.param.name;
    std::replace_if(
        n.begin(), n.end(), [](char c) { return !isalnum(c); }, '_');
    return n;
}

}  // namespace

TEST_P(RefusedBundles, RollTheWholeBatchBackWithTheRepositorysMessage) {
    const RefusedCase& c = GetParam();
    EXPECT_EQ(failureOf(repo().importFamilyBundlesBatch(c.batch)), rule(c.failure));
    // Good bundles ahead of the bad one are undone as well: nothing from the batch stays.
    EXPECT_EQ(count(QStringLiteral("Family")), 2);
    EXPECT_EQ(count(QStringLiteral("Person")), 2);

    // Replayed one bundle per call, as the import does, only the bad bundle stays out.
    for (int i = 0; i < c.batch.size(); ++i) {
        // Each bundle goes in its own call, in order, on top of whatever earlier replays stored.
        const QString failure = failureOf(repo().importFamilyBundlesBatch({c.batch[i]}));
        // Clash cases have badBundle -1, so no replay result is checked: once the first bundle is
        // stored alone, the later one clashes with it anyway.
        if (i == c.badBundle) {
            EXPECT_EQ(failure, rule(c.failure));
        } else if (c.badBundle >= 0) {
            EXPECT_EQ(failure, kNoFailure) << i;
        }
    }
    if (c.badBundle >= 0) {
        // Every good bundle adds one family and the bad one adds none. For example, three bundles
        // with one bad give 2 + 3 - 1 = 4.
        EXPECT_EQ(count(QStringLiteral("Family")), 2 + c.batch.size() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Refused, RefusedBundles, ::testing::ValuesIn(kRefused), caseName);
INSTANTIATE_TEST_SUITE_P(Clashes, RefusedBundles, ::testing::ValuesIn(kClashes), caseName);

// 700 bundles store 1400 national ids. A later call must still find the last spouse id, 200000699,
// among them.
TEST_F(ImportBatch, ALargeCallLooksUpItsIdsInChunks) {
    QVector<ImportFamilyBundle> bundles;
    for (int i = 0; i < 700; ++i) {
        bundles << bundle(QString::number(100000000 + i), QString::number(200000000 + i));
    }
    await(repo().importFamilyBundlesBatch(bundles));
    EXPECT_EQ(count(QStringLiteral("Person")), 1400);
    // The good first bundle, 300000000, is rolled back together with the clashing one, so 700
    // families remain.
    bundles = {bundle("300000000"), bundle("400000000", QStringLiteral("200000699"))};
    EXPECT_EQ(failureOf(repo().importFamilyBundlesBatch(bundles)), rule(kNationalIdInUse));
    EXPECT_EQ(count(QStringLiteral("Family")), 700);
}

namespace {

// Between two import calls something gives a person the id 900000000 (or frees 200000000) in
// a way the repository did not do itself.
struct BetweenCallsCase {
    const char* name;
    // Makes the outside change, given the repository, the database and the database file path.
    std::function<void(FamilyRepository&, AppDatabase&, const QString& path)> write;
    // Spouse id of the bundle imported after the change.
    const char* spouseId;
    // True when that bundle must be refused as kNationalIdInUse.
    bool refused;
};

class WritesBetweenCalls : public RepositoryTest,
                           public ::testing::WithParamInterface<BetweenCallsCase> {};

void PrintTo(const BetweenCallsCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs SQL on the application's own connection without going through the repository.
void sameConnection(AppDatabase& db, const char* sql) {
    testsupport::await(db.connection().execute(QString::fromUtf8(sql)));
}

// Opens a separate sqlite3 handle on the same file, waits up to 5000 ms on a lock instead of
// failing at once with SQLITE_BUSY, and closes the handle afterwards.
void otherConnection(const QString& path, const char* sql) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 5000);
    EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
}

// After the two setup calls, the persons are 100000000, 200000000 and 300000000. The insert and
// update cases give 900000000 to someone, so the next spouse is refused. The delete cases remove
// person id 2 and expect 200000000 to be free again.
const BetweenCallsCase kBetweenCalls[] = {
    {"a person saved through the repository",
     [](FamilyRepository& repo, AppDatabase&, const QString&) {
         PersonDraft d;
         d.name = QStringLiteral("x");
         d.nationalId = QStringLiteral("900000000");
         // Saves a new person into family 1.
         testsupport::await(repo.savePerson(d, 1));
     },
     "900000000", true},
    {"an id changed by plain SQL",
     [](FamilyRepository&, AppDatabase& db, const QString&) {
         sameConnection(db, "UPDATE Person SET national_id = '900000000' WHERE id = 2");
     },
     "900000000", true},
    {"a person inserted by another connection",
     [](FamilyRepository&, AppDatabase&, const QString& path) {
         otherConnection(
             path,
             "INSERT INTO Person (family_id, name, national_id) VALUES (1, 'x', '900000000')");
     },
     "900000000", true},
    {"a person deleted by plain SQL",
     [](FamilyRepository&, AppDatabase& db, const QString&) {
         sameConnection(db, "DELETE FROM Person WHERE id = 2");
     },
     "200000000", false},
    {"a person deleted by another connection",
     [](FamilyRepository&, AppDatabase&, const QString& path) {
         otherConnection(path, "DELETE FROM Person WHERE id = 2");
     },
     "200000000", false},
};

}  // namespace

TEST_P(WritesBetweenCalls, AreSeenByTheNextCall) {
    // Two calls before the outside write, so anything kept from earlier calls would already exist
    // when the write happens.
    await(repo().importFamilyBundlesBatch({bundle("100000000", QStringLiteral("200000000"))}));
    await(repo().importFamilyBundlesBatch({bundle("300000000")}));
    GetParam().write(repo(), db(), path());
    const QString failure = failureOf(repo().importFamilyBundlesBatch(
        {bundle("400000000", QString::fromUtf8(GetParam().spouseId))}));
    EXPECT_EQ(failure, GetParam().refused ? rule(kNationalIdInUse) : kNoFailure);
}

// Spaces become underscores to form valid gtest names.
INSTANTIATE_TEST_SUITE_P(Cases, WritesBetweenCalls, ::testing::ValuesIn(kBetweenCalls),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

TEST_F(ImportBatch, HeadIdReadsOnAnEmptyDatabaseAreEmpty) {
    EXPECT_TRUE(await(repo().fetchExistingHeadIds()).isEmpty());
    EXPECT_TRUE(await(repo().fetchHeadIdToFamilyIdMap()).isEmpty());
}

// The older family is inserted directly, bypassing the repository, with a padded Arabic-Indic head
// id that folds to the same value as the later family's.
TEST_F(ImportBatch, HeadIdReadsGiveStoredIdsAndFoldedKeys) {
    const qint64 a = createFamily(QStringLiteral("111111111"));
    const qint64 older = run<qint64>([&](vsql::Session& s) {
        return s.insert(db().families(), FamiliesCompanion::insert(QStringLiteral("قديم"),
                                                                   QStringLiteral(" ٢٢٢٢٢٢٢٢٢")));
    });
    const qint64 later = createFamily(QStringLiteral("222222222"));
    // The set holds ids as stored, so the padded form and 222222222 are separate entries.
    EXPECT_EQ(await(repo().fetchExistingHeadIds()),
              (QSet<QString>{QStringLiteral("111111111"), QStringLiteral(" ٢٢٢٢٢٢٢٢٢"),
                             QStringLiteral("222222222")}));
    // Keys are folded. Only one entry for 222222222 remains, and it maps to the later family.
    const QHash<QString, qint64> map = await(repo().fetchHeadIdToFamilyIdMap());
    EXPECT_EQ(map, (QHash<QString, qint64>{{QStringLiteral("111111111"), a},
                                           {QStringLiteral("222222222"), later}}));
    // Makes sure the two rows really differ, so the map's value shows which one was kept.
    EXPECT_NE(older, later);
}

namespace {

// Family F: head 111111111 with gender and marital status, spouse 222222222 with details and
// codes. Family G: head 333333333 and child 444444444.
class UpdateFromImport : public RepositoryTest {
  protected:
    void SetUp() override {
        f_ = createFamily(QStringLiteral("111111111"));
        PersonDraft head = personDraft(QStringLiteral("أحمد"), QStringLiteral("111111111"), true);
        head.gender = QStringLiteral("ذكر");
        head.maritalStatus = QStringLiteral("متزوج/ة");
        await(repo().savePerson(head, f_));
        PersonDraft spouse = personDraft(QStringLiteral("فاطمة"), QStringLiteral("222222222"));
        spouse.relationToHead = QStringLiteral("زوجة");
        spouse.birthDate = QStringLiteral("1990-05-05");
        spouse.gender = QStringLiteral("أنثى");
        spouse.notes = QStringLiteral("ملاحظة");
        spouse.isPregnant = true;
        spouse.isLactating = true;
        spouse.chronicDiseaseCodes = {QStringLiteral("DIAB"), QStringLiteral("HYPER")};
        spouse.disabilityCodes = {QStringLiteral("MOB")};
        spouse.warInjuryCodes = {QStringLiteral("BURN")};
        await(repo().savePerson(spouse, f_));
        // Row id of the spouse, used to compare the whole stored record before and after.
        spouse_ = personIdOf(QStringLiteral("222222222"));
        g_ = familyWithHead(QStringLiteral("333333333"));
        addMember(g_, QStringLiteral("444444444"));
    }

    // Puts the phone in Arabic-Indic digits and pads the spouse name, so folding and trimming are
    // seen through the update path.
    ImportFamilyBundle sheetRow(const QString& headId, std::optional<QString> spouseId) {
        ImportFamilyBundle b = bundle(headId, spouseId);
        b.family.headName = QStringLiteral("أحمد محمد");
        b.family.phone = QStringLiteral("٠٥٩٩٠٠٠٠٠٠");
        b.family.headGender = QStringLiteral("ذكر");
        if (b.spouse) {
            b.spouse->name = QStringLiteral(" فاطمة علي ");
        }
        return b;
    }

    qint64 f_ = 0;
    qint64 g_ = 0;
    qint64 spouse_ = 0;
};

}  // namespace

TEST_F(UpdateFromImport, AFoundSpouseGetsOnlyTheSheetsNameAndRelation) {
    const Person before = person(spouse_);
    // The spouse is found by its folded id, and only its name (trimmed) and relation change. Its
    // details and all three kinds of link codes stay.
    await(repo().updateFamilyFromImport(
        sheetRow(QStringLiteral("111111111"), QStringLiteral("٢٢٢٢٢٢٢٢٢")), f_, kAllFields));
    Person expected = before;
    expected.name = QStringLiteral("فاطمة علي");
    expected.relationToHead = QStringLiteral("زوج/زوجة");
    EXPECT_EQ(person(spouse_), expected);
    EXPECT_EQ(linkCodes(QStringLiteral("person_disease"), QStringLiteral("disease_code"), spouse_),
              (QStringList{QStringLiteral("DIAB"), QStringLiteral("HYPER")}));
    EXPECT_EQ(count(QStringLiteral("person_disability")), 1);
    EXPECT_EQ(count(QStringLiteral("person_war_injury")), 1);

    const Family f = family(f_);
    EXPECT_EQ(f.headName, QStringLiteral("أحمد محمد"));
    EXPECT_EQ(f.phone, QStringLiteral("0599000000"));
    // No person was added, so the count stays at the two stored persons.
    EXPECT_EQ(f.membersCount, 2);
    const Person head = persons(f_).first();
    EXPECT_EQ(head.name, QStringLiteral("أحمد محمد"));
    EXPECT_EQ(head.gender, QStringLiteral("ذكر"));
    EXPECT_EQ(head.maritalStatus, QStringLiteral("متزوج/ة"))
        << "the sheet's blank marital status is not given, so the stored one stays";
}

// A family holding only its head takes the sheet's new spouse as a second, non-head person.
TEST_F(UpdateFromImport, ANewSpouseJoinsAFamilyHoldingOnlyItsHead) {
    const qint64 h = familyWithHead(QStringLiteral("555555555"));
    await(repo().updateFamilyFromImport(
        sheetRow(QStringLiteral("555555555"), QStringLiteral("666666666")), h, kAllFields));
    const QVector<Person> members = persons(h);
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[1].name, QStringLiteral("فاطمة علي"));
    EXPECT_EQ(members[1].relationToHead, QStringLiteral("زوج/زوجة"));
    EXPECT_FALSE(members[1].isHead);
    EXPECT_EQ(family(h).membersCount, 2);
}

// Family G already has a child besides its head, so the unknown spouse id is not added, yet the
// family row is still updated.
TEST_F(UpdateFromImport, ANewSpouseIdIsLeftOutOfAFamilyWithOtherMembers) {
    await(repo().updateFamilyFromImport(
        sheetRow(QStringLiteral("333333333"), QStringLiteral("666666666")), g_, kAllFields));
    EXPECT_EQ(persons(g_).size(), 2);
    EXPECT_EQ(family(g_).headName, QStringLiteral("أحمد محمد"));
}

// 444444444 already belongs to G's child, so the spouse is refused and left out. The family row
// and head are still renamed, and the count stays 1.
TEST_F(UpdateFromImport, ANewSpouseRefusedByThePersonRulesIsDroppedAndTheRestKept) {
    const qint64 h = familyWithHead(QStringLiteral("555555555"));
    await(repo().updateFamilyFromImport(
        sheetRow(QStringLiteral("555555555"), QStringLiteral("444444444")), h, kAllFields));
    EXPECT_EQ(persons(h).size(), 1);
    EXPECT_EQ(family(h).membersCount, 1);
    EXPECT_EQ(family(h).headName, QStringLiteral("أحمد محمد"));
    EXPECT_EQ(persons(h).first().name, QStringLiteral("أحمد محمد"));
}

// 444444444 and 333333333 belong to family G, and 222222222 is F's own non-head spouse: each is
// refused as kHeadIdInUse. An eight-digit id is refused as invalid, and none of these calls
// changes F.
TEST_F(UpdateFromImport, AHeadIdOfAnotherFamilysPersonChangesNothing) {
    const Family before = family(f_);
    const QVector<Person> membersBefore = persons(f_);
    for (const char* id : {"444444444", "333333333", "222222222"}) {
        EXPECT_EQ(
            failureOf(repo().updateFamilyFromImport(
                sheetRow(QString::fromUtf8(id), QStringLiteral("222222222")), f_, kAllFields)),
            rule(kHeadIdInUse))
            << id;
    }
    EXPECT_EQ(failureOf(repo().updateFamilyFromImport(
                  sheetRow(QStringLiteral("11111111"), std::nullopt), f_, kAllFields)),
              rule(kInvalidNationalId));
    EXPECT_EQ(family(f_), before);
    EXPECT_EQ(persons(f_), membersBefore);
}

TEST_F(UpdateFromImport, AFailingSpouseStepLeavesTheFamilyUnchanged) {
    // Older data: a person of another family shares the spouse's id.
    exec(QStringLiteral(
             "INSERT INTO Person (family_id, name, national_id) VALUES (?, 'x', '222222222')"),
         {g_});
    const Family before = family(f_);
    const QVector<Person> membersBefore = persons(f_);
    EXPECT_EQ(
        failureOf(repo().updateFamilyFromImport(
            sheetRow(QStringLiteral("111111111"), QStringLiteral("222222222")), f_, kAllFields)),
        rule(kNationalIdInUse));
    EXPECT_EQ(family(f_), before);
    EXPECT_EQ(persons(f_), membersBefore);
}

// The spouse is also made a head. Only the first listed head takes the sheet's name and gender,
// and the second keeps its own.
TEST_F(UpdateFromImport, AFamilyWithTwoHeadsHasItsFirstHeadRewritten) {
    const qint64 second = personIdOf(QStringLiteral("222222222"));
    exec(QStringLiteral("UPDATE Person SET is_head = 1 WHERE id = ?"), {second});
    EXPECT_EQ(failureOf(repo().updateFamilyFromImport(
                  sheetRow(QStringLiteral("111111111"), std::nullopt), f_, kAllFields)),
              kNoFailure);
    const QVector<Person> members = persons(f_);
    EXPECT_EQ(members[0].name, QStringLiteral("أحمد محمد"));
    EXPECT_EQ(members[0].gender, QStringLiteral("ذكر"));
    EXPECT_EQ(members[1].name, QStringLiteral("فاطمة"));
    EXPECT_EQ(members[1].gender, QStringLiteral("أنثى"));
}

namespace {

// A sheet that maps only some fields updates only those: the family below has every field set,
// and each case maps the head's name and id plus one field whose cell is blank.
class UpdateMappedFields : public RepositoryTest,
                           public ::testing::WithParamInterface<ImportField> {
  protected:
    // createFamilyOnly stores a count of 0, so updateFamily with the same draft writes 6 and every
    // text field. Saving the head recounts to 1, and the raw UPDATE puts 6 back.
    void SetUp() override {
        FamilyDraft d = familyDraft(QStringLiteral("أحمد"), QStringLiteral("111111111"));
        d.phone = QStringLiteral("0599000001");
        d.altPhone = QStringLiteral("0599000002");
        d.housingStatus = QStringLiteral("خيمة");
        d.accommodationStatus = QStringLiteral("نازح");
        d.workStatus = QStringLiteral("يعمل");
        d.typeWork = QStringLiteral("حر");
        d.campName = QStringLiteral("المخيم");
        d.representativeName = QStringLiteral("المندوب");
        d.preDisplacementAddress = QStringLiteral("قبل");
        d.postDisplacementAddress = QStringLiteral("بعد");
        d.notes = QStringLiteral("ملاحظة");
        d.membersCount = 6;
        family_ = await(repo().createFamilyOnly(d));
        await(repo().updateFamily(d, family_));
        PersonDraft head = personDraft(QStringLiteral("أحمد"), QStringLiteral("111111111"), true);
        head.gender = QStringLiteral("ذكر");
        head.maritalStatus = QStringLiteral("متزوج/ة");
        await(repo().savePerson(head, family_));
        exec(QStringLiteral("UPDATE Family SET members_count = 6 WHERE id = ?"), {family_});
    }

    // A row whose every optional cell is blank, under a new head name.
    static ImportFamilyBundle blankRow() {
        // The Arabic-Indic head id folds to the stored 111111111, so the row matches the existing
        // family.
        ImportFamilyBundle b;
        b.family.headName = QStringLiteral("أحمد محمد");
        b.family.headId = QStringLiteral("١١١١١١١١١");
        return b;
    }

    qint64 family_ = 0;
};

// The head name and id are always mapped, plus the one field under test.
QSet<ImportField> headFieldsAnd(ImportField field) {
    return {ImportField::headName, ImportField::headId, field};
}

}  // namespace

// Each case maps the head's name and id plus one field: its blank cell leaves the stored value,
// a cell with a value writes it; every other column stays.
TEST_P(UpdateMappedFields, ABlankCellKeepsTheStoredValueAndAGivenOneIsWritten) {
    const ImportField field = GetParam();
    Family expected = family(family_);
    Person expectedHead = persons(family_).first();
    expected.headName = QStringLiteral("أحمد محمد");
    expectedHead.name = QStringLiteral("أحمد محمد");
    // First pass: every optional cell is blank, so only the head name may change, on the family
    // and on the head person.
    await(repo().updateFamilyFromImport(blankRow(), family_, headFieldsAnd(field)));
    EXPECT_EQ(family(family_), expected) << "blank";
    EXPECT_EQ(persons(family_).first(), expectedHead) << "blank";

    using Text = std::optional<QString>;
    // give fills the draft field from a sheet value, and stored writes the value expected back
    // into the Family or into the head Person.
    struct Column {
        std::function<void(FamilyDraft&, const QString&)> give;
        std::function<void(Family&, Person&, const QString&)> stored;
    };
    // Makes a Column for a plain optional text field from a pair of member pointers.
    const auto familyText = [](Text FamilyDraft::*draft, OptionalText Family::*column) {
        return Column{[draft](FamilyDraft& d, const QString& v) { d.*draft = v; },
                      [column](Family& f, Person&, const QString& v) { f.*column = v; }};
    };
    const QHash<ImportField, Column> columns = {
        {ImportField::phone,
         {[](FamilyDraft& d, const QString& v) { d.phone = v; },
          [](Family& f, Person&, const QString& v) { f.phone = v; }}},
        {ImportField::altPhone,
         {[](FamilyDraft& d, const QString& v) { d.altPhone = v; },
          [](Family& f, Person&, const QString& v) { f.altPhone = v; }}},
        {ImportField::housingStatus,
         familyText(&FamilyDraft::housingStatus, &Family::housingStatus)},
        {ImportField::accommodationStatus,
         familyText(&FamilyDraft::accommodationStatus, &Family::accommodationStatus)},
        {ImportField::workStatus, familyText(&FamilyDraft::workStatus, &Family::workStatus)},
        {ImportField::typeWork, familyText(&FamilyDraft::typeWork, &Family::typeWork)},
        {ImportField::campName, familyText(&FamilyDraft::campName, &Family::campName)},
        {ImportField::representativeName,
         familyText(&FamilyDraft::representativeName, &Family::representativeName)},
        {ImportField::preAddress,
         familyText(&FamilyDraft::preDisplacementAddress, &Family::preDisplacementAddress)},
        {ImportField::postAddress,
         familyText(&FamilyDraft::postDisplacementAddress, &Family::postDisplacementAddress)},
        {ImportField::familyNotes, familyText(&FamilyDraft::notes, &Family::notes)},
        {ImportField::headGender,
         {[](FamilyDraft& d, const QString& v) { d.headGender = v; },
          [](Family&, Person& p, const QString& v) { p.gender = v; }}},
        {ImportField::headMaritalStatus,
         {[](FamilyDraft& d, const QString& v) { d.headMaritalStatus = v; },
          [](Family&, Person& p, const QString& v) { p.maritalStatus = v; }}},
    };
    // headName and membersCount have no entry, so the test ends after the blank pass.
    if (!columns.contains(field)) {
        return;  // the head's name (always written) and the members count (its own test)
    }
    ImportFamilyBundle given = blankRow();
    // The padded Arabic-Indic value trims and folds to 0599000009. Phone fields keep it, and every
    // other field has it replaced by the text value just below.
    columns.value(field).give(given.family, QStringLiteral(" ٠٥٩٩٠٠٠٠٠٩ "));
    columns.value(field).stored(expected, expectedHead, QStringLiteral("0599000009"));
    if (field != ImportField::phone && field != ImportField::altPhone) {
        columns.value(field).give(given.family, QStringLiteral(" قيمة جديدة "));
        columns.value(field).stored(expected, expectedHead, QStringLiteral("قيمة جديدة"));
    }
    await(repo().updateFamilyFromImport(given, family_, headFieldsAnd(field)));
    EXPECT_EQ(family(family_), expected) << "given";
    EXPECT_EQ(persons(family_).first(), expectedHead) << "given";
}

// headName and membersCount are listed too, so the blank pass also runs for them.
INSTANTIATE_TEST_SUITE_P(
    EachField, UpdateMappedFields,
    ::testing::Values(ImportField::headName, ImportField::phone, ImportField::altPhone,
                      ImportField::housingStatus, ImportField::accommodationStatus,
                      ImportField::workStatus, ImportField::typeWork, ImportField::campName,
                      ImportField::representativeName, ImportField::preAddress,
                      ImportField::postAddress, ImportField::familyNotes, ImportField::headGender,
                      ImportField::headMaritalStatus, ImportField::membersCount));

// With only phone mapped, the row's 9 is ignored and 6 stays. Once membersCount is mapped, 9 is
// written.
TEST_F(UpdateMappedFields, AMappedMembersCountIsWrittenAndAnUnmappedOneIgnored) {
    ImportFamilyBundle row = blankRow();
    row.family.membersCount = 9;
    await(repo().updateFamilyFromImport(row, family_, headFieldsAnd(ImportField::phone)));
    EXPECT_EQ(family(family_).membersCount, 6);
    await(repo().updateFamilyFromImport(row, family_, headFieldsAnd(ImportField::membersCount)));
    EXPECT_EQ(family(family_).membersCount, 9);
}

// A spouse with only spouseName mapped is not written. With spouseId mapped as well, it joins as
// the second person.
TEST_F(UpdateMappedFields, ASpouseIsWrittenOnlyWhenBothSpouseColumnsAreMapped) {
    ImportFamilyBundle row = blankRow();
    PersonDraft spouse;
    spouse.name = QStringLiteral("فاطمة");
    spouse.nationalId = QStringLiteral("222222222");
    spouse.relationToHead = QStringLiteral("زوج/زوجة");
    row.spouse = spouse;
    await(repo().updateFamilyFromImport(row, family_, headFieldsAnd(ImportField::spouseName)));
    EXPECT_EQ(persons(family_).size(), 1);
    QSet<ImportField> withSpouse = headFieldsAnd(ImportField::spouseName);
    withSpouse.insert(ImportField::spouseId);
    await(repo().updateFamilyFromImport(row, family_, withSpouse));
    ASSERT_EQ(persons(family_).size(), 2);
    EXPECT_EQ(persons(family_).at(1).nationalId, QStringLiteral("222222222"));
}
