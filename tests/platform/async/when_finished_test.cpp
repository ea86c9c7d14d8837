#include <gtest/gtest.h>
#include <QPromise>
#include <memory>

#include "platform/async/failure.h"
#include "platform/async/when_finished.h"
#include "tests/support/async_wait.h"

TEST(WhenFinished, CallsBackWithTheResultOrTheError) {
    QObject context;
    QPromise<int> ok;
    QPromise<int> failing;
    int value = 0;
    QString error;
    vasync::whenFinished(ok.future(), &context, [&](QFuture<int> f) { value = f.result(); });
    vasync::whenFinished(failing.future(), &context, [&](QFuture<int> f) {
        try {
            f.result();
        } catch (...) {
            error = vasync::failureText(std::current_exception());
        }
    });
    ok.start();
    ok.addResult(7);
    ok.finish();
    failing.start();
    failing.setException(std::make_exception_ptr(vasync::Failure(QStringLiteral("تعذر"))));
    failing.finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return value == 7 && !error.isEmpty(); }));
    EXPECT_EQ(error, QStringLiteral("تعذر"));
}

TEST(WhenFinished, NothingIsCalledOnceTheContextIsGone) {
    auto context = std::make_unique<QObject>();
    QPromise<void> promise;
    bool called = false;
    vasync::whenFinished(promise.future(), context.get(), [&](QFuture<void>) { called = true; });
    context.reset();
    promise.start();
    promise.finish();
    testsupport::drainEvents();
    EXPECT_FALSE(called);
}

TEST(WhenFinished, AnExceptionFromTheHandlerNeverReachesTheEventLoop) {
    QObject context;
    QPromise<void> promise;
    bool called = false;
    vasync::whenFinished(promise.future(), &context, [&](QFuture<void>) {
        called = true;
        throw vasync::Failure(QStringLiteral("boom"));
    });
    promise.start();
    promise.finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return called; }));
}
