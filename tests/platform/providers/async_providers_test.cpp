/*
 * Tests the provider layer: a ProviderContainer builds and caches FutureProvider, StreamProvider,
 * Provider and StateProvider values. An async provider's state is an AsyncValue<int> that is
 * loading, data or error, and it can keep earlier data while it reloads or holds an error. Futures
 * come from Promises, which a test finishes by build index, and streams come from TestSource,
 * which a test drives with emitData and emitError. Tests read, listen to, invalidate or set state
 * on providers and then check what listeners and sources saw. Future completions arrive later
 * through the event loop, so tests wait with testsupport::waitUntil or drainEvents.
 */
#include "platform/async/failure.h"
#include "platform/providers/providers.h"
#include "tests/support/async_wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QPromise>
#include <QtConcurrent/QtConcurrent>

#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using IntValue = vasync::AsyncValue<int>;

// Counts each onCancel call, so tests can see when the provider canceled the stream.
class TestSource : public vasync::StreamSource<int> {
  public:
    int cancels = 0;

  protected:
    void onCancel() override { ++cancels; }
};

// Each next() call starts a new promise and keeps it alive, so index n belongs to the provider's
// nth build. finish adds the value and completes that promise.
struct Promises {
    std::vector<std::shared_ptr<QPromise<int>>> all;

    QFuture<int> next() {
        auto promise = std::make_shared<QPromise<int>>();
        promise->start();
        all.push_back(promise);
        return promise->future();
    }
    void finish(std::size_t index, int value) {
        all.at(index)->addResult(value);
        all.at(index)->finish();
    }
};

// Compares the three parts at once. For example, (true, 1, false) means a reload is running while
// the data 1 is still held.
bool sameState(const IntValue& value, bool loading, std::optional<int> data, bool error) {
    return value.isLoading() == loading && value.valueOrNull() == data && value.hasError() == error;
}

TEST(FutureProviderTest, LoadsThenGivesTheResultOnTheUiThread) {
    Promises promises;
    vprov::FutureProvider<int> provider("provider", [&](vprov::Ref&) { return promises.next(); });
    vprov::ProviderContainer container;
    std::vector<IntValue> seen;
    auto subscription = container.listen(provider, [&](const IntValue&, const IntValue& next) {
        // Listener calls must run on the application's main thread, even though the promise is
        // finished on another thread.
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
        seen.push_back(next);
    });
    EXPECT_TRUE(sameState(container.read(provider), true, std::nullopt, false));

    // The promise is finished on a pool thread and that thread is awaited. The listener is called
    // later on the main thread, which is why the test waits for it.
    QtConcurrent::run([&promises] { promises.finish(0, 42); }).waitForFinished();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !seen.empty(); }));
    EXPECT_TRUE(container.read(provider).isData());
    EXPECT_EQ(container.read(provider).value(), 42);
    // One notification, from loading to 42. The initial loading state is not reported to the
    // listener.
    ASSERT_EQ(seen.size(), 1u);
}

// Four ways a future fails: the create callback throws, the future holds an exception, a
// concurrent task throws, or the future is canceled. Each one ends as an error with no value and
// no loading. A cancel has its own fixed text.
TEST(FutureProviderTest, FailuresBecomeErrorValues) {
    struct Case {
        const char* name;
        std::function<QFuture<int>()> make;
        QString text;
    };
    const std::vector<Case> cases = {
        {"create throws", []() -> QFuture<int> { throw vasync::Failure(QStringLiteral("فشل")); },
         QStringLiteral("فشل")},
        {"future holds an exception",
         [] {
             QPromise<int> promise;
             promise.start();
             promise.setException(std::make_exception_ptr(std::runtime_error("disk")));
             promise.finish();
             return promise.future();
         },
         QStringLiteral("disk")},
        {"concurrent run throws",
         [] {
             return QtConcurrent::run([]() -> int { throw vasync::Failure(QStringLiteral("x")); });
         },
         QStringLiteral("x")},
        {"canceled",
         [] {
             QPromise<int> promise;
             promise.start();
             promise.future().cancel();
             promise.finish();
             return promise.future();
         },
         QStringLiteral("The operation was canceled.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new provider and container for each case, so no cached error carries over from the one
        // before.
        vprov::FutureProvider<int> provider("provider", [&](vprov::Ref&) { return c.make(); });
        vprov::ProviderContainer container;
        ASSERT_TRUE(testsupport::waitUntil([&] { return container.read(provider).hasError(); }));
        const IntValue value = container.read(provider);
        EXPECT_FALSE(value.isLoading());
        EXPECT_FALSE(value.hasValue());
        EXPECT_EQ(vasync::failureText(value.error()), c.text);
    }
}

TEST(FutureProviderTest, RebuildKeepsPreviousDataAndIgnoresOutdatedCompletions) {
    Promises promises;
    vprov::FutureProvider<int> provider("provider", [&](vprov::Ref&) { return promises.next(); });
    vprov::ProviderContainer container;
    std::vector<IntValue> seen;
    auto subscription = container.listen(
        provider, [&](const IntValue&, const IntValue& next) { seen.push_back(next); });
    promises.finish(0, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return container.read(provider).isData(); }));

    // Two invalidations start builds 2 and 3, so three promises exist. Build 2's completion
    // arrives after build 3 has started, so the state stays loading and keeps the data 1.
    container.invalidate(provider);
    EXPECT_TRUE(sameState(container.read(provider), true, 1, false));
    container.invalidate(provider);
    ASSERT_EQ(promises.all.size(), 3u);
    promises.finish(1, 2);
    // Lets the outdated completion be delivered, if it were going to be, before the state is
    // checked.
    testsupport::drainEvents();
    EXPECT_TRUE(sameState(container.read(provider), true, 1, false));

    promises.finish(2, 3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return container.read(provider).isData(); }));
    EXPECT_EQ(container.read(provider).value(), 3);
    // Four notifications: data 1, loading with 1, the second invalidation, and data 3. The
    // outdated 2 never appears.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(sameState(seen[0], false, 1, false));
    EXPECT_TRUE(sameState(seen[1], true, 1, false));
    EXPECT_TRUE(sameState(seen[3], false, 3, false));
}

