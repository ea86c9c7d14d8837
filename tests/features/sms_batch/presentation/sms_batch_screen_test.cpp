/*
 * Drives the SMS batch screen through a started app harness. It seeds families into the app
 * database and reads the screen's widgets by object name. open() starts the app, seeds, goes to
 * the screen's route and waits until the scope line ends with the seeded count, so later checks
 * see the loaded families. start() clicks the start button and waits for the screen's starting()
 * flag to drop. Batch state is written and read through SmsBatchStore keys for the fixed id
 * kBatch, so tests can seed a status or check the cancel flag.
 */
#include "src/features/sms_batch/presentation/sms_batch_screen.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>

#include "src/core/widgets/elided_label.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/progress_line.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/sms_batch/application/sms_batch_store.h"
#include "tests/app/app_harness.h"
#include "tests/features/sms_batch/presentation/sms_seed.h"
#include "tests/support/long_name.h"
#include "tests/support/text_ink.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::SeedFamily;
using testsupport::waitUntil;
using testsupport::withoutIsolates;

// The notice these tests expect after every start; its text says the batch feature is
// Android-only.
const QString kAndroidOnly = QStringLiteral("ميزة SMS الجماعي متاحة على أندرويد فقط.");
// Batch id whose status and cancel keys the tests seed and check; the screen's reads and writes
// are expected under this same id.
const QString kBatch = QStringLiteral("sms_batch_unique");

class SmsBatchScreenTest : public ::testing::Test {
  protected:
    // With the default empty list nothing is seeded, and the wait then looks for a scope count
    // ending in "0".
    void open(const QList<SeedFamily>& families = {}) {
        app_.start();
        if (!families.isEmpty()) {
            // Seeding runs after start() so the container's database exists, and before navigation
            // so the screen's first count includes the rows.
            testsupport::seedFamilies(*app_.container().read(appDatabaseProvider), families);
        }
        app_.go(QStringLiteral("/sms-batch"));
        ASSERT_NE(screen(), nullptr);
        // For two families this waits for the scope text to end in "2"; the stream that feeds the
        // count is async, hence the polling.
        ASSERT_TRUE(waitUntil([&] { return scopeText().endsWith(QString::number(families.size())); }))
            << scopeText().toStdString();
    }
    // Null when the current page is not the batch screen, which makes find() return null too.
    SmsBatchScreen* screen() { return qobject_cast<SmsBatchScreen*>(app_.page()); }
    template <class W = QWidget>
    W* find(const char* name) {
        // Tests use a null result to check that a widget is absent, as with the failed-count and
        // error lines.
        return screen() ? screen()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    QString text(const char* name) {
        auto* label = find<QLabel>(name);
        return label ? withoutIsolates(label->text()) : QStringLiteral("<none>");
    }
    QString scopeText() { return text("smsBatchScopeText"); }
    QStringList labelsNamed(const char* name) {
        QStringList texts;
        // Labels come back in findChildren order, which the excluded-list tests compare as the
        // on-screen order.
        for (QLabel* label : screen()->findChildren<QLabel*>(QString::fromLatin1(name))) {
            texts << withoutIsolates(label->text());
        }
        return texts;
    }
    void start() {
        testsupport::click(find<QPushButton>("smsBatchStart"));
        // Waiting on starting() covers the async start; settle() then flushes the posted updates
        // it caused.
        ASSERT_TRUE(waitUntil([&] { return !screen()->starting(); }));
        AppHarness::settle();
    }

    AppHarness app_;
};

TEST_F(SmsBatchScreenTest, ShowsTheScopeTheDelayAndAnIdleStatus) {
    open({{QStringLiteral("أحمد"), QStringLiteral("0599000001")},
          {QStringLiteral("محمود"), QStringLiteral("0599000002")}});
    EXPECT_EQ(scopeText(),
              QStringLiteral("سيتم الإرسال لنتائج الفلترة المتقدمة الحالية فقط.\nالعائلات داخل النطاق: 2"));
    EXPECT_EQ(text("smsBatchScopeTitle"), QStringLiteral("نطاق الإرسال"));
    auto* message = find<GrowingTextEdit>("smsBatchMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->minLines(), 3);
    EXPECT_EQ(message->maxLines(), 6);
    EXPECT_FALSE(message->isSingleParagraph());

    // The default delay is 2.5 s: the line, the short label and the slider's 2500 ms must all
    // agree.
    EXPECT_EQ(text("smsBatchDelayLine"), QStringLiteral("المهلة بين الرسائل: 2.5 ثانية"));
    EXPECT_EQ(text("smsBatchDelayLabel"), QStringLiteral("2.5s"));
    EXPECT_EQ(find<QSlider>("smsBatchDelaySlider")->value(), 2500);

    // The progress card appears only once the stored status is read, so it is polled for.
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("smsBatchProgressCard") != nullptr; }));
    EXPECT_EQ(text("smsBatchStatus"), QStringLiteral("الحالة: idle"));
    EXPECT_EQ(text("smsBatchProgress"), QStringLiteral("التقدم: 0 / 0"));
    EXPECT_TRUE(find<ProgressLine>("smsBatchProgressBar")->isIndeterminate());
    EXPECT_EQ(find<QLabel>("smsBatchFailedCount"), nullptr);
    EXPECT_EQ(find<QLabel>("smsBatchErrorLine"), nullptr);
    EXPECT_FALSE(find<QWidget>("smsBatchExcluded")->isVisible());
}

