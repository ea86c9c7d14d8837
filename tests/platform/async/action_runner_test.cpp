#include <gmock/gmock.h>
#include <QCoreApplication>
#include <QPromise>
#include <QSignalSpy>
#include <memory>

#include "platform/async/action_runner.h"
#include "platform/async/failure.h"
#include "tests/support/async_wait.h"

namespace {

enum class Outcome { Success, Failure, OwnerGone };

struct Case {
    const char* name;
    Outcome outcome;
    QStringList shown;
    bool succeeded;
    bool failureStepRan;
};

class RuleLike : public vasync::Failure {
  public:
    using Failure::Failure;
    QString text() const override { return QStringLiteral("Exception: ") + message(); }
};

class ActionRunnerOutcomes : public ::testing::TestWithParam<Case> {};

TEST_P(ActionRunnerOutcomes, ClearsTheBusyFlagAndShowsOnlyWhatItShould) {
    const Case& c = GetParam();
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    QSignalSpy busy(runner, &vasync::ActionRunner::busyChanged);
    auto* owner = new QObject(&screen);

    QPromise<int> promise;
    promise.start();
    bool succeeded = false;
    bool failureStepRan = false;
    runner->run(
        promise.future(), owner, [&](int value) { succeeded = value == 7; },
        QStringLiteral("فشل الحذف: "), [&] { failureStepRan = true; });
    EXPECT_TRUE(runner->isBusy());

    switch (c.outcome) {
        case Outcome::Success:
            promise.addResult(7);
            break;
        case Outcome::Failure:
            promise.setException(std::make_exception_ptr(RuleLike(QStringLiteral("مرفوض"))));
            break;
        case Outcome::OwnerGone:
            delete owner;
            EXPECT_FALSE(runner->isBusy());
            promise.addResult(7);
            break;
    }
    promise.finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !busy.isEmpty() && !runner->isBusy(); }));
    testsupport::drainEvents();

    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(succeeded, c.succeeded);
    EXPECT_EQ(failureStepRan, c.failureStepRan);
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy.at(0).at(0).toBool());
    EXPECT_FALSE(busy.at(1).at(0).toBool());
}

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
    runner->run(QtFuture::makeExceptionalFuture<int>(
                    std::make_exception_ptr(RuleLike(QStringLiteral("أ")))),
                &screen, [](int) {}, QStringLiteral("خطأ: "));
    runner->run(QtFuture::makeReadyFuture(1), &screen,
                [](int) { throw RuleLike(QStringLiteral("ب")); }, QStringLiteral("خطأ: "));
    runner->guard(&screen, [] { throw std::runtime_error("boom"); });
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
    runner->runQuietly(QtFuture::makeExceptionalFuture<int>(
                           std::make_exception_ptr(RuleLike(QStringLiteral("أ")))),
                       &screen, [&](int) { ran << QStringLiteral("success"); },
                       [&] { ran << QStringLiteral("quiet failure"); });
    runner->runQuietly(QtFuture::makeReadyFuture(1), &screen,
                       [](int) { throw RuleLike(QStringLiteral("ب")); });
    runner->quietly([] { throw std::runtime_error("boom"); },
                    [&] { ran << QStringLiteral("fallback"); });
    runner->quietly([&] { ran << QStringLiteral("body"); },
                    [&] { ran << QStringLiteral("fallback not due"); });
    runner->run(
        vasync::futureFrom([]() -> QFuture<int> { throw RuleLike(QStringLiteral("ج")); }),
        &screen, [&](int) { ran << QStringLiteral("not due"); }, QStringLiteral("تعذّر البدء: "),
        [&] { ran << QStringLiteral("early failure"); });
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
    runner->runHandled(
        QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(std::runtime_error("x"))),
        &screen, [](int) {},
        [&](std::exception_ptr) {
            ran << QStringLiteral("failure step");
            throw RuleLike(QStringLiteral("د"));
        });
    runner->runHandled(
        QtFuture::makeExceptionalFuture<int>(std::make_exception_ptr(std::runtime_error("y"))),
        &screen, [](int) {}, {});
    runner->quietly([] { throw RuleLike(QStringLiteral("هـ")); }, failedWith("sync"));
    runner->quietly([] {}, failedWith("sync not due"));
    runner->quietly([] { throw RuleLike(QStringLiteral("و")); },
                    [](std::exception_ptr) { throw std::runtime_error("dropped"); });

    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner->isBusy() && ran.size() == 6; }));
    testsupport::drainEvents();
    EXPECT_THAT(ran, ::testing::UnorderedElementsAre(
                         QStringLiteral("future: أ"), QStringLiteral("early: ب"),
                         QStringLiteral("success step: ج"), QStringLiteral("value 2"),
                         QStringLiteral("failure step"), QStringLiteral("sync: هـ")));
    EXPECT_EQ(shown, QStringList{QStringLiteral("د")});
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
    EXPECT_EQ(
        shown.first(),
        QStringLiteral("فشل الحذف: SqliteException(8): attempt to write a readonly database"));
    EXPECT_EQ(runner->failureLineOf(QStringLiteral("خطأ: "), error),
              QStringLiteral("خطأ: ") + runner->failureTextOf(error));
}

