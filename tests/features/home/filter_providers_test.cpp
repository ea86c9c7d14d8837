/*
 * Tests the filter summary text, the notifier that holds the shared filter state, and the list
 * providers that query the database through that state. The summary is checked against a table of
 * cases, and the notifier tests record every change a listener receives. The list tests use a
 * fixture that gives each test its own database file, seeded with two families and one female
 * member. They then wait for the providers' asynchronous values to arrive.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>

#include "src/data/local/db/companions.h"
#include "src/features/home/providers/filter_providers.h"
#include "tests/support/async_wait.h"

using testsupport::await;
using testsupport::waitUntil;

namespace {

// Wraps the model in a new shared pointer, so two calls with equal fields still give two different
// objects.
FilterStateModelPtr model(FilterStateModel m) {
    return std::make_shared<const FilterStateModel>(std::move(m));
}

}  // namespace

// By these cases, blank text and a false pregnancy flag count as unset, and with nothing set the
// summary is empty. A relation alone in mode 0 gives nothing, but beside another criterion it adds
// the relation word under the family heading; mode 1 puts it under the persons heading instead. A
// blank birth date still adds the dates word. Disability codes without the flag add only the
// persons heading. Words keep the order shown in the every-word case.
TEST(FilterSummary, WordsInTheirOrderJoinedByABullet) {
    const struct {
        const char* name;
        FilterStateModel model;
        std::optional<QString> summary;
    } cases[] = {
        {"empty", {}, std::nullopt},
        {"blank housing", {.housingStatus = QStringLiteral("   ")}, std::nullopt},
        {"pregnant false alone", {.isPregnant = false}, std::nullopt},
        {"members min", {.membersMin = 2}, QStringLiteral("فلاتر عائلة • عدد أفراد")},
        {"age and chronic disease",
         {.ageMin = 60, .hasChronicDisease = true},
         QStringLiteral("فلاتر أفراد • العمر/الميلاد • صحة")},
        {"relations shown in mode 0 beside another criterion",
         {.housingStatus = QStringLiteral("خيمة"),
          .relations = {QStringLiteral("ابن")},
          .relationMode = 0},
         QStringLiteral("فلاتر عائلة • صلة قرابة")},
        {"relations alone in mode 0 is empty",
         {.relations = {QStringLiteral("ابن")}, .relationMode = 0},
         std::nullopt},
        {"relations in mode 1",
         {.relations = {QStringLiteral("ابن")}, .relationMode = 1},
         QStringLiteral("فلاتر أفراد • صلة قرابة")},
        {"blank birth date still names the dates",
         {.gender = QStringLiteral("أنثى"), .birthDateFrom = QStringLiteral(" ")},
         QStringLiteral("فلاتر أفراد • العمر/الميلاد")},
        {"every word",
         {.membersMax = 4,
          .relations = {QStringLiteral("ابنة")},
          .relationMode = 1,
          .hasWarInjury = true,
          .birthDateTo = QStringLiteral("2000-01-01")},
         QStringLiteral("فلاتر عائلة • فلاتر أفراد • عدد أفراد • العمر/الميلاد • صحة • صلة قرابة")},
        {"disability codes without the flag",
         {.disabilityCodes = {QStringLiteral("MOB")}},
         QStringLiteral("فلاتر أفراد")},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE adds the case name to any failure inside this loop iteration.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(filterSummary(c.model), c.summary);
    }
}

TEST(FilterStateNotifierTest, ClearAtStartChangesNothingAndNotifiesNobody) {
    vprov::ProviderContainer container;
    int changes = 0;
    auto sub = container.listen(
        filterStateProvider,
        [&](const FilterStateModelPtr&, const FilterStateModelPtr&) { ++changes; });
    const FilterStateModelPtr initial = container.read(filterStateProvider);
    EXPECT_EQ(initial, FilterStateModel::empty());
    // Clearing while the state is already the shared empty model changes nothing. drainEvents lets
    // any queued notification run before the count is checked.
    container.notifier(filterStateProvider).clear();
    testsupport::drainEvents();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(container.read(filterStateProvider), initial);
}

TEST(FilterStateNotifierTest, ReplacingAlwaysNotifiesAndClearOnlyWhenNotEmpty) {
    vprov::ProviderContainer container;
    QVector<std::pair<FilterStateModelPtr, FilterStateModelPtr>> seen;
    auto sub = container.listen(
        filterStateProvider, [&](const FilterStateModelPtr& prev, const FilterStateModelPtr& next) {
            seen.append({prev, next});
        });
    FilterStateNotifier& notifier = container.notifier(filterStateProvider);
    const FilterStateModelPtr a = model({.gender = QStringLiteral("أنثى")});
    // Setting the same pointer twice gives two notifications, so setState does not skip a state
    // equal to the current one.
    notifier.setState(a);
    notifier.setState(a);
    // An empty model that is another object is not "the" empty model.
    const FilterStateModelPtr otherEmpty = model({});
    notifier.setState(otherEmpty);
    // The first clear replaces otherEmpty with the shared empty model and notifies. The second
    // clear finds that model already in place and does not, which makes four changes in all.
    notifier.clear();
    notifier.clear();
    testsupport::drainEvents();
    ASSERT_EQ(seen.size(), 4);
    // Shared pointers compare by address, so these checks name the exact objects, not equal
    // contents.
    EXPECT_EQ(seen[0].first, FilterStateModel::empty());
    EXPECT_EQ(seen[0].second, a);
    EXPECT_EQ(seen[1].second, a);
    EXPECT_EQ(seen[2].second, otherEmpty);
    EXPECT_EQ(seen[3].second, FilterStateModel::empty());
}

TEST(FilterStateNotifierTest, TheSummaryFollowsTheState) {
    vprov::ProviderContainer container;
    // The reads come back without draining events, so the summary provider reflects each state
    // change at once.
    EXPECT_EQ(container.read(filterSummaryProvider), std::nullopt);
    container.notifier(filterStateProvider).setState(model({.membersMin = 2}));
    EXPECT_EQ(container.read(filterSummaryProvider), QStringLiteral("فلاتر عائلة • عدد أفراد"));
    container.notifier(filterStateProvider).clear();
    EXPECT_EQ(container.read(filterSummaryProvider), std::nullopt);
}

namespace {

// The container's own database, in a folder of this test alone.
class FilteredListProviders : public ::testing::Test {
  protected:
    void SetUp() override {
        // A name per test gives each test its own database path. Removing the file before the
        // first read of the database provider makes that database start empty.
        QCoreApplication::setApplicationName(
            QStringLiteral("velmora-home-%1")
                .arg(QString::fromUtf8(
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())));
        QFile::remove(applicationDatabasePath());
        db = container.read(appDatabaseProvider);
        auto family = [&](const char* name, const char* headId) {
            return await(db->connection().run<qint64>([&](vsql::Session& s) {
                return s.insert(
                    db->families(),
                    FamiliesCompanion::insert(QString::fromUtf8(name), QString::fromUtf8(headId)));
            }));
        };
        // The first family has no members. The second gets the female member Lina, the only person
        // a gender filter can match.
        first = family("Adam", "111");
        second = family("Bilal", "222");
        await(db->connection().run<qint64>([&](vsql::Session& s) {
            PersonsCompanion p =
                PersonsCompanion::insert(second, QStringLiteral("Lina"), QStringLiteral("223"));
            p.gender = QStringLiteral("أنثى");
            return s.insert(db->persons(), p);
        }));
    }

    void TearDown() override {
        // The container is disposed before the file is removed, so its providers are released
        // first.
        container.dispose();
        QFile::remove(applicationDatabasePath());
    }

    vprov::ProviderContainer container;
    std::shared_ptr<AppDatabase> db;
    qint64 first = 0;
    qint64 second = 0;
};

template <class T>
QVector<qint64> idsOf(const vasync::AsyncValue<QVector<T>>& value) {
    QVector<qint64> ids;
    for (const T& item : value.value()) {
        // The constexpr branch lets one helper read ids both from plain families and from entries
        // that wrap a family with its matches.
        if constexpr (std::is_same_v<T, Family>) {
            ids << item.id;
        } else {
            ids << item.family.id;
        }
    }
    return ids;
}

}  // namespace

TEST_F(FilteredListProviders, ListsFollowTheKeyAndTheReplacedState) {
    using Value = vasync::AsyncValue<QVector<FamilyWithFilterMatch>>;
    std::optional<Value> latest;
    auto sub = container.listen(
        filteredFamiliesWithMatchProvider(std::nullopt),
        [&](const Value&, const Value& next) { latest = next; }, true);
    ASSERT_TRUE(waitUntil([&] { return latest && latest->isData(); }));
    // With no filter both families are listed, and the test expects second before first.
    EXPECT_EQ(idsOf(*latest), (QVector<qint64>{second, first}));

    // The gender filter keeps only the family whose member matches, and that member is reported as
    // the entry's match.
    container.notifier(filterStateProvider).setState(model({.gender = QStringLiteral("أنثى")}));
    ASSERT_TRUE(
        waitUntil([&] { return latest && latest->isData() && latest->value().size() == 1; }));
    EXPECT_EQ(idsOf(*latest), (QVector<qint64>{second}));
    EXPECT_EQ(latest->value().first().matches.first().name, QStringLiteral("Lina"));

    using Plain = vasync::AsyncValue<QVector<Family>>;
    std::optional<Plain> quick;
    auto sub2 = container.listen(
        filteredFamiliesProvider(QStringLiteral("Bil")),
        [&](const Plain&, const Plain& next) { quick = next; }, true);
    ASSERT_TRUE(waitUntil([&] { return quick && quick->isData(); }));
    EXPECT_EQ(idsOf(*quick), (QVector<qint64>{second}));

    // Clearing the state brings both families back into the watched list, while the quick-search
    // entry for "Bil" still gives only the second family.
    container.notifier(filterStateProvider).clear();
    ASSERT_TRUE(
        waitUntil([&] { return latest && latest->isData() && latest->value().size() == 2; }));
    EXPECT_EQ(idsOf(container.read(filteredFamiliesProvider(QStringLiteral("Bil")))),
              (QVector<qint64>{second}));
}

TEST_F(FilteredListProviders, AnEntryNobodyWatchesStopsItsLiveQuery) {
    using Plain = vasync::AsyncValue<QVector<Family>>;
    // Each iteration's subscription ends with the loop body, so exactly one live query runs while
    // a key is watched. After events drain, none is left.
    for (const char* text : {"A", "Ad", "Ada", "Adam"}) {
        bool loaded = false;
        auto sub = container.listen(
            filteredFamiliesProvider(QString::fromUtf8(text)),
            [&](const Plain&, const Plain& next) { loaded = next.isData(); }, true);
        ASSERT_TRUE(waitUntil([&] { return loaded; }));
        EXPECT_EQ(db->connection().liveQueryCount(), 1);
    }
    testsupport::drainEvents();
    EXPECT_EQ(db->connection().liveQueryCount(), 0);

    // A later watcher of a dropped key gets a fresh entry.
    std::optional<Plain> again;
    auto sub = container.listen(
        filteredFamiliesProvider(QStringLiteral("Adam")),
        [&](const Plain&, const Plain& next) { again = next; }, true);
    ASSERT_TRUE(waitUntil([&] { return again && again->isData(); }));
    EXPECT_EQ(idsOf(*again), (QVector<qint64>{first}));
}

TEST_F(FilteredListProviders, OneQueriesObjectOverTheDatabase) {
    const auto queries = container.read(filterQueriesProvider);
    EXPECT_EQ(container.read(filterQueriesProvider), queries);
    // An empty filter with the text 222 finds one family, the one seeded with head id 222.
    EXPECT_EQ(await(queries->runFilteredFamilies({}, QStringLiteral("222"))).size(), 1);
}
