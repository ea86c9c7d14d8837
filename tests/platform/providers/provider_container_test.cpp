/*
 * Exercises vprov::ProviderContainer end to end. Each test defines providers as lambdas over a
 * vprov::Ref and drives them through a fresh container by reading, listening or changing them. It
 * then checks counters or logs that the create and onDispose callbacks write. Together the tests
 * pin down lazy per-container caching, reverse disposal order, and rebuilds of watchers when a
 * watched state changes, eager when listened and lazy otherwise. They also cover errors sent to
 * setErrorHandler, listeners cancelled in the middle of a delivery, and autoDispose dropping an
 * element once nothing listens to it or watches it.
 */
#include "platform/providers/providers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A shared tally of how often a provider's create callback ran and how often its onDispose
// callback ran. The lambdas capture it by reference, so the test can inspect it after each
// container call.
struct Counter {
    int created = 0;
    int disposed = 0;
};

// The create lambda both counts and returns the build number, so the value read shows which build
// produced it: 1 for the first container and 2 for the second.
TEST(ProviderContainerTest, CreatesLazilyOncePerContainer) {
    Counter counter;
    vprov::Provider<int> provider("provider", [&](vprov::Ref& ref) {
        ref.onDispose([&] { ++counter.disposed; });
        return ++counter.created;
    });
    vprov::ProviderContainer first;
    vprov::ProviderContainer second;

    // Constructing a provider and two containers builds nothing; creation waits for the first
    // read.
    EXPECT_EQ(counter.created, 0);
    EXPECT_EQ(first.read(provider), 1);
    // The second read on the same container returns the cached 1 instead of calling create again.
    EXPECT_EQ(first.read(provider), 1);
    EXPECT_EQ(second.read(provider), 2);
    EXPECT_EQ(counter.created, 2);

    // Disposing one container runs only that container's onDispose callbacks, and the second
    // container's cached value 2 stays readable.
    first.dispose();
    EXPECT_EQ(counter.disposed, 1);
    EXPECT_EQ(second.read(provider), 2);
}

TEST(ProviderContainerTest, DisposesLatestBuiltFirstAndEachElementsStepsInReverse) {
    std::vector<std::string> log;
    vprov::Provider<int> database("database", [&](vprov::Ref& ref) {
        // database registers close and then flush, yet the expected log shows flush first, so an
        // element's onDispose callbacks run last-registered first.
        ref.onDispose([&] { log.push_back("database: close"); });
        ref.onDispose([&] { log.push_back("database: flush"); });
        return 1;
    });
    vprov::Provider<int> repository("repository", [&](vprov::Ref& ref) {
        ref.onDispose([&] { log.push_back("repository"); });
        // Because repository watches database from inside its create, database finishes building
        // before repository does, even though repository was requested first.
        return ref.watch(database) + 1;
    });
    vprov::Provider<int> later("later", [&](vprov::Ref& ref) {
        ref.onDispose([&] { log.push_back("later"); });
        return 0;
    });
    {
        // The container lives in an inner scope so that its destructor runs all disposals before
        // the log is checked.
        vprov::ProviderContainer container;
        // The repository's element exists before the database's, but is built after it.
        container.read(repository);
        container.read(later);
    }
    // The order is the reverse of build completion: later was built last, then repository, then
    // database's two steps in reverse.
    EXPECT_THAT(log, ElementsAre("later", "repository", "database: flush", "database: close"));
}

TEST(ProviderContainerTest, UseAfterDisposeThrowsAndDisposeRunsOnce) {
    Counter counter;
    vprov::Provider<int> provider("provider", [&](vprov::Ref& ref) {
        ref.onDispose([&] { ++counter.disposed; });
        return 1;
    });
    vprov::ProviderContainer container;
    container.read(provider);
    container.dispose();
    // A second dispose is a no-op, and the callback count stays at 1.
    container.dispose();
    EXPECT_EQ(counter.disposed, 1);
    // Any read after dispose throws std::logic_error instead of building again.
    EXPECT_THROW(container.read(provider), std::logic_error);
}

