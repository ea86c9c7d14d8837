/*
 * Tests vasync::ActionRunner, which runs futures with success and failure steps tied to an owner
 * object, tracks a busy flag overall and per action, and hands failure lines to a show callback
 * given when it is built. Most tests build a runner on a screen object, record what is shown in a
 * list, and settle a QPromise or use ready and exceptional futures. They then wait through the
 * testsupport helpers before checking. The parameterised suite drives success, failure and
 * owner-gone outcomes, and the remaining tests cover failure forms and wordings, the quiet,
 * handled and guarded variants, listener cleanup, per-action flags and guarded signal connections.
 */
#include <gmock/gmock.h>
#include <QCoreApplication>
#include <QPromise>
#include <QSignalSpy>
#include <memory>

#include "platform/async/action_runner.h"
#include "platform/async/failure.h"
#include "tests/support/async_wait.h"

namespace {

// The three ways settleAs can end a run.
enum class Outcome { Success, Failure, OwnerGone };

// shown lists the lines the show callback must receive, succeeded means the success step got 7,
// and failureStepRan means the failure step was called.
struct Case {
    const char* name;
    Outcome outcome;
    QStringList shown;
    bool succeeded;
    bool failureStepRan;
};

// Its text puts "Exception: " before the message, so tests can tell a line built from the whole
// text apart from one built from the message alone.
class RuleLike : public vasync::Failure {
  public:
    using Failure::Failure;
    QString text() const override { return QStringLiteral("Exception: ") + message(); }
};

// A runner on a screen that keeps the lines it shows.
class RunnerOnScreen {
  protected:
    // Declared before runner_, so it already exists when runner_ is built on it; members are
    // initialised in declaration order.
    QObject screen_;
    QStringList shown_;
    // Built on screen_ with a show callback that appends each line to shown_; the fixture itself
    // never deletes it.
    vasync::ActionRunner* runner_ = new vasync::ActionRunner(
        &screen_, [this](QObject*, const QString& text) { shown_ << text; });
};

// Combines the runner fixture with a Case parameter.
class ActionRunnerOutcomes : public RunnerOnScreen, public ::testing::TestWithParam<Case> {};

// Ends the run's promise as the outcome says: with 7, with a rule failure, or with 7 after its
// owner has gone, checked by ownerGone in between.
void settleAs(Outcome outcome, QPromise<int>& promise, QObject* owner,
              const std::function<void()>& ownerGone) {
    // In the owner-gone case the owner is deleted before the result arrives, and ownerGone checks
    // at that point that the flag has already dropped.
    switch (outcome) {
        case Outcome::Success:
            promise.addResult(7);
            break;
        case Outcome::Failure:
            promise.setException(std::make_exception_ptr(RuleLike(QStringLiteral("مرفوض"))));
            break;
        case Outcome::OwnerGone:
            delete owner;
            ownerGone();
            promise.addResult(7);
            break;
    }
    // Finishing is what lets the future's watchers see it as done.
    promise.finish();
}

TEST_P(ActionRunnerOutcomes, ClearsTheBusyFlagAndShowsOnlyWhatItShould) {
    const Case& c = GetParam();
    QSignalSpy busy(runner_, &vasync::ActionRunner::busyChanged);
    // A child of screen_, so it is cleaned up with the screen when the outcome does not delete it.
    auto* owner = new QObject(&screen_);

    QPromise<int> promise;
    promise.start();
    bool succeeded = false;
    bool failureStepRan = false;
    runner_->run(
        promise.future(), owner, [&](int value) { succeeded = value == 7; },
        QStringLiteral("فشل الحذف: "), [&] { failureStepRan = true; });
    // The flag is set as soon as run is called, before anything settles.
    EXPECT_TRUE(runner_->isBusy());

    settleAs(c.outcome, promise, owner, [&] { EXPECT_FALSE(runner_->isBusy()); });
    // Waits for a flag change and a cleared flag; drainEvents then lets any late callbacks run
    // before the checks.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !busy.isEmpty() && !runner_->isBusy(); }));
    testsupport::drainEvents();

    EXPECT_EQ(shown_, c.shown);
    EXPECT_EQ(succeeded, c.succeeded);
    EXPECT_EQ(failureStepRan, c.failureStepRan);
    // Exactly one true and then one false: each path, owner gone included, sets the flag once and
    // clears it once.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
}

// The failure case expects the prefix followed by the bare message, without the "Exception: " that
// the failure's text carries.
INSTANTIATE_TEST_SUITE_P(
    , ActionRunnerOutcomes,
    ::testing::Values(Case{"success", Outcome::Success, {}, true, false},
                      Case{"failure", Outcome::Failure, {QStringLiteral("فشل الحذف: مرفوض")},
                           false, true},
                      Case{"ownerGone", Outcome::OwnerGone, {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ActionRunner, ARunnerGoneWithItsScreenCallsNothing) {
    QStringList shown;
    bool called = false;
    QPromise<void> promise;
    promise.start();
    {
        QObject screen;
        auto* runner = new vasync::ActionRunner(
            &screen, [&shown](QObject*, const QString& text) { shown << text; });
        runner->run(promise.future(), &screen, [&] { called = true; });
    }
    // Settling afterwards must reach neither the success step nor the show callback.
    promise.finish();
    testsupport::drainEvents();
    EXPECT_FALSE(called);
    EXPECT_TRUE(shown.isEmpty());
}

TEST(ActionRunner, WholeFormKeepsThePrefixOfTheTextAndAThrowingSuccessStepIsShown) {
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; },
        vasync::FailureForm::Whole);
    // Under the Whole form the failed future's line is the prefix followed by the failure's full
    // text.
    runner->run(QtFuture::makeExceptionalFuture<int>(
                    std::make_exception_ptr(RuleLike(QStringLiteral("أ")))),
                &screen, [](int) {}, QStringLiteral("خطأ: "));
    // What this success step throws is shown as its text alone, without the run's prefix.
    runner->run(QtFuture::makeReadyFuture(1), &screen,
                [](int) { throw RuleLike(QStringLiteral("ب")); }, QStringLiteral("خطأ: "));
    runner->guard(&screen, [] { throw std::runtime_error("boom"); });
    // The three lines arrive through the event loop in no fixed order, hence the unordered match
    // below.
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown.size() == 3; }));
    EXPECT_THAT(shown, ::testing::UnorderedElementsAre(QStringLiteral("خطأ: Exception: أ"),
                                                       QStringLiteral("Exception: ب"),
                                                       QStringLiteral("boom")));
    EXPECT_FALSE(runner->isBusy());
}