// moveTo is the raw slider value set; delayMs, line and label are what the screen must show after
// snapping.
struct SliderCase {
    int moveTo;
    int delayMs;
    QString line;
    QString label;
};

TEST_F(SmsBatchScreenTest, TheSliderSnapsToItsStepsOfFourHundred) {
    open();
    auto* slider = find<QSlider>("smsBatchDelaySlider");
    // Steps of 400 from 1200 round to the nearest: 1390 goes down to 1200, 1400 is the midpoint
    // and goes up to 1600, 5000 is 9.5 steps and rounds to 5200, 10000 is 22 steps exactly.
    for (const SliderCase& c : {SliderCase{1200, 1200, QStringLiteral("1.2"), QStringLiteral("1.2s")},
                                SliderCase{1390, 1200, QStringLiteral("1.2"), QStringLiteral("1.2s")},
                                SliderCase{1400, 1600, QStringLiteral("1.6"), QStringLiteral("1.6s")},
                                SliderCase{5000, 5200, QStringLiteral("5.2"), QStringLiteral("5.2s")},
                                SliderCase{10000, 10000, QStringLiteral("10.0"), QStringLiteral("10.0s")}}) {
        slider->setValue(c.moveTo);
        EXPECT_EQ(screen()->delayMs(), c.delayMs) << c.moveTo;
        EXPECT_EQ(slider->value(), c.delayMs);
        EXPECT_EQ(text("smsBatchDelayLine"),
                  QStringLiteral("المهلة بين الرسائل: ") + c.line + QStringLiteral(" ثانية"));
        EXPECT_EQ(text("smsBatchDelayLabel"), c.label);
    }
    slider->setValue(1300);
    // Home moves the slider to its minimum, so the 1300 set just before ends at 1200.
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(text("smsBatchDelayLine"), QStringLiteral("المهلة بين الرسائل: 1.2 ثانية"));
}

TEST_F(SmsBatchScreenTest, StartListsInvalidAndRepeatedNumbersAndSaysAndroidOnly) {
    open({{QStringLiteral("أحمد"), QStringLiteral("0599000001")},
          {QStringLiteral("بلال"), QStringLiteral("123")},
          {QStringLiteral("جمال"), QStringLiteral("+970 599 000 001")},
          {QStringLiteral("دانة"), std::nullopt, QStringLiteral("٠٥٩٩٠٠٠٠٠٢")},
          {QStringLiteral("هالة"), std::nullopt, std::nullopt}});
    testsupport::type(find<GrowingTextEdit>("smsBatchMessage"), QStringLiteral("موعد التوزيع غدا"));
    start();
    // The start gives the notice and hands the button back; only the excluded list changes.
    EXPECT_EQ(app_.messageText(), kAndroidOnly);
    EXPECT_TRUE(find<QPushButton>("smsBatchStart")->isEnabled());
    EXPECT_TRUE(find<QWidget>("smsBatchExcluded")->isVisible());
    // The filter's result lists the newest family first: هالة، دانة، جمال، بلال، أحمد.
    EXPECT_EQ(text("smsBatchExcludedHeading"), QStringLiteral("مستبعدون من الإرسال (3)"));
    // Read newest first, جمال's +970 number is kept, so the older أحمد with the same number is the
    // one marked repeated; هالة has no number and shows an empty one.
    EXPECT_EQ(labelsNamed("smsBatchExcludedTitle"),
              (QStringList{QStringLiteral("هالة"), QStringLiteral("بلال"), QStringLiteral("أحمد")}));
    EXPECT_EQ(labelsNamed("smsBatchExcludedSubtitle"),
              (QStringList{QStringLiteral(" — رقم غير صالح"), QStringLiteral("123 — رقم غير صالح"),
                           QStringLiteral("0599000001 — مكرر")}));
    // Nothing was stored by the start.
    EXPECT_FALSE(app_.store()->containsKey(SmsBatchStore::statusKey(kBatch)));
}

