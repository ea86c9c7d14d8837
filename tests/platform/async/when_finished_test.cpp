/*
 * Tests vasync::whenFinished, which calls a handler with the finished future for as long as its
 * context object lives. It checks that results and errors are delivered and that nothing is called
 * once the context is gone. It also checks that a handler's exception never escapes to the event
 * loop but is logged at critical level in the velmora.async category. LogCapture swaps the Qt
 * message handler for captureMessage, which appends to its list through capturedLog while the
 * capture stands.
 */
#include <gmock/gmock.h>
#include <QPromise>
#include <QtGlobal>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/failure.h"
#include "platform/async/when_finished.h"
#include "tests/support/async_wait.h"

TEST(WhenFinished, CallsBackWithTheResultOrTheError) {
    QObject context;
    QPromise<int> ok;
    QPromise<int> failing;
    int value = 0;
    QString error;
    // Handlers are attached before the promises start, so they run once each promise finishes.
    vasync::whenFinished(ok.future(), &context, [&](QFuture<int> f) { value = f.result(); });
    vasync::whenFinished(failing.future(), &context, [&](QFuture<int> f) {
        try {
            // result() rethrows the stored exception, and failureText turns it into the failure's
            // text, here the message.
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
    // The context is destroyed before the promise even starts, so the handler must never run.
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
    // Passing means the handler ran and its throw went no further.
    ASSERT_TRUE(testsupport::waitUntil([&] { return called; }));
}

namespace {

struct Logged {
    QtMsgType type;
    QString category;
    QString text;
};

// Set only while a LogCapture stands; captureMessage drops entries while it is null.
QList<Logged>* capturedLog = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (capturedLog) {
        capturedLog->append({type, QString::fromLatin1(context.category), text});
    }
}

// Captures what is logged while it stands.
class LogCapture {
  public:
    // Keeps the previous handler so the destructor can put it back.
    LogCapture() : previous_(qInstallMessageHandler(captureMessage)) { capturedLog = &log_; }
    ~LogCapture() {
        // Cleared before the handler is restored, so a message logged in between is not written
        // into a list that is going away.
        capturedLog = nullptr;
        qInstallMessageHandler(previous_);
    }
    // A copy would restore the same handler twice and point capturedLog at a dead list.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const QList<Logged>& log() const { return log_; }

  private:
    QList<Logged> log_;
    QtMessageHandler previous_;
};

}  // namespace

// What a handler lets through is logged with its text and goes no further; a handler that
// catches what it should logs nothing.
TEST(WhenFinished, AFailureTheHandlerLetsThroughIsLoggedWithItsText) {
    LogCapture capture;
    QObject context;
    int calls = 0;
    // This handler lets result() rethrow the stored failure uncaught.
    vasync::whenFinished(QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(
                             vasync::Failure(QStringLiteral("تعذر الحفظ")))),
                         &context, [&](QFuture<int> f) {
                             ++calls;
                             (void)f.result();
                         });
    vasync::whenFinished(QtFuture::makeReadyFuture(3), &context, [&](QFuture<int> f) {
        ++calls;
        if (f.result() == 3) {
            throw std::runtime_error("handler failed");
        }
    });
    // A handler that throws nothing must log nothing.
    vasync::whenFinished(QtFuture::makeReadyFuture(4), &context, [&](QFuture<int>) { ++calls; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return calls == 3; }));
    testsupport::drainEvents();
    // Exactly one entry for each of the two handlers that let a failure through.
    ASSERT_EQ(capture.log().size(), 2);
    std::vector<std::string> texts;
    for (const Logged& entry : capture.log()) {
        EXPECT_EQ(entry.type, QtCriticalMsg);
        EXPECT_EQ(entry.category, QStringLiteral("velmora.async"));
        texts.push_back(entry.text.toStdString());
    }
    // Matched by substring and in any order, since a log line may add more around the failure's
    // text.
    EXPECT_THAT(texts, ::testing::UnorderedElementsAre(::testing::HasSubstr("تعذر الحفظ"),
                                                       ::testing::HasSubstr("handler failed")));
}