TEST(ProviderContainerTest, WatchRebuildsDisposingFirstAndLazilyWhenNotListened) {
    std::vector<std::string> log;
    vprov::StateProvider<int> source("source", [](vprov::Ref&) { return 1; });
    vprov::Provider<int> derived("derived", [&](vprov::Ref& ref) {
        const int value = ref.watch(source);
        log.push_back("create " + std::to_string(value));
        // The onDispose lambda captures value by copy, so each dispose line names the value its
        // own build saw.
        ref.onDispose([&log, value] { log.push_back("dispose " + std::to_string(value)); });
        return value * 10;
    });
    vprov::ProviderContainer container;
    EXPECT_EQ(container.read(derived), 10);

    // Changing the watched state disposes derived at once, logging dispose 1. It does not rebuild
    // derived, because nothing listens to it.
    container.setState(source, 2);
    EXPECT_THAT(log, ElementsAre("create 1", "dispose 1"));

    // The rebuild happens on this read, giving 2 * 10 = 20 and logging create 2.
    EXPECT_EQ(container.read(derived), 20);
    EXPECT_THAT(log, ElementsAre("create 1", "dispose 1", "create 2"));
}

TEST(ProviderContainerTest, ReadIsNoDependency) {
    int builds = 0;
    vprov::StateProvider<int> source("source", [](vprov::Ref&) { return 1; });
    vprov::Provider<int> snapshot("snapshot", [&](vprov::Ref& ref) {
        ++builds;
        // ref.read takes the current value without recording a dependency, so the later setState
        // does not rebuild snapshot even while it is listened to.
        return ref.read(source);
    });
    vprov::ProviderContainer container;
    // The empty listener makes snapshot a listened element. Such an element would be rebuilt
    // eagerly if it depended on source, which is what makes the unchanged build count meaningful.
    auto subscription = container.listen(snapshot, [](const int&, const int&) {});
    container.setState(source, 2);
    // This is still the value from the first build, 1, not the new state 2.
    EXPECT_EQ(container.read(snapshot), 1);
    EXPECT_EQ(builds, 1);
}

TEST(ProviderContainerTest, WatchRebuildsRightAwayWhenListened) {
    int builds = 0;
    vprov::StateProvider<int> source("source", [](vprov::Ref&) { return 1; });
    vprov::Provider<int> derived("derived", [&](vprov::Ref& ref) {
        ++builds;
        return ref.watch(source) * 10;
    });
    vprov::ProviderContainer container;
    std::vector<std::pair<int, int>> changes;
    // Listening builds derived once, so builds is 1 and the value is 10.
    auto subscription = container.listen(derived, [&](const int& previous, const int& next) {
        changes.emplace_back(previous, next);
    });

    // With a listener present, the rebuild runs inside setState. builds becomes 2 and the listener
    // gets (10, 20) without any read.
    container.setState(source, 2);
    EXPECT_EQ(builds, 2);
    EXPECT_THAT(changes, ElementsAre(std::pair(10, 20)));
}

TEST(ProviderContainerTest, DiamondOfDependenciesRebuildsEachElementOnce) {
    std::map<std::string, int> builds;
    // bottom depends on root through both left and right; one setState must rebuild bottom only
    // once, not once per path.
    vprov::StateProvider<int> root("root", [](vprov::Ref&) { return 1; });
    vprov::Provider<int> left("left", [&](vprov::Ref& ref) {
        ++builds["left"];
        return ref.watch(root) + 1;
    });
    vprov::Provider<int> right("right", [&](vprov::Ref& ref) {
        ++builds["right"];
        return ref.watch(root) + 2;
    });
    vprov::Provider<int> bottom("bottom", [&](vprov::Ref& ref) {
        ++builds["bottom"];
        return ref.watch(left) * ref.watch(right);
    });
    vprov::ProviderContainer container;
    std::vector<int> seen;
    auto subscription =
        container.listen(bottom, [&](const int&, const int& next) { seen.push_back(next); });

    container.setState(root, 2);
    // With root at 2, left is 3 and right is 4, so bottom is 3 * 4 = 12, delivered exactly once.
    // The first build's 2 * 3 = 6 is not delivered by listen.
    EXPECT_THAT(seen, ElementsAre(12));
    EXPECT_EQ(builds["left"], 2);
    EXPECT_EQ(builds["right"], 2);
    EXPECT_EQ(builds["bottom"], 2);
}