// Steps whose failure the screen keeps to itself, and a step that fails before its future
// exists: it takes the failure path of the action it starts.
TEST(ActionRunner, QuietStepsShowNothingButWhatTheirSuccessStepThrowsAndAnEarlyThrowFails) {
    QObject screen;
    QStringList shown;
    QStringList ran;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    // The failure step runs, but the failure itself is not shown.
    runner->runQuietly(QtFuture::makeExceptionalFuture<int>(
                           std::make_exception_ptr(RuleLike(QStringLiteral("أ")))),
                       &screen, [&](int) { ran << QStringLiteral("success"); },
                       [&] { ran << QStringLiteral("quiet failure"); });
    // A quiet run without a failure step still shows what its success step throws, as the bare
    // message.
    runner->runQuietly(QtFuture::makeReadyFuture(1), &screen,
                       [](int) { throw RuleLike(QStringLiteral("ب")); });
    // The body throws, so the fallback runs and nothing is shown.
    runner->quietly([] { throw std::runtime_error("boom"); },
                    [&] { ran << QStringLiteral("fallback"); });
    // The body succeeds, so this fallback must not run.
    runner->quietly([&] { ran << QStringLiteral("body"); },
                    [&] { ran << QStringLiteral("fallback not due"); });
    // The lambda throws before any future exists; the run still takes its failure path, showing
    // the prefixed line and calling the failure step but not the success step.
    runner->run(
        vasync::futureFrom([]() -> QFuture<int> { throw RuleLike(QStringLiteral("ج")); }),
        &screen, [&](int) { ran << QStringLiteral("not due"); }, QStringLiteral("تعذّر البدء: "),
        [&] { ran << QStringLiteral("early failure"); });
    // Four recorded steps are expected in all; the two not-due steps must never appear.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner->isBusy() && ran.size() == 4; }));
    testsupport::drainEvents();
    EXPECT_THAT(shown, ::testing::UnorderedElementsAre(QStringLiteral("ب"),
                                                       QStringLiteral("تعذّر البدء: ج")));
    EXPECT_THAT(ran, ::testing::UnorderedElementsAre(
                         QStringLiteral("quiet failure"), QStringLiteral("fallback"),
                         QStringLiteral("body"), QStringLiteral("early failure")));
}