// With autoDispose, losing the last subscription disposes the provider and runs onDispose once. A
// completion that arrives afterwards reaches no listener.
TEST(FutureProviderTest, DroppedWhilePendingIgnoresTheCompletion) {
    Promises promises;
    int disposed = 0;
    vprov::FutureProvider<int> provider("provider",
                                        [&](vprov::Ref& ref) {
                                            ref.onDispose([&] { ++disposed; });
                                            return promises.next();
                                        },
                                        {.autoDispose = true});
    vprov::ProviderContainer container;
    int calls = 0;
    {
        auto subscription =
            container.listen(provider, [&](const IntValue&, const IntValue&) { ++calls; });
    }
    EXPECT_EQ(disposed, 1);
    promises.finish(0, 5);
    testsupport::drainEvents();
    EXPECT_EQ(calls, 0);
}

// count depends on database, and database depends on open. While open is false, database throws,
// and count ends with the error "closed". Setting open rebuilds the chain and gives 1 + 1 = 2.
TEST(FutureProviderTest, RecoversWhenAFailedDependencyBuildsAgain) {
    vprov::StateProvider<bool> open("open", [](vprov::Ref&) { return false; });
    vprov::Provider<int> database("database", [&](vprov::Ref& ref) {
        if (!ref.watch(open)) {
            throw vasync::Failure(QStringLiteral("closed"));
        }
        return 1;
    });
    vprov::FutureProvider<int> count("count", [&](vprov::Ref& ref) {
        // Even a ready future is delivered later, so the test waits for data.
        return QtFuture::makeReadyFuture(ref.watch(database) + 1);
    });
    vprov::ProviderContainer container;
    auto subscription = container.listen(count, [](const IntValue&, const IntValue&) {});
    EXPECT_EQ(vasync::failureText(container.read(count).error()), QStringLiteral("closed"));

    container.setState(open, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return container.read(count).isData(); }));
    EXPECT_EQ(container.read(count).value(), 2);
}

// Stream events are read right after they are emitted, with no waiting. An error keeps the last
// data, 1, and doubled keeps computing from it. New data clears the error.
TEST(StreamProviderTest, FollowsDataAndErrorsKeepingTheLastData) {
    auto source = std::make_shared<TestSource>();
    vprov::StreamProvider<int> provider("provider",
                                        [&](vprov::Ref&) { return vasync::Stream<int>(source); });
    vprov::Provider<int> doubled("doubled", [&](vprov::Ref& ref) {
        const IntValue value = ref.watch(provider);
        // -1 stands for "no value yet", the state before the stream has emitted.
        return value.hasValue() ? value.value() * 2 : -1;
    });
    vprov::ProviderContainer container;
    EXPECT_TRUE(sameState(container.read(provider), true, std::nullopt, false));
    EXPECT_EQ(container.read(doubled), -1);

    source->emitData(1);
    EXPECT_TRUE(sameState(container.read(provider), false, 1, false));
    EXPECT_EQ(container.read(doubled), 2);

    source->emitError(std::make_exception_ptr(vasync::Failure(QStringLiteral("query failed"))));
    const IntValue failed = container.read(provider);
    EXPECT_TRUE(sameState(failed, false, 1, true));
    EXPECT_EQ(vasync::failureText(failed.error()), QStringLiteral("query failed"));

    source->emitData(3);
    EXPECT_TRUE(container.read(provider).isData());
    EXPECT_EQ(container.read(doubled), 6);
}