TEST(ActionRunner, AWordingGetsThePrefixTheTextUnderTheFormAndTheFailure) {
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    std::exception_ptr worded;
    runner->setFailureWording(
        [&worded](const QString& prefix, const QString& text, const std::exception_ptr& error) {
            worded = error;
            return prefix + QStringLiteral("[") + text + QStringLiteral("]");
        });
    const auto error = std::make_exception_ptr(RuleLike(QStringLiteral("مرفوض")));
    runner->run(
        QtFuture::makeExceptionalFuture<int>(error), &screen, [](int) {},
        QStringLiteral("فشل الحذف: "));
    runner->guard(&screen, [] { throw std::runtime_error("boom"); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown.size() == 2; }));
    EXPECT_THAT(shown, ::testing::UnorderedElementsAre(QStringLiteral("فشل الحذف: [مرفوض]"),
                                                       QStringLiteral("[boom]")));
    EXPECT_TRUE(worded);
    EXPECT_EQ(vasync::failureText(error), QStringLiteral("Exception: مرفوض"))
        << "the failure's text form stays what it was";
}

TEST(ActionRunner, AWordingThatThrowsLeavesThePlainLine) {
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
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
    int destroyedListeners() const { return receivers(SIGNAL(destroyed(QObject*))); }
};

TEST(ActionRunner, ASettledActionLeavesNoListenerOnItsOwner) {
    QObject screen;
    CountedOwner owner;
    auto* runner = new vasync::ActionRunner(&screen, [](QObject*, const QString&) {});
    const int before = owner.destroyedListeners();
    for (int i = 0; i < 5; ++i) {
        runner->run(QtFuture::makeReadyFuture(i), &owner, [](int) {});
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner->isBusy(); }));
    EXPECT_EQ(owner.destroyedListeners(), before);
}

}  // namespace

namespace {

using Action = vasync::ActionRunner::Action;

// One action's flag is set while its run is in flight and cleared on every path; another
// action of the same runner keeps its own flag.
TEST_P(ActionRunnerOutcomes, AnActionsFlagIsClearedOnEveryPathAndLeavesAnotherActionAlone) {
    const Case& c = GetParam();
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    const Action deleting = runner->newAction();
    const Action starting = runner->newAction();
    ASSERT_NE(deleting, starting);
    QList<bool> deleteChanges;
    QList<bool> startChanges;
    runner->onBusyChanged(deleting, &screen, [&](bool busy) { deleteChanges << busy; });
    runner->onBusyChanged(starting, &screen, [&](bool busy) { startChanges << busy; });
    auto* owner = new QObject(&screen);

    QPromise<int> deletion;
    deletion.start();
    QPromise<int> start;
    start.start();
    bool succeeded = false;
    bool failureStepRan = false;
    runner->run(
        deleting, deletion.future(), owner, [&](int value) { succeeded = value == 7; },
        QStringLiteral("فشل الحذف: "), [&] { failureStepRan = true; });
    runner->run(starting, start.future(), &screen, [](int) {});
    EXPECT_TRUE(runner->isBusy(deleting));
    EXPECT_TRUE(runner->isBusy(starting));

    switch (c.outcome) {
        case Outcome::Success:
            deletion.addResult(7);
            break;
        case Outcome::Failure:
            deletion.setException(std::make_exception_ptr(RuleLike(QStringLiteral("مرفوض"))));
            break;
        case Outcome::OwnerGone:
            delete owner;
            EXPECT_FALSE(runner->isBusy(deleting)) << "cleared as the owner goes";
            deletion.addResult(7);
            break;
    }
    deletion.finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner->isBusy(deleting); }));
    testsupport::drainEvents();
    EXPECT_EQ(deleteChanges, (QList<bool>{true, false}));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(succeeded, c.succeeded);
    EXPECT_EQ(failureStepRan, c.failureStepRan);
    EXPECT_TRUE(runner->isBusy(starting)) << "the other action is still in flight";
    EXPECT_TRUE(runner->isBusy());
    EXPECT_EQ(startChanges, QList<bool>{true});

    start.addResult(1);
    start.finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner->isBusy(starting); }));
    EXPECT_EQ(startChanges, (QList<bool>{true, false}));
    EXPECT_EQ(deleteChanges, (QList<bool>{true, false}));
    EXPECT_FALSE(runner->isBusy());
}