// Steps that report their failures in their own way get each one, the future's, an early
// throw's or their success step's, and nothing is shown but what their failure step throws.
TEST(ActionRunner, HandledStepsGetEveryFailureAndShowOnlyWhatTheirFailureStepThrows) {
    QObject screen;
    QStringList shown;
    QStringList ran;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    QSignalSpy busy(runner, &vasync::ActionRunner::busyChanged);
    // Returns a failure handler that records the step name with the failure's message; step points
    // to a string literal, so it outlives the handler.
    const auto failedWith = [&](const char* step) {
        return [&ran, step](std::exception_ptr error) {
            ran << QLatin1String(step) + QStringLiteral(": ") + vasync::failureMessage(error);
        };
    };
    runner->runHandled(QtFuture::makeExceptionalFuture<int>(
                           std::make_exception_ptr(RuleLike(QStringLiteral("أ")))),
                       &screen, [&](int) { ran << QStringLiteral("not due"); },
                       failedWith("future"));
    runner->runHandled(
        vasync::futureFrom([]() -> QFuture<void> { throw RuleLike(QStringLiteral("ب")); }),
        &screen, [&] { ran << QStringLiteral("not due"); }, failedWith("early"));
    runner->runHandled(QtFuture::makeReadyFuture(1), &screen,
                       [](int) { throw RuleLike(QStringLiteral("ج")); }, failedWith("success step"));
    runner->runHandled(QtFuture::makeReadyFuture(2), &screen,
                       [&](int value) { ran << QStringLiteral("value %1").arg(value); },
                       failedWith("not due"));
    // The failure step runs and then throws; its throw is the only line this test expects shown.
    runner->runHandled(
        QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(std::runtime_error("x"))),
        &screen, [](int) {},
        [&](std::exception_ptr) {
            ran << QStringLiteral("failure step");
            throw RuleLike(QStringLiteral("د"));
        });
    // An empty failure step leaves the failure unshown.
    runner->runHandled(
        QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(std::runtime_error("y"))),
        &screen, [](int) {}, {});
    runner->quietly([] { throw RuleLike(QStringLiteral("هـ")); }, failedWith("sync"));
    runner->quietly([] {}, failedWith("sync not due"));
    // A throw from quietly's failure handler is dropped rather than shown.
    runner->quietly([] { throw RuleLike(QStringLiteral("و")); },
                    [](std::exception_ptr) { throw std::runtime_error("dropped"); });

    // The handlers record six entries in all; the not-due ones must not appear.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner->isBusy() && ran.size() == 6; }));
    testsupport::drainEvents();
    EXPECT_THAT(ran, ::testing::UnorderedElementsAre(
                         QStringLiteral("future: أ"), QStringLiteral("early: ب"),
                         QStringLiteral("success step: ج"), QStringLiteral("value 2"),
                         QStringLiteral("failure step"), QStringLiteral("sync: هـ")));
    EXPECT_EQ(shown, QStringList{QStringLiteral("د")});
    // All the runs start before any settles, so the overall flag rises once and falls once.
    ASSERT_EQ(busy.size(), 2);
    EXPECT_FALSE(busy.last().at(0).toBool());
}