TEST(ProviderContainerTest, InvalidateDisposesAndRebuildsDependents) {
    std::vector<std::string> log;
    int generation = 0;
    vprov::Provider<int> base("base", [&](vprov::Ref& ref) {
        ref.onDispose([&] { log.push_back("base disposed"); });
        return ++generation;
    });
    vprov::Provider<int> listened("listened", [&](vprov::Ref& ref) {
        ref.onDispose([&] { log.push_back("listened disposed"); });
        return ref.watch(base) * 100;
    });
    vprov::Provider<int> unlistened("unlistened", [&](vprov::Ref& ref) {
        log.push_back("unlistened built");
        return ref.watch(base);
    });
    vprov::ProviderContainer container;
    std::vector<int> seen;
    auto subscription =
        container.listen(listened, [&](const int&, const int& next) { seen.push_back(next); });
    // unlistened is built so that base gains a watcher with no listener. The log is then cleared
    // to keep only what invalidate causes.
    container.read(unlistened);
    log.clear();

    // Invalidating base disposes its dependent listened before base itself. It then rebuilds base
    // as generation 2 and rebuilds listened, whose listener gets 2 * 100 = 200.
    container.invalidate(base);
    EXPECT_THAT(log, ElementsAre("listened disposed", "base disposed"));
    EXPECT_THAT(seen, ElementsAre(200));
    EXPECT_EQ(generation, 2);

    // unlistened was not rebuilt by invalidate. Its rebuild happens on this read and sees
    // generation 2.
    EXPECT_EQ(container.read(unlistened), 2);
    EXPECT_EQ(log.back(), "unlistened built");
}

TEST(ProviderContainerTest, InvalidateOfAnUnbuiltProviderDoesNothing) {
    int builds = 0;
    vprov::Provider<int> provider("provider", [&](vprov::Ref&) { return ++builds; });
    vprov::ProviderContainer container;
    // Invalidating a provider that this container never built calls no create, so the first real
    // read still produces build 1.
    container.invalidate(provider);
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(container.read(provider), 1);
}

TEST(ProviderContainerTest, InvalidateSelfRebuildsOnNextRead) {
    int builds = 0;
    // kept holds the Ref passed to create, so the test can call invalidateSelf after read has
    // returned.
    vprov::Ref* kept = nullptr;
    vprov::Provider<int> provider("provider", [&](vprov::Ref& ref) {
        kept = &ref;
        return ++builds;
    });
    vprov::ProviderContainer container;
    EXPECT_EQ(container.read(provider), 1);
    // invalidateSelf makes the next read call create again, which returns 2.
    kept->invalidateSelf();
    EXPECT_EQ(container.read(provider), 2);
}

TEST(ProviderContainerTest, ThrowingCreateRethrowsFromReadAndIsNotCached) {
    int attempts = 0;
    int disposed = 0;
    bool fail = true;
    vprov::Provider<int> provider("provider", [&](vprov::Ref& ref) {
        ++attempts;
        // The onDispose callback is registered before the throw. disposed reaching 1 after the
        // failed read shows that callbacks registered by a failed build still run.
        ref.onDispose([&] { ++disposed; });
        if (fail) {
            throw std::runtime_error("boom");
        }
        return 7;
    });
    vprov::Provider<int> dependent("dependent",
                                   [&](vprov::Ref& ref) { return ref.watch(provider) + 1; });
    vprov::ProviderContainer container;

    EXPECT_THROW(container.read(provider), std::runtime_error);
    EXPECT_EQ(disposed, 1);
    // dependent watches provider, which kept no value from its failed build. provider's create
    // therefore runs again as attempt 2, and its exception propagates out of dependent's read.
    EXPECT_THROW(container.read(dependent), std::runtime_error);
    EXPECT_EQ(attempts, 2);

    fail = false;
    // Once create stops throwing, reading dependent builds provider as attempt 3 and returns 7 + 1
    // = 8.
    EXPECT_EQ(container.read(dependent), 8);
    EXPECT_EQ(attempts, 3);
}

TEST(ProviderContainerTest, ListenOnThrowingProviderThrowsAndGivesNoSubscription) {
    vprov::Provider<int> provider("provider",
                                  [](vprov::Ref&) -> int { throw std::runtime_error("boom"); });
    vprov::ProviderContainer container;
    // listen builds the provider up front, so a throwing create propagates out of listen. The
    // (void) cast discards a Subscription that is never produced.
    EXPECT_THROW((void)container.listen(provider, [](const int&, const int&) {}),
                 std::runtime_error);
}

