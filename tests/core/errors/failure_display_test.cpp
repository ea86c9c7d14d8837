/*
 * Checks what a ScreenActionRunner shows in the screen's MessageBar when the work it runs or
 * guards fails. The line holds the caller's prefix, the Arabic sentence for the failure kind, and
 * the technical text in a left-to-right isolate with its directories cut. The parameterised test
 * replays each real failure from realfailures::scenes() through run(). The other tests call
 * guard() directly with a failing preferences write, an SQLite error, a rule error and a plain
 * runtime error. Screen owns a shown top-level window and reads back the current bar's text or
 * label.
 */
#include <gmock/gmock.h>
#include <QLabel>
#include <QWidget>

#include "platform/async/failure.h"
#include "src/core/errors/failure_explanation.h"
#include "src/core/errors/rule_error.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "tests/core/errors/real_failures.h"
#include "tests/support/widget_driver.h"

namespace {

using realfailures::Lab;
using realfailures::Scene;

const QString kPrefix = QStringLiteral("فشل الحذف: ");
// U+2066 LEFT-TO-RIGHT ISOLATE and U+2069 POP DIRECTIONAL ISOLATE enclose the Latin technical
// text, so it keeps its own order inside a right-to-left line.
const QString kIsolate = QStringLiteral("\u2066");
const QString kPop = QStringLiteral("\u2069");

// The bar is looked up by the inner screen widget, the same way the runner is given it.
class Screen {
  public:
    Screen() {
        window_.resize(700, 400);
        screen_ = new QWidget(&window_);
        window_.show();
    }
    QWidget* widget() { return screen_; }

    // Returns an empty string when no bar is shown, so a missing bar fails the text comparison
    // instead of crashing.
    QString shown() const {
        MessageBar* bar = MessageBar::current(screen_);
        return bar ? bar->text() : QString();
    }
    QLabel* label() const {
        MessageBar* bar = MessageBar::current(screen_);
        return bar ? bar->findChild<QLabel*>(QStringLiteral("messageBarText")) : nullptr;
    }

  private:
    QWidget window_;
    QWidget* screen_ = nullptr;
};

class ShownRealFailures : public ::testing::TestWithParam<Scene> {};

TEST_P(ShownRealFailures, CarryThePrefixTheSentenceAndTheIsolatedTextWithoutDirectories) {
    const Scene& scene = GetParam();
    Lab lab;
    Screen screen;
    ScreenActionRunner runner(screen.widget());
    bool succeeded = false;
    // The third argument is the success callback, which the failure path must not call.
    runner.run(
        scene.attempt(lab), screen.widget(), [&] { succeeded = true; }, kPrefix);
    // The file-size limit is lifted as soon as the attempt is over, before the test goes on.
    ASSERT_TRUE(testsupport::waitUntilIdle(&runner));
    lab.liftFileSizeLimit();

    EXPECT_FALSE(succeeded);
    EXPECT_EQ(screen.shown().toStdString(), (kPrefix + failureExplanation(scene.kind) +
                                             QLatin1Char(' ') + kIsolate + scene.technical + kPop)
                                                .toStdString());
    // The lab's temporary folder path must never reach the user's line.
    EXPECT_FALSE(screen.shown().contains(lab.folder()));
}

INSTANTIATE_TEST_SUITE_P(, ShownRealFailures, ::testing::ValuesIn(realfailures::scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShownFailure, AGuardedPreferencesWriteIsShownTheSameWay) {
    Lab lab;
    Screen screen;
    ScreenActionRunner runner(screen.widget(), vasync::FailureForm::Whole);
    // A plain file named settings sits where the preferences folder has to be created, so the
    // store's write fails.
    QFile blocker(lab.path(QStringLiteral("settings")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    vprefs::PreferencesStore store(lab.path(QStringLiteral("settings/prefs.json")));
    // The check follows with no wait, so guard() has already shown the bar by the time it returns.
    runner.guard(
        screen.widget(), [&] { store.setBool(QStringLiteral("firstRunDone"), true); },
        QStringLiteral("فشل الحفظ: "));
    EXPECT_EQ(
        screen.shown().toStdString(),
        (QStringLiteral("فشل الحفظ: ") + failureExplanation(FailureKind::PreferencesNotWritable) +
         QLatin1Char(' ') + kIsolate +
         QStringLiteral("Could not write the preferences file prefs.json: cannot "
                        "create the folder settings") +
         kPop)
            .toStdString());
}

TEST(ShownFailure, TheMessageBarShowsAnArabicLine) {
    Screen screen;
    ScreenActionRunner runner(screen.widget());
    runner.guard(
        screen.widget(), [] { throw vsql::SqliteError(5, QStringLiteral("busy")); }, kPrefix);
    QLabel* label = screen.label();
    ASSERT_NE(label, nullptr);
    // The label uses the app's shared Arabic line alignment, right-to-left direction and plain
    // text, so markup or embedded direction marks are not interpreted.
    EXPECT_EQ(label->alignment(), kArabicLine);
    EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST(ShownFailure, AFailureWithoutASentenceShowsWhatItShowedBefore) {
    Screen screen;
    ScreenActionRunner runner(screen.widget());
    runner.guard(
        screen.widget(), [] { throw RuleError(QStringLiteral("مرفوض")); }, kPrefix);
    // A rule error has no failure kind, so only the prefix and its own text are shown.
    EXPECT_EQ(screen.shown(), QStringLiteral("فشل الحذف: مرفوض"));
    // Without a prefix the plain runtime error's text is shown alone.
    runner.guard(screen.widget(), [] { throw std::runtime_error("provider gone"); });
    EXPECT_EQ(screen.shown(), QStringLiteral("provider gone"));
}

}  // namespace