TEST(ActionRunner, AHandledStepWhoseOwnerIsGoneCallsNothing) {
    QObject screen;
    QStringList ran;
    auto* runner = new vasync::ActionRunner(&screen, [](QObject*, const QString&) {});
    auto* owner = new QObject(&screen);
    QPromise<int> promise;
    promise.start();
    runner->runHandled(
        promise.future(), owner, [&](int) { ran << QStringLiteral("success"); },
        [&](std::exception_ptr) { ran << QStringLiteral("failure"); });
    // Deleting the owner before the future settles clears the flag at once and drops both steps.
    delete owner;
    EXPECT_FALSE(runner->isBusy());
    promise.setException(std::make_exception_ptr(RuleLike(QStringLiteral("أ"))));
    promise.finish();
    testsupport::drainEvents();
    EXPECT_TRUE(ran.isEmpty());
}

class EngineLike : public vasync::Failure {
  public:
    using Failure::Failure;
    // Its text puts an engine-style tag before the message.
    QString text() const override { return QStringLiteral("SqliteException(8): ") + message(); }
};

TEST(ActionRunner, WithoutAWordingAFailureShowsAsThePrefixAndItsText) {
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    const auto error =
        std::make_exception_ptr(EngineLike(QStringLiteral("attempt to write a readonly database")));
    runner->run(
        QtFuture::makeExceptionalFuture<int>(error), &screen, [](int) {},
        QStringLiteral("فشل الحذف: "));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown.size() == 1; }));
    // Here the shown line carries the whole text, tag included, after the prefix.
    EXPECT_EQ(
        shown.first(),
        QStringLiteral("فشل الحذف: SqliteException(8): attempt to write a readonly database"));
    // failureLineOf joins a prefix with failureTextOf for the same failure.
    EXPECT_EQ(runner->failureLineOf(QStringLiteral("خطأ: "), error),
              QStringLiteral("خطأ: ") + runner->failureTextOf(error));
}

TEST(ActionRunner, AWordingGetsThePrefixTheTextUnderTheFormAndTheFailure) {
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    std::exception_ptr worded;
    // The wording receives the prefix, the text as the form gives it, and the failure itself, and
    // returns the line to show.
    runner->setFailureWording(
        [&worded](const QString& prefix, const QString& text, const std::exception_ptr& error) {
            worded = error;
            return prefix + QStringLiteral("[") + text + QStringLiteral("]");
        });
    const auto error = std::make_exception_ptr(RuleLike(QStringLiteral("مرفوض")));
    runner->run(
        QtFuture::makeExceptionalFuture<int>(error), &screen, [](int) {},
        QStringLiteral("فشل الحذف: "));
    // guard without a prefix passes an empty one, so its line is only the bracketed text.
    runner->guard(&screen, [] { throw std::runtime_error("boom"); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown.size() == 2; }));
    EXPECT_THAT(shown, ::testing::UnorderedElementsAre(QStringLiteral("فشل الحذف: [مرفوض]"),
                                                       QStringLiteral("[boom]")));
    EXPECT_TRUE(worded);
    // The wording changes only the shown line, never the failure's own text.
    EXPECT_EQ(vasync::failureText(error), QStringLiteral("Exception: مرفوض"))
        << "the failure's text form stays what it was";
}

TEST(ActionRunner, AWordingThatThrowsLeavesThePlainLine) {
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    // A wording that throws falls back to the plain prefix-and-text line.
    runner->setFailureWording(
        [](const QString&, const QString&, const std::exception_ptr&) -> QString {
            throw std::runtime_error("wording failed");
        });
    runner->guard(
        &screen, [] { throw std::runtime_error("boom"); }, QStringLiteral("خطأ: "));
    EXPECT_EQ(shown, QStringList{QStringLiteral("خطأ: boom")});
}

}  // namespace

namespace {

class CountedOwner : public QObject {
  public:
    // Counts connections to the owner's destroyed signal through the protected receivers call.
    int destroyedListeners() const { return receivers(SIGNAL(destroyed(QObject*))); }
};

TEST(ActionRunner, ASettledActionLeavesNoListenerOnItsOwner) {
    QObject screen;
    CountedOwner owner;
    auto* runner = new vasync::ActionRunner(&screen, [](QObject*, const QString&) {});
    const int before = owner.destroyedListeners();
    // Five settled runs on one owner would leave five listeners if runs did not remove theirs.
    for (int i = 0; i < 5; ++i) {
        runner->run(QtFuture::makeReadyFuture(i), &owner, [](int) {});
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner->isBusy(); }));
    EXPECT_EQ(owner.destroyedListeners(), before);
}

}  // namespace