// A left-out head with a very long name keeps the page within the window: the entry's lines are
// cut with "…" at their end, the name's first words kept at the right.
TEST_F(SmsBatchScreenTest, ALongLeftOutNameIsCutAndTheScreenKeepsItsWidth) {
    const QString name = testsupport::longArabicName(300);
    open({{name, QStringLiteral("123")}});
    start();
    ASSERT_TRUE(find<QWidget>("smsBatchExcluded")->isVisible());
    AppHarness::settle();
    auto* scroll = find<QScrollArea>("smsBatchScroll");
    ASSERT_NE(scroll, nullptr);
    // The harness window is 1024 wide; the long name must not widen it or the scroll content.
    EXPECT_EQ(screen()->window()->width(), 1024);
    EXPECT_EQ(testsupport::overflowOf(scroll), 0);
    auto* title = find<ElidedLabel>("smsBatchExcludedTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), name);
    const QString shown = title->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // The ellipsis is chopped and zero-width joiners removed, so the rest must be a prefix of the
    // full name.
    EXPECT_TRUE(name.startsWith(shown.chopped(1).remove(QChar(0x200D))));
    EXPECT_LE(title->fontMetrics().horizontalAdvance(shown), title->contentsRect().width());
    EXPECT_LE(title->mapTo(scroll->viewport(), QPoint(title->width(), 0)).x(),
              scroll->viewport()->width());
}

// An Arabic message stands at the right of its field, where it begins.
TEST_F(SmsBatchScreenTest, TheMessageFieldAlignsItsArabicTextRight) {
    open();
    auto* field = find<GrowingTextEdit>("smsBatchMessage");
    ASSERT_NE(field, nullptr);
    // Renders the field's viewport after settling and measures where its ink lies.
    const auto inkOf = [&] {
        AppHarness::settle();
        QWidget* viewport = field->viewport();
        return testsupport::inkColumns(testsupport::rendered(viewport), viewport->rect());
    };
    testsupport::type(field, QStringLiteral("موعد التوزيع غدا"));
    const testsupport::InkRows typed = inkOf();
    const int width = field->viewport()->width();
    ASSERT_FALSE(typed.empty());
    // Ink starting past half the width and ending within 40 px of the right edge puts the text at
    // the right.
    EXPECT_GT(typed.top, width / 2);
    EXPECT_GT(typed.bottom, width - 40);
}

// The start and the cancel run on the screen's action runner: busy while they run, idle after,
// and a start that ends gives the button back.
TEST_F(SmsBatchScreenTest, StartAndCancelRunOnTheScreensRunner) {
    open({{QStringLiteral("أحمد"), QStringLiteral("0599000001")}});
    ScreenActionRunner* runner = screen()->actions();
    ASSERT_NE(runner, nullptr);
    bool wasBusy = false;
    // wasBusy latches true if the runner reported busy at any point, since the busy phase may end
    // before the test looks.
    QObject::connect(runner, &vasync::ActionRunner::busyChanged, runner,
                     [&](bool busy) { wasBusy = wasBusy || busy; });
    testsupport::click(find<QPushButton>("smsBatchStart"));
    ASSERT_TRUE(testsupport::waitUntilIdle(runner));
    // The notice can arrive after the runner goes idle, so it gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return app_.messageText() == kAndroidOnly; }));
    EXPECT_TRUE(wasBusy);
    EXPECT_FALSE(screen()->starting());
    EXPECT_TRUE(find<QPushButton>("smsBatchStart")->isEnabled());

    // Reset so the cancel is checked on its own busy phase.
    wasBusy = false;
    testsupport::click(find<QPushButton>("smsBatchCancel"));
    ASSERT_TRUE(testsupport::waitUntilIdle(runner));
    EXPECT_TRUE(wasBusy);
    EXPECT_EQ(app_.store()->getBool(SmsBatchStore::cancelKey(kBatch)), std::optional<bool>(true));
}

TEST_F(SmsBatchScreenTest, OnlyTheFirstTwentyLeftOutAreListed) {
    QList<SeedFamily> families;
    for (int i = 0; i < 25; ++i) {
        // Names are zero-padded to sort and read as "عائلة 05"; the numbers are not digits, so all
        // 25 are left out.
        families.append({QStringLiteral("عائلة %1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("رقم %1").arg(i)});
    }
    open(families);
    start();
    EXPECT_EQ(text("smsBatchExcludedHeading"), QStringLiteral("مستبعدون من الإرسال (25)"));
    const QStringList titles = labelsNamed("smsBatchExcludedTitle");
    // The heading counts all 25, but only 20 entries are listed.
    ASSERT_EQ(titles.size(), 20);
    // Newest first: the last five seeded are the first listed.
    EXPECT_EQ(titles.first(), QStringLiteral("عائلة 24"));
    // Newest first lists 24 down to 05; 04 to 00 are cut.
    EXPECT_EQ(titles.last(), QStringLiteral("عائلة 05"));
}

TEST_F(SmsBatchScreenTest, StartWithNoFamilyClearsTheLeftOutList) {
    open({{QStringLiteral("بلال"), QStringLiteral("123")}});
    start();
    ASSERT_EQ(screen()->lastExcluded().size(), 1);
    const auto db = app_.container().read(appDatabaseProvider);
    // "1 = 1" matches every row, so all families are deleted in one transaction.
    testsupport::await(db->connection().transaction<void>(
        [&](vsql::Session& session) { session.deleteWhere(db->families(), QStringLiteral("1 = 1")); }));
    // The scope count follows the database on its own; the second start then sees zero families.
    ASSERT_TRUE(waitUntil([&] { return scopeText().endsWith(QStringLiteral(": 0")); }));
    start();
    // A start with no family clears the earlier excluded entry and hides the list, yet still gives
    // the notice.
    EXPECT_TRUE(screen()->lastExcluded().isEmpty());
    EXPECT_FALSE(find<QWidget>("smsBatchExcluded")->isVisible());
    EXPECT_EQ(app_.messageText(), kAndroidOnly);
}

// With no batch running, cancel still writes the flag, shows no message and leaves the button
// enabled.
TEST_F(SmsBatchScreenTest, CancelSetsTheFlagAndShowsNothing) {
    open();
    testsupport::click(find<QPushButton>("smsBatchCancel"));
    ASSERT_TRUE(waitUntil([&] {
        return app_.store()->getBool(SmsBatchStore::cancelKey(kBatch)) == std::optional<bool>(true);
    }));
    AppHarness::settle();
    EXPECT_EQ(app_.messageText(), QString());
    EXPECT_TRUE(find<QPushButton>("smsBatchCancel")->isEnabled());
}

TEST_F(SmsBatchScreenTest, TheStatusCardShowsTheStoredBatch) {
    // Seeded before open() so the screen's first read finds a running batch with two failed
    // numbers.
    SmsBatchStore::complete(*app_.store(), kBatch, QStringLiteral("running"), 3, 12,
                            {QStringLiteral("0599000001"), QStringLiteral("0599000002")},
                            QStringLiteral("timeout"), QStringLiteral("/data/failed.txt"));
    open();
    ASSERT_TRUE(waitUntil([&] { return text("smsBatchStatus") == QStringLiteral("الحالة: running"); }));
    EXPECT_EQ(text("smsBatchProgress"), QStringLiteral("التقدم: 3 / 12"));
    // 3 of 12 sent gives a bar value of 3/12 = 0.25.
    EXPECT_EQ(find<ProgressLine>("smsBatchProgressBar")->value(), std::optional<double>(0.25));
    EXPECT_EQ(text("smsBatchFailedCount"), QStringLiteral("فشل: 2"));
    EXPECT_EQ(text("smsBatchErrorLine"), QStringLiteral("الخطأ: timeout"));
    EXPECT_EQ(text("smsBatchFailedFile"), QStringLiteral("ملف الأرقام الفاشلة: /data/failed.txt"));

    // The card follows the store while the screen is open.
    SmsBatchStore::complete(*app_.store(), kBatch, QStringLiteral("cancelled"), 5, 12, {});
    ASSERT_TRUE(waitUntil([&] { return text("smsBatchStatus") == QStringLiteral("الحالة: cancelled"); }));
    EXPECT_EQ(find<QLabel>("smsBatchFailedCount"), nullptr);
    EXPECT_EQ(find<QLabel>("smsBatchErrorLine"), nullptr);
    EXPECT_EQ(find<QLabel>("smsBatchFailedFile"), nullptr);
}

}  // namespace
