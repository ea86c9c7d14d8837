/*
 * Tests StateProvider, which holds a value set through the container, and StateNotifierProvider,
 * which exposes a StateNotifier object whose state is what reads and watchers see. FilterNotifier
 * is a small notifier whose methods build a new Filter and pass it to setState. The tests check
 * three things: every setState notifies listeners even when the value is unchanged, a setState
 * before the first read still runs create once, and invalidation resets the value to what create
 * returns.
 */
#include "platform/providers/providers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace {

using ::testing::ElementsAre;

// Filter has defaulted equality so that EXPECT_EQ can compare whole states.
struct Filter {
    QString text;
    int minimum = 0;
    bool operator==(const Filter&) const = default;
};

class FilterNotifier : public vprov::StateNotifier<Filter> {
  public:
    FilterNotifier() : StateNotifier(Filter{}) {}
    void setText(const QString& text) {
        // Copies the current state and changes only text, so minimum is kept.
        Filter next = state();
        next.text = text;
        setState(next);
    }
    // Resets to a default Filter, so two calls in a row set equal values.
    void clear() { setState(Filter{}); }
};

TEST(StateProviderTest, StartsFromCreateAndNotifiesEverySetEvenIfEqual) {
    vprov::StateProvider<int> state("state", [](vprov::Ref&) { return 3; });
    vprov::ProviderContainer container;
    EXPECT_EQ(container.read(state), 3);

    std::vector<std::pair<int, int>> changes;
    auto subscription = container.listen(
        state, [&](const int& previous, const int& next) { changes.emplace_back(previous, next); });
    // Setting 4 twice notifies twice, the second time with previous and next both 4, so a state
    // provider does not skip equal values.
    container.setState(state, 4);
    container.setState(state, 4);
    EXPECT_THAT(changes, ElementsAre(std::pair(3, 4), std::pair(4, 4)));
    EXPECT_EQ(container.read(state), 4);
}

TEST(StateProviderTest, SetBeforeFirstReadStartsFromTheSetValue) {
    int creates = 0;
    vprov::StateProvider<int> state("state", [&](vprov::Ref&) { return ++creates * 100; });
    vprov::ProviderContainer container;
    // setState before any read still calls create once, leaving creates at 1, but the stored value
    // becomes 7, not 100.
    container.setState(state, 7);
    EXPECT_EQ(container.read(state), 7);
    EXPECT_EQ(creates, 1);
}

TEST(StateProviderTest, InvalidateResetsToTheInitialValue) {
    vprov::StateProvider<int> state("state", [](vprov::Ref&) { return 0; });
    vprov::ProviderContainer container;
    container.setState(state, 9);
    // invalidate drops the set 9, and the next read calls create again, giving 0.
    container.invalidate(state);
    EXPECT_EQ(container.read(state), 0);
}

TEST(StateNotifierProviderTest, ReadGivesStateAndNotifierIsOneObject) {
    vprov::StateNotifierProvider<FilterNotifier> filter(
        "filter", [](vprov::Ref&) { return std::make_unique<FilterNotifier>(); });
    vprov::ProviderContainer container;
    EXPECT_EQ(container.read(filter), Filter{});
    // notifier returns the same object on every call, and changes made through it show up in read.
    FilterNotifier& notifier = container.notifier(filter);
    EXPECT_EQ(&notifier, &container.notifier(filter));

    notifier.setText(QStringLiteral("أحمد"));
    EXPECT_EQ(container.read(filter).text, QStringLiteral("أحمد"));
    EXPECT_EQ(notifier.state().text, QStringLiteral("أحمد"));
}

TEST(StateNotifierProviderTest, EverySetStateNotifiesAndRebuildsWatchers) {
    vprov::StateNotifierProvider<FilterNotifier> filter(
        "filter", [](vprov::Ref&) { return std::make_shared<FilterNotifier>(); });
    int summaryBuilds = 0;
    vprov::Provider<QString> summary("summary", [&](vprov::Ref& ref) {
        ++summaryBuilds;
        return ref.watch(filter).text;
    });
    vprov::ProviderContainer container;
    int stateCalls = 0;
    auto stateSubscription =
        container.listen(filter, [&](const Filter&, const Filter&) { ++stateCalls; });
    std::vector<QString> summaries;
    auto summarySubscription = container.listen(
        summary, [&](const QString&, const QString& next) { summaries.push_back(next); });

    // The two clears set equal states, yet each one notifies, and with setText that makes 3 state
    // calls. summary builds once on listen plus once per change, 4 in all, and its listener sees
    // empty, empty, then x.
    container.notifier(filter).clear();
    container.notifier(filter).clear();
    container.notifier(filter).setText(QStringLiteral("x"));
    EXPECT_EQ(stateCalls, 3);
    EXPECT_EQ(summaryBuilds, 4);
    EXPECT_THAT(summaries, ElementsAre(QString(), QString(), QStringLiteral("x")));
}

TEST(StateNotifierProviderTest, DroppedNotifierHasNoLongerAnyEffect) {
    // The test keeps its own shared_ptr, so the notifier outlives the container's element.
    auto shared = std::make_shared<FilterNotifier>();
    vprov::StateNotifierProvider<FilterNotifier> filter(
        "filter", [&](vprov::Ref&) { return shared; }, {.autoDispose = true});
    vprov::ProviderContainer container;
    int calls = 0;
    {
        auto subscription =
            container.listen(filter, [&](const Filter&, const Filter&) { ++calls; });
        shared->setText(QStringLiteral("a"));
    }
    // After the subscription ends, the autoDispose element is dropped. Setting b through the kept
    // pointer changes the notifier's own state but calls no listener, so calls stays 1.
    shared->setText(QStringLiteral("b"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shared->state().text, QStringLiteral("b"));
}

}  // namespace