namespace {

using Action = vasync::ActionRunner::Action;

class ActionRunnerActions : public RunnerOnScreen, public ::testing::Test {};

// One action's flag is set while its run is in flight and cleared on every path; another
// action of the same runner keeps its own flag.
TEST_P(ActionRunnerOutcomes, AnActionsFlagIsClearedOnEveryPathAndLeavesAnotherActionAlone) {
    const Case& c = GetParam();
    // Each call gives a new action handle, so the two flags below are tracked apart.
    const Action deleting = runner_->newAction();
    const Action starting = runner_->newAction();
    ASSERT_NE(deleting, starting);
    QList<bool> deleteChanges;
    QList<bool> startChanges;
    // Each listener records every change of its own action's flag only.
    runner_->onBusyChanged(deleting, &screen_, [&](bool busy) { deleteChanges << busy; });
    runner_->onBusyChanged(starting, &screen_, [&](bool busy) { startChanges << busy; });
    auto* owner = new QObject(&screen_);

    QPromise<int> deletion;
    deletion.start();
    QPromise<int> start;
    start.start();
    bool succeeded = false;
    bool failureStepRan = false;
    runner_->run(
        deleting, deletion.future(), owner, [&](int value) { succeeded = value == 7; },
        QStringLiteral("فشل الحذف: "), [&] { failureStepRan = true; });
    // Kept pending until the end, to show that settling one action leaves the other alone.
    runner_->run(starting, start.future(), &screen_, [](int) {});
    EXPECT_TRUE(runner_->isBusy(deleting));
    EXPECT_TRUE(runner_->isBusy(starting));

    settleAs(c.outcome, deletion, owner,
             [&] { EXPECT_FALSE(runner_->isBusy(deleting)) << "cleared as the owner goes"; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner_->isBusy(deleting); }));
    testsupport::drainEvents();
    // The deleting action's flag went up once and down once, whatever the outcome.
    EXPECT_EQ(deleteChanges, (QList<bool>{true, false}));
    EXPECT_EQ(shown_, c.shown);
    EXPECT_EQ(succeeded, c.succeeded);
    EXPECT_EQ(failureStepRan, c.failureStepRan);
    EXPECT_TRUE(runner_->isBusy(starting)) << "the other action is still in flight";
    // The overall flag stays set while any action is still in flight.
    EXPECT_TRUE(runner_->isBusy());
    EXPECT_EQ(startChanges, QList<bool>{true});

    // Settling the second action clears its flag and, with no run left, the overall flag.
    start.addResult(1);
    start.finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner_->isBusy(starting); }));
    EXPECT_EQ(startChanges, (QList<bool>{true, false}));
    EXPECT_EQ(deleteChanges, (QList<bool>{true, false}));
    EXPECT_FALSE(runner_->isBusy());
}

// A run that a success step starts under the same action keeps the flag set: it is set once
// and cleared once, after the last step; the quiet and handled runs count as well.
TEST_F(ActionRunnerActions, ARunStartedFromASuccessStepKeepsItsActionBusy) {
    const Action exporting = runner_->newAction();
    QList<bool> changes;
    QList<bool> seenInSteps;
    runner_->onBusyChanged(exporting, &screen_, [&](bool busy) { changes << busy; });
    QPromise<int> second;
    second.start();
    // The success step starts a handled run under the same action while the first is ending, so
    // the flag never drops in between.
    runner_->runQuietly(exporting, QtFuture::makeReadyFuture(1), &screen_, [&](int) {
        seenInSteps << runner_->isBusy(exporting);
        runner_->runHandled(exporting, second.future(), &screen_,
                            [&](int) { seenInSteps << runner_->isBusy(exporting); }, {});
    });
    // Only the first step has run here, and the flag must still be set because the second run is
    // pending.
    ASSERT_TRUE(testsupport::waitUntil([&] { return seenInSteps.size() == 1; }));
    testsupport::drainEvents();
    EXPECT_TRUE(runner_->isBusy(exporting));
    second.addResult(2);
    second.finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner_->isBusy(exporting); }));
    EXPECT_EQ(seenInSteps, (QList<bool>{true, true}));
    // Set once and cleared once across both runs.
    EXPECT_EQ(changes, (QList<bool>{true, false}));
}