// A run that a success step starts under the same action keeps the flag set: it is set once
// and cleared once, after the last step; the quiet and handled runs count as well.
TEST(ActionRunner, ARunStartedFromASuccessStepKeepsItsActionBusy) {
    QObject screen;
    auto* runner = new vasync::ActionRunner(&screen, [](QObject*, const QString&) {});
    const Action exporting = runner->newAction();
    QList<bool> changes;
    QList<bool> seenInSteps;
    runner->onBusyChanged(exporting, &screen, [&](bool busy) { changes << busy; });
    QPromise<int> second;
    second.start();
    runner->runQuietly(exporting, QtFuture::makeReadyFuture(1), &screen, [&](int) {
        seenInSteps << runner->isBusy(exporting);
        runner->runHandled(
            exporting, second.future(), &screen,
            [&](int) { seenInSteps << runner->isBusy(exporting); }, {});
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return seenInSteps.size() == 1; }));
    testsupport::drainEvents();
    EXPECT_TRUE(runner->isBusy(exporting));
    second.addResult(2);
    second.finish();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runner->isBusy(exporting); }));
    EXPECT_EQ(seenInSteps, (QList<bool>{true, true}));
    EXPECT_EQ(changes, (QList<bool>{true, false}));
}

// A guarded step under an action holds its flag while the body runs, and clears it when the
// body throws, which is shown.
TEST(ActionRunner, AGuardedStepHoldsItsActionWhileItsBodyRuns) {
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    const Action applying = runner->newAction();
    QList<bool> changes;
    runner->onBusyChanged(applying, &screen, [&](bool busy) { changes << busy; });
    bool busyInBody = false;
    runner->guard(applying, &screen, [&] { busyInBody = runner->isBusy(applying); });
    runner->guard(
        applying, &screen, [] { throw RuleLike(QStringLiteral("مرفوض")); },
        QStringLiteral("خطأ: "));
    EXPECT_TRUE(busyInBody);
    EXPECT_FALSE(runner->isBusy(applying));
    EXPECT_FALSE(runner->isBusy());
    EXPECT_EQ(changes, (QList<bool>{true, false, true, false}));
    EXPECT_EQ(shown, QStringList{QStringLiteral("خطأ: مرفوض")});
}

// A listener of one action's flag that throws is shown, and the flag still clears.
TEST(ActionRunner, AFlagListenerThatThrowsIsShown) {
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    const Action saving = runner->newAction();
    runner->onBusyChanged(saving, &screen, [](bool busy) {
        if (!busy) {
            throw std::runtime_error("render failed");
        }
    });
    runner->guard(saving, &screen, [] {});
    EXPECT_FALSE(runner->isBusy(saving));
    EXPECT_EQ(shown, QStringList{QStringLiteral("render failed")});
}

class Emitter : public QObject {
    Q_OBJECT
  signals:
    void picked(int index, const QString& name);
    void pressed();
};

// The connect helper runs the body on each emission with the arguments it takes, shows what
// it throws after the prefix, and does nothing once the runner is gone.
TEST(ActionRunner, AGuardedConnectionPassesTheArgumentsItTakesAndShowsWhatItsBodyThrows) {
    QObject screen;
    QStringList shown;
    auto* runner = new vasync::ActionRunner(
        &screen, [&shown](QObject*, const QString& text) { shown << text; });
    Emitter sender;
    QStringList ran;
    runner->connectGuarded(&sender, &Emitter::picked, &screen, [&](int index, const QString& name) {
        ran << QString::number(index) + name;
    });
    runner->connectGuarded(&sender, &Emitter::picked, &screen,
                           [&](int index) { ran << QString::number(index * 10); });
    runner->connectGuarded(&sender, &Emitter::picked, &screen, [&] { ran << QStringLiteral("-"); });
    runner->connectGuarded(
        &sender, &Emitter::pressed, &screen,
        [] { throw RuleLike(QStringLiteral("مرفوض")); }, QStringLiteral("تعذّر الفتح: "));

    emit sender.picked(2, QStringLiteral("ب"));
    emit sender.pressed();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("2ب"), QStringLiteral("20"), QStringLiteral("-")}));
    EXPECT_EQ(shown, QStringList{QStringLiteral("تعذّر الفتح: مرفوض")});

    std::function<void()> later = runner->guarded(&screen, [&] { ran << QStringLiteral("late"); });
    delete runner;
    later();
    emit sender.pressed();
    EXPECT_EQ(ran.size(), 3);
    EXPECT_EQ(shown.size(), 1);
}

}  // namespace

#include "action_runner_test.moc"