// The source emitted 8 before any listener existed. The provider starts out loading and receives
// that latest value in a later delivery.
TEST(StreamProviderTest, ReceivesTheLatestValueOfAnAlreadyRunningStream) {
    auto source = std::make_shared<TestSource>();
    source->emitData(8);
    vprov::StreamProvider<int> provider("provider",
                                        [&](vprov::Ref&) { return vasync::Stream<int>(source); });
    vprov::ProviderContainer container;
    EXPECT_TRUE(container.read(provider).isLoading());
    ASSERT_TRUE(testsupport::waitUntil([&] { return container.read(provider).isData(); }));
    EXPECT_EQ(container.read(provider).value(), 8);
}

// Setting key rebuilds the provider, which stops listening to the first source and listens to a
// new one. The data 5 is kept while the new source loads.
TEST(StreamProviderTest, RebuildListensToTheNewStreamAndKeepsPreviousDataWhileLoading) {
    std::vector<std::shared_ptr<TestSource>> sources;
    vprov::StateProvider<int> key("key", [](vprov::Ref&) { return 0; });
    vprov::StreamProvider<int> provider("provider", [&](vprov::Ref& ref) {
        ref.watch(key);
        sources.push_back(std::make_shared<TestSource>());
        return vasync::Stream<int>(sources.back());
    });
    vprov::ProviderContainer container;
    std::vector<IntValue> seen;
    auto subscription = container.listen(
        provider, [&](const IntValue&, const IntValue& next) { seen.push_back(next); });
    sources[0]->emitData(5);

    container.setState(key, 1);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(sources[0]->listenerCount(), 0);
    EXPECT_EQ(sources[1]->listenerCount(), 1);
    EXPECT_TRUE(sameState(container.read(provider), true, 5, false));

    sources[0]->emitData(99);
    sources[1]->emitData(6);
    // Three notifications: data 5, loading with 5, and data 6. The 99 sent on the old source is
    // never seen.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(sameState(seen[0], false, 5, false));
    EXPECT_TRUE(sameState(seen[1], true, 5, false));
    EXPECT_TRUE(sameState(seen[2], false, 6, false));
}

// If the create callback throws, the result is an error right away, without passing through
// loading.
TEST(StreamProviderTest, CreateThrowingGivesAnError) {
    vprov::StreamProvider<int> provider("provider", [](vprov::Ref&) -> vasync::Stream<int> {
        throw vasync::Failure(QStringLiteral("no database"));
    });
    vprov::ProviderContainer container;
    const IntValue value = container.read(provider);
    EXPECT_TRUE(sameState(value, false, std::nullopt, true));
    EXPECT_EQ(vasync::failureText(value.error()), QStringLiteral("no database"));
}

// Canceling the only subscription of an autoDispose stream removes the provider's listener and
// calls onCancel once.
TEST(StreamProviderTest, AutoDisposeStopsListeningWhenTheLastListenerGoes) {
    auto source = std::make_shared<TestSource>();
    vprov::StreamProvider<int> provider("provider",
                                        [&](vprov::Ref&) { return vasync::Stream<int>(source); },
                                        {.autoDispose = true});
    vprov::ProviderContainer container;
    auto subscription = container.listen(provider, [](const IntValue&, const IntValue&) {});
    EXPECT_EQ(source->listenerCount(), 1);
    subscription.cancel();
    EXPECT_EQ(source->listenerCount(), 0);
    EXPECT_EQ(source->cancels, 1);
}

// Only reading a provider that does not auto-dispose still subscribes it to the source. Destroying
// the container drops that listener.
TEST(StreamProviderTest, ContainerDisposeStopsListening) {
    auto source = std::make_shared<TestSource>();
    vprov::StreamProvider<int> provider("provider",
                                        [&](vprov::Ref&) { return vasync::Stream<int>(source); });
    {
        vprov::ProviderContainer container;
        container.read(provider);
        EXPECT_EQ(source->listenerCount(), 1);
    }
    EXPECT_EQ(source->listenerCount(), 0);
    // This emit happens after the container is gone and has no listener left to reach.
    source->emitData(1);
}

}  // namespace