// A guarded step under an action holds its flag while the body runs, and clears it when the
// body throws, which is shown.
TEST_F(ActionRunnerActions, AGuardedStepHoldsItsActionWhileItsBodyRuns) {
    const Action applying = runner_->newAction();
    QList<bool> changes;
    runner_->onBusyChanged(applying, &screen_, [&](bool busy) { changes << busy; });
    bool busyInBody = false;
    // guard runs its body synchronously, so the flag can be checked inside it and again right
    // after, with no waiting.
    runner_->guard(applying, &screen_, [&] { busyInBody = runner_->isBusy(applying); });
    runner_->guard(
        applying, &screen_, [] { throw RuleLike(QStringLiteral("مرفوض")); },
        QStringLiteral("خطأ: "));
    EXPECT_TRUE(busyInBody);
    EXPECT_FALSE(runner_->isBusy(applying));
    EXPECT_FALSE(runner_->isBusy());
    // Each guarded step sets and clears the flag once, even when it throws.
    EXPECT_EQ(changes, (QList<bool>{true, false, true, false}));
    // The thrown failure is shown as the prefix followed by the bare message.
    EXPECT_EQ(shown_, QStringList{QStringLiteral("خطأ: مرفوض")});
}

// A listener of one action's flag that throws is shown, and the flag still clears.
TEST_F(ActionRunnerActions, AFlagListenerThatThrowsIsShown) {
    const Action saving = runner_->newAction();
    // Throws only on the clearing change, after the flag has already gone down.
    runner_->onBusyChanged(saving, &screen_, [](bool busy) {
        if (!busy) {
            throw std::runtime_error("render failed");
        }
    });
    runner_->guard(saving, &screen_, [] {});
    EXPECT_FALSE(runner_->isBusy(saving));
    EXPECT_EQ(shown_, QStringList{QStringLiteral("render failed")});
}

// A sender for the connection tests; Q_OBJECT needs the generated moc file included at the end.
class Emitter : public QObject {
    Q_OBJECT
  signals:
    void picked(int index, const QString& name);
    void pressed();
};

// The connect helper runs the body on each emission with the arguments it takes, shows what
// it throws after the prefix, and does nothing once the runner is gone.
TEST_F(ActionRunnerActions, AGuardedConnectionPassesTheArgumentsItTakesAndShowsWhatItsBodyThrows) {
    Emitter sender;
    QStringList ran;
    // The three handlers take both arguments, the first only, and none, and each is called with
    // what it takes.
    runner_->connectGuarded(
        &sender, &Emitter::picked, &screen_,
        [&](int index, const QString& name) { ran << QString::number(index) + name; });
    runner_->connectGuarded(&sender, &Emitter::picked, &screen_,
                            [&](int index) { ran << QString::number(index * 10); });
    runner_->connectGuarded(&sender, &Emitter::picked, &screen_,
                            [&] { ran << QStringLiteral("-"); });
    runner_->connectGuarded(
        &sender, &Emitter::pressed, &screen_, [] { throw RuleLike(QStringLiteral("مرفوض")); },
        QStringLiteral("تعذّر الفتح: "));

    emit sender.picked(2, QStringLiteral("ب"));
    emit sender.pressed();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("2ب"), QStringLiteral("20"), QStringLiteral("-")}));
    EXPECT_EQ(shown_, QStringList{QStringLiteral("تعذّر الفتح: مرفوض")});

    // guarded wraps a body the same way for calling later.
    std::function<void()> later =
        runner_->guarded(&screen_, [&] { ran << QStringLiteral("late"); });
    // Deleting the runner stops both the wrapped callable and the guarded connections.
    delete runner_;
    later();
    emit sender.pressed();
    // Counts are unchanged: neither late nor the pressed handler ran after the runner was gone.
    EXPECT_EQ(ran.size(), 3);
    EXPECT_EQ(shown_.size(), 1);
}

}  // namespace

#include "action_runner_test.moc"