TEST(ProviderContainerTest, FailedEagerRebuildIsReportedAndRetriedOnRead) {
    bool fail = false;
    vprov::StateProvider<int> source("source", [](vprov::Ref&) { return 1; });
    vprov::Provider<int> derived("derived", [&](vprov::Ref& ref) {
        const int value = ref.watch(source);
        if (fail) {
            throw std::runtime_error("rebuild failed");
        }
        return value;
    });
    vprov::ProviderContainer container;
    std::vector<std::string> reported;
    // The handler receives the provider name of a failed eager rebuild, and the test collects
    // these names to check which element failed.
    container.setErrorHandler(
        [&](const char* name, const std::exception_ptr&) { reported.emplace_back(name); });
    int calls = 0;
    // Listening makes derived rebuild eagerly inside setState, which is where the failure will
    // surface.
    auto subscription = container.listen(derived, [&](const int&, const int&) { ++calls; });

    fail = true;
    // The rebuild throws inside setState. Instead of propagating, the error reaches the handler
    // under the name derived, and the listener is not called.
    container.setState(source, 2);
    EXPECT_THAT(reported, ElementsAre("derived"));
    EXPECT_EQ(calls, 0);
    // The failed element holds no value, so read retries create, which still throws.
    EXPECT_THROW(container.read(derived), std::runtime_error);

    fail = false;
    // With fail cleared, a further state change leads to a successful build that returns 3.
    container.setState(source, 3);
    EXPECT_EQ(container.read(derived), 3);
}

TEST(ProviderContainerTest, WatchingItselfIsRefused) {
    vprov::Provider<int>* self = nullptr;
    // self is filled in after construction so that create can refer to the provider that owns it.
    // Watching that provider during its own build makes read throw std::logic_error.
    vprov::Provider<int> provider("provider", [&](vprov::Ref& ref) { return ref.watch(*self); });
    self = &provider;
    vprov::ProviderContainer container;
    EXPECT_THROW(container.read(provider), std::logic_error);
}

TEST(ProviderContainerTest, ListenerGetsNothingAfterItsSubscriptionEnds) {
    vprov::StateProvider<int> state("state", [](vprov::Ref&) { return 0; });
    vprov::ProviderContainer container;
    std::vector<int> first;
    std::vector<int> second;
    vasync::Subscription secondSubscription;
    // The first listener cancels the second while the change to 1 is being delivered. The empty
    // second log shows that a listener cancelled mid-delivery misses that same change.
    auto firstSubscription = container.listen(state, [&](const int&, const int& next) {
        first.push_back(next);
        // Cancelled while the same change is still being delivered.
        secondSubscription.cancel();
    });
    secondSubscription =
        container.listen(state, [&](const int&, const int& next) { second.push_back(next); });

    container.setState(state, 1);
    // Once first is cancelled too, setting 2 reaches neither listener.
    firstSubscription.cancel();
    container.setState(state, 2);
    EXPECT_THAT(first, ElementsAre(1));
    EXPECT_THAT(second, IsEmpty());
}

TEST(ProviderContainerTest, ThrowingListenerIsReportedAndOthersStillHear) {
    vprov::StateProvider<int> state("state", [](vprov::Ref&) { return 0; });
    vprov::ProviderContainer container;
    int reports = 0;
    container.setErrorHandler([&](const char*, const std::exception_ptr&) { ++reports; });
    auto throwing = container.listen(
        state, [](const int&, const int&) { throw std::runtime_error("listener failed"); });
    std::vector<int> seen;
    auto other =
        container.listen(state, [&](const int&, const int& next) { seen.push_back(next); });

    // Each setState makes the throwing listener fail once, and both failures go to the error
    // handler, giving 2 reports. The other listener still gets 1 and 2, and the state change
    // itself stands.
    container.setState(state, 1);
    container.setState(state, 2);
    EXPECT_EQ(reports, 2);
    EXPECT_THAT(seen, ElementsAre(1, 2));
    EXPECT_EQ(container.read(state), 2);
}

TEST(ProviderContainerTest, FireImmediatelyDeliversTheCurrentValue) {
    vprov::Provider<int> provider("provider", [](vprov::Ref&) { return 5; });
    vprov::ProviderContainer container;
    std::vector<std::pair<int, int>> calls;
    // Passing true as the third argument calls the listener at once with the current value as both
    // previous and next, giving the pair (5, 5).
    auto subscription = container.listen(
        provider, [&](const int& previous, const int& next) { calls.emplace_back(previous, next); },
        true);
    EXPECT_THAT(calls, ElementsAre(std::pair(5, 5)));
}

TEST(ProviderContainerTest, SubscriptionOutlivingTheContainerIsHarmless) {
    vprov::StateProvider<int> state("state", [](vprov::Ref&) { return 0; });
    vasync::Subscription subscription;
    {
        vprov::ProviderContainer container;
        // The subscription is stored outside the container's scope. After the container is
        // destroyed it still reports active, and cancel is still called on it.
        subscription = container.listen(state, [](const int&, const int&) {});
    }
    EXPECT_TRUE(subscription.active());
    subscription.cancel();
}

TEST(ProviderContainerTest, AutoDisposeDropsWhenLastListenerGoesAndRecreatesLater) {
    Counter counter;
    // autoDispose in the options makes the container drop the element once its last listener is
    // cancelled.
    vprov::Provider<int> provider("provider",
                                  [&](vprov::Ref& ref) {
                                      ref.onDispose([&] { ++counter.disposed; });
                                      return ++counter.created;
                                  },
                                  {.autoDispose = true});
    vprov::ProviderContainer container;

    auto first = container.listen(provider, [](const int&, const int&) {});
    auto second = container.listen(provider, [](const int&, const int&) {});
    // The two listeners share one element, so create ran once.
    EXPECT_EQ(counter.created, 1);
    first.cancel();
    // Cancelling one of two listeners keeps the element; only the last cancel disposes it.
    EXPECT_EQ(counter.disposed, 0);
    second.cancel();
    EXPECT_EQ(counter.disposed, 1);

    // A new listener after disposal builds a fresh element, so the created count becomes 2.
    auto third = container.listen(provider, [](const int&, const int&) {});
    EXPECT_EQ(counter.created, 2);
}

TEST(ProviderContainerTest, AutoDisposeReadWithoutListenerIsDroppedAfterTheRead) {
    Counter counter;
    vprov::Provider<int> provider("provider",
                                  [&](vprov::Ref& ref) {
                                      ref.onDispose([&] { ++counter.disposed; });
                                      return ++counter.created;
                                  },
                                  {.autoDispose = true});
    vprov::ProviderContainer container;
    // With autoDispose and no listener, read builds the element, returns 1 and disposes it right
    // after, so the next read builds again and returns 2.
    EXPECT_EQ(container.read(provider), 1);
    EXPECT_EQ(counter.disposed, 1);
    EXPECT_EQ(container.read(provider), 2);
}

TEST(ProviderContainerTest, AutoDisposeIsKeptWhileWatchedAndSurvivesTheWatchersRebuild) {
    Counter inner;
    vprov::StateProvider<int> trigger("trigger", [](vprov::Ref&) { return 0; });
    vprov::Provider<int> leaf("leaf",
                              [&](vprov::Ref& ref) {
                                  ref.onDispose([&] { ++inner.disposed; });
                                  return ++inner.created;
                              },
                              {.autoDispose = true});
    // watcher watches both trigger and leaf, and is itself autoDispose, so it is the only thing
    // keeping leaf alive.
    vprov::Provider<int> watcher("watcher",
                                 [&](vprov::Ref& ref) {
                                     ref.watch(trigger);
                                     return ref.watch(leaf);
                                 },
                                 {.autoDispose = true});
    vprov::ProviderContainer container;

    auto subscription = container.listen(watcher, [](const int&, const int&) {});
    // The trigger change rebuilds watcher, and leaf stays watched across that rebuild. leaf is
    // therefore neither disposed nor created again, leaving the counts at 1 and 0.
    container.setState(trigger, 1);
    EXPECT_EQ(inner.created, 1);
    EXPECT_EQ(inner.disposed, 0);

    // Cancelling the only listener drops watcher, and with no watcher left leaf is disposed too.
    // The following read builds leaf afresh as 2.
    subscription.cancel();
    EXPECT_EQ(inner.disposed, 1);
    EXPECT_EQ(container.read(leaf), 2);
}

TEST(ProviderContainerTest, RefListenEndsWhenItsElementIsRebuilt) {
    vprov::StateProvider<int> heard("heard", [](vprov::Ref&) { return 0; });
    vprov::StateProvider<int> trigger("trigger", [](vprov::Ref&) { return 0; });
    std::vector<std::string> log;
    std::vector<vasync::Subscription> kept;
    vprov::Provider<int> listening("listening", [&](vprov::Ref& ref) {
        const int generation = ref.watch(trigger);
        // ref.listen inside create ties this listener to the element being built. Each build
        // captures its generation from trigger, so the log shows which build heard a change.
        kept.push_back(ref.listen(heard, [&log, generation](const int&, const int& next) {
            log.push_back(std::to_string(generation) + ":" + std::to_string(next));
        }));
        return generation;
    });
    vprov::ProviderContainer container;
    container.read(listening);
    container.setState(heard, 1);
    // Changing trigger disposes listening, which has no container listener and so is not rebuilt
    // eagerly. This ends the generation 0 listener.
    container.setState(trigger, 1);
    // The rebuild on this read registers a generation 1 listener. The next change is heard only by
    // it, giving 1:2 and no 0:2.
    container.read(listening);
    container.setState(heard, 2);
    EXPECT_THAT(log, ElementsAre("0:1", "1:2"));
}

}  // namespace
