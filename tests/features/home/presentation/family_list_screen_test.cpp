/*
 * Tests the family list screen end to end through the app harness. Each test starts the app at a
 * route and seeds the database through the provider container the screen reads. It then waits for
 * the count line before it checks cards, counters, paging, search, filters and selection. The
 * fixture's helpers find widgets by object name under the current page, so they work both when the
 * screen is the page and when it sits inside a shell tab. Data is seeded only after start(), so
 * every check also depends on the screen picking up database changes without being told.
 * LaidOutLine lays a card's painted line out again so tests can measure where characters land in
 * bidirectional text.
 */
#include "src/features/home/presentation/family_list_screen.h"

#include <gmock/gmock.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QToolButton>

#include "src/core/widgets/growing_text_edit.h"
#include "src/data/local/db/companions.h"
#include "src/data/local/db/database_providers.h"
#include "src/data/local/db/schema.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/home/presentation/family_list_card.h"
#include "src/features/home/presentation/family_list_rows.h"
#include "src/features/home/providers/filter_providers.h"
#include "tests/app/app_harness.h"
#include "tests/support/long_name.h"
#include "tests/support/text_ink.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::type;
using testsupport::waitUntil;

// Store key for the camp name. Tests write it before start() so the header already has it when the
// screen is first built.
const QString kCampKey = QStringLiteral("app_profile_prefs.camp_name");

// Adds n to 100000000 to give a nine-digit id, e.g. n = 4 gives "100000004". It stays nine digits
// while n is below 900000000.
QString nineDigits(int n) {
    return QStringLiteral("%1").arg(100000000 + n);
}

// A left-to-right value as an Arabic line shows it: inside a left-to-right isolate.
QString ltr(const QString& value) {
    // U+2066 opens a left-to-right isolate and U+2069 closes it. Card texts are compared against
    // this exact wrapping, so a card that isolates a value any other way fails the comparison.
    return QChar(0x2066) + value + QChar(0x2069);
}

// A card's line laid out as the card lays it out, in one line as wide as its text.
struct LaidOutLine {
    // Uses the painted line's own font and direction, and turns wrapping off, so the whole text
    // stays on one line and every cursorToX value is measured on that same line.
    explicit LaidOutLine(const FamilyListCard::PaintedLine& painted)
        : layout(painted.text, painted.font) {
        QTextOption option;
        option.setTextDirection(painted.direction);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        // QTextLayout needs beginLayout, createLine and endLayout in this order. The line is given
        // no width, so endLayout lays it out unbounded and it holds the whole text.
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();
    }
    // The cursor place before the character at `position`; the two sides of a place where the
    // direction changes stand apart, so a test asks for places inside a run.
    qreal x(qsizetype position) const { return line.cursorToX(static_cast<int>(position)); }

    // Owns the shaped text; the line below is only a handle into it and is valid only while this
    // layout lives.
    QTextLayout layout;
    QTextLine line;
};

class FamilyListTest : public ::testing::Test {
  protected:
    // A delay of zero lets longPress count a press and release with a short event drain in between
    // as a long press. The ASSERT only returns from this helper, so a test that goes on after a
    // failed start fails again at its next use of screen().
    void start(const QString& location = QStringLiteral("/home")) {
        app_.start();
        app_.go(location);
        ASSERT_NE(screen(), nullptr);
        screen()->setLongPressDelay(0);
    }

    // On "/home" the routed page is the screen itself. On a shell route such as "/main/home" the
    // screen is a child of the page, so it is searched for below the page.
    FamilyListScreen* screen() {
        QWidget* page = app_.page();
        if (auto* s = qobject_cast<FamilyListScreen*>(page)) {
            return s;
        }
        return page ? page->findChild<FamilyListScreen*>() : nullptr;
    }
    template <class W>
    W* find(const char* name) {
        // Looks the widget up by object name under the current screen. Returns null when there is
        // no screen or no widget of that type with that name.
        return screen() ? screen()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    QString text(const char* name) {
        auto* label = find<QLabel>(name);
        // A missing label gives a "<no name>" placeholder instead of an empty string, so a
        // comparison with an expected text fails and the message names the missing label.
        return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    }
    bool waitForCountLine(const QString& line) {
        // Polls until the label matches, because the screen fills its rows asynchronously. The
        // null check covers the moments during navigation when no screen is current.
        return waitUntil([&] { return screen() && text("familyListCountLine") == line; });
    }
    // Dereferences the scroll area without a check, so it may only be called once the screen is
    // built.
    QScrollBar* scrollBar() { return find<QScrollArea>("familyListScroll")->verticalScrollBar(); }
    void scrollToEnd() {
        // The first settle lets the rows' layout set the bar's range, so maximum() is the real
        // end. The second lets the load-more that the scroll triggers finish before the caller
        // checks anything.
        AppHarness::settle();
        scrollBar()->setValue(scrollBar()->maximum());
        AppHarness::settle();
    }
    // Returns only the cards bound to rows near the viewport, not one per row. cardOf and titles
    // therefore see only those rows.
    QList<FamilyListCard*> cards() { return screen()->rows()->boundCards(); }
    // Returns the first bound card with that exact title, or null when that row has no card at the
    // moment.
    FamilyListCard* cardOf(const QString& headName) {
        for (FamilyListCard* card : cards()) {
            if (card->titleText() == headName) {
                return card;
            }
        }
        return nullptr;
    }
    QStringList titles() {
        QStringList list;
        for (FamilyListCard* card : cards()) {
            list << card->titleText();
        }
        return list;
    }

    // Reads the same container as the app, so writes made through this database reach the screen's
    // queries.
    std::shared_ptr<AppDatabase> db() { return app_.container().read(appDatabaseProvider); }

    // Families with these head names and ids 100000001, 100000002, ... in one transaction.
    void seed(const QStringList& headNames, int firstId = 1) {
        const std::shared_ptr<AppDatabase> database = db();
        // Ids are handed out in list order from firstId, e.g. seed({x, y}, 5) stores head ids
        // 100000005 and 100000006.
        testsupport::await(database->connection().transaction<void>([&](vsql::Session& s) {
            int n = firstId;
            for (const QString& name : headNames) {
                s.insert(database->families(), FamiliesCompanion::insert(name, nineDigits(n++)));
            }
        }));
    }
    void seedCount(int count) {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            // Zero-pads the index to three digits, e.g. 7 becomes "007". Sorting by name then
            // keeps seeding order, so with 120 families the last card is number 119.
            names << QStringLiteral("عائلة %1").arg(i, 3, 10, QLatin1Char('0'));
        }
        seed(names);
    }
    qint64 familyIdOf(const QString& headName) {
        const auto rows = testsupport::await(db()->connection().select(
            QStringLiteral("SELECT id FROM Family WHERE head_name = ?"), {headName}));
        // Returns 0 when no family has that head name, and the first row's id when several do.
        return rows.isEmpty() ? 0 : rows.first().at(0).toInt();
    }
    void setFilter(FilterStateModel model) {
        // Replaces the whole filter state at once. The settle lets the screen rerun its query
        // before the caller checks anything.
        app_.container()
            .notifier(filterStateProvider)
            .setState(std::make_shared<const FilterStateModel>(std::move(model)));
        AppHarness::settle();
    }
    void longPress(FamilyListCard* card) {
        ASSERT_NE(card, nullptr);
        // Presses and releases at the same point, inside the card, with queued events drained in
        // between. This only counts as a long press because start() set the delay to zero.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(60, 20));
        testsupport::drainEvents(20);
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(60, 20));
    }
    void tap(FamilyListCard* card) {
        ASSERT_NE(card, nullptr);
        // Taps at the same point longPress uses. The screen decides from its selection mode
        // whether a tap opens the family or toggles its selection.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(60, 20));
    }

    AppHarness app_;
};

TEST_F(FamilyListTest, PagesAHundredAndTwentyFamiliesByFiftyAsTheListNearsItsEnd) {
    start();
    seedCount(120);
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 50 من 120")));
    EXPECT_EQ(screen()->rows()->rowCount(), 50);
    EXPECT_TRUE(find<QWidget>("familyListMoreSpinner")->isVisible());
    // Cards are pooled: fifty rows are bound with fewer than 25 cards, only those near the
    // viewport.
    EXPECT_LT(screen()->rows()->poolSize(), 25) << "only the rows near the viewport have a card";

    AppHarness::settle();  // the bar's range follows the fifty rows once their layout has run
    ASSERT_GT(scrollBar()->maximum(), FamilyListScreen::kLoadMoreDistance);
    // Puts the position 5 px farther from the end than the load-more distance, so no page may be
    // added yet.
    scrollBar()->setValue(scrollBar()->maximum() - FamilyListScreen::kLoadMoreDistance - 5);
    AppHarness::settle();
    EXPECT_EQ(screen()->visibleCount(), 50) << "farther than 320 px from the end";

    // Each scroll to the end adds one page of fifty up to the total: 50, then 100, then 120. The
    // third scroll finds nothing left to load.
    scrollToEnd();
    EXPECT_EQ(text("familyListCountLine"), QStringLiteral("عرض 100 من 120"));
    EXPECT_EQ(screen()->rows()->rowCount(), 100);
    scrollToEnd();
    EXPECT_EQ(text("familyListCountLine"), QStringLiteral("عرض 120 من 120"));
    EXPECT_FALSE(find<QWidget>("familyListMoreSpinner")->isVisible());
    scrollToEnd();
    EXPECT_EQ(screen()->visibleCount(), 120);
    ASSERT_FALSE(cards().isEmpty());
    // Card positions are 1-based, so the 120th row shows 120 and holds the family seeded with
    // index 119.
    EXPECT_EQ(cards().last()->position(), 120);
    EXPECT_EQ(cards().last()->titleText(), QStringLiteral("عائلة 119"));
    EXPECT_LT(screen()->rows()->poolSize(), 25);
}

TEST_F(FamilyListTest, AScrollInTheSameTurnAsAGrowingRangeStillLoads) {
    start();
    seedCount(120);
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 50 من 120")));
    AppHarness::settle();
    // Only a range that pulls the position back is skipped; one that leaves it is no reason
    // to ignore the next scroll, however soon it comes.
    scrollBar()->setMaximum(scrollBar()->maximum() + 10);
    scrollBar()->setValue(scrollBar()->maximum());
    EXPECT_EQ(screen()->visibleCount(), 100);
}

TEST_F(FamilyListTest, ExactlyFiftyFamiliesLoadNothingMore) {
    start();
    // With exactly one page there is nothing more to load, so the spinner is hidden and scrolling
    // to the end adds nothing.
    seedCount(50);
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 50 من 50")));
    EXPECT_FALSE(find<QWidget>("familyListMoreSpinner")->isVisible());
    scrollToEnd();
    EXPECT_EQ(screen()->visibleCount(), 50);
}

TEST_F(FamilyListTest, RowsThatDoNotFillTheScreenLoadNoMore) {
    start();
    // At 6000 px the window holds all fifty rows without scrolling. The range stays 0, no scroll
    // can reach the end, and the remaining ten families are never loaded.
    app_.root()->resize(1024, 6000);
    seedCount(60);
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 50 من 60")));
    AppHarness::settle();
    EXPECT_EQ(scrollBar()->maximum(), 0) << "the window is taller than fifty rows";
    EXPECT_EQ(screen()->visibleCount(), 50);
}

TEST_F(FamilyListTest, AnEmptyRegisterSaysSo) {
    start();
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 0 من 0")));
    EXPECT_TRUE(find<QWidget>("familyListNoResults")->isVisible());
    EXPECT_EQ(text("familyListNoResults"), QStringLiteral("لا توجد نتائج مطابقة."));
    EXPECT_FALSE(find<QWidget>("familyListRows")->isVisible());
    EXPECT_FALSE(find<QWidget>("familyListMoreSpinner")->isVisible());
    // The action row has nothing to offer while there is no criterion, no search and no selection.
    EXPECT_FALSE(find<QWidget>("familyListActionRow")->isVisible())
        << "no criterion, no search, no selection";
}

TEST_F(FamilyListTest, OrdersByTheNormalisedHeadNameAndNumbersTheCards) {
    start();
    // The names are seeded in an order that differs from both the display order and the query
    // order. The two names starting with different alef forms must sort as one letter, so their
    // second letters decide.
    seed({QStringLiteral("ياسر"), QStringLiteral("آمنة"), QStringLiteral("بلال"),
          QStringLiteral("أحمد")});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 4 من 4")));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("أحمد"), QStringLiteral("آمنة"),
                                     QStringLiteral("بلال"), QStringLiteral("ياسر")}));
    ASSERT_EQ(cards().size(), 4);
    EXPECT_EQ(cards()[0]->position(), 1);
    EXPECT_EQ(cards()[3]->position(), 4);
    // The first card shown is the fourth family seeded, so its id is 100000004. It has no members
    // yet, so the count is 0.
    EXPECT_EQ(cards()[0]->subtitleText(),
              ltr(nineDigits(4)) + QStringLiteral("  •  أفراد: ") + ltr(QStringLiteral("0")));
    // The result keeps the query's order (newest first); only the display is sorted.
    EXPECT_EQ(screen()->result().first().family.headName, QStringLiteral("أحمد"));
    EXPECT_EQ(screen()->result().last().family.headName, QStringLiteral("ياسر"));
}

// The id line reads from the right like the Arabic around it: the id first, at the right, in
// its own left-to-right order; the stored id stays as it was.
TEST_F(FamilyListTest, TheIdLineIsolatesTheIdAndReadsFromTheRight) {
    start();
    seed({QStringLiteral("سامي عمر")});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 1 من 1")));
    FamilyListCard* card = cardOf(QStringLiteral("سامي عمر"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->subtitleText(),
              ltr(nineDigits(1)) + QStringLiteral("  •  أفراد: ") + ltr(QStringLiteral("0")));
    EXPECT_EQ(screen()->result().first().family.headId, nineDigits(1));

    // The line as painted may differ from subtitleText, e.g. when it is elided. Here the two must
    // match because the short line fits.
    const FamilyListCard::PaintedLine painted = card->subtitleLine();
    EXPECT_EQ(painted.text, card->subtitleText()) << "the line fits";
    EXPECT_EQ(painted.direction, Qt::RightToLeft);
    const LaidOutLine line(painted);
    const QString id = nineDigits(1);
    const qsizetype idAt = painted.text.indexOf(id);
    const qsizetype label = painted.text.indexOf(QStringLiteral("أفراد"));
    ASSERT_GE(idAt, 0);
    ASSERT_GT(label, idAt);
    // Positions are taken one character inside a run, because the two sides of a direction change
    // stand apart. In a right-to-left line a larger x means further right.
    EXPECT_GT(line.x(idAt + 1), line.x(label + 1)) << "the id stands right of the member count";
    EXPECT_LT(line.x(idAt + 1), line.x(idAt + 2)) << "its digits read left to right";
}

// A name far wider than its row is cut at its end in its own reading order: an Arabic name keeps
// its first words at the right and ends, at the left, with the ellipsis after a whole letter.
TEST_F(FamilyListTest, ALongHeadNameIsElidedAtItsEnd) {
    // A 300-character name with no trailing space, so any cut the card makes shows up as a change
    // in length.
    const QString name = testsupport::longArabicName(300);
    ASSERT_EQ(name.size(), 300);
    ASSERT_FALSE(name.endsWith(QLatin1Char(' ')));
    start();
    seed({name});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 1 من 1")));
    ASSERT_EQ(cards().size(), 1);
    FamilyListCard* card = cards().first();
    EXPECT_EQ(card->titleText(), name);

    const FamilyListCard::PaintedLine painted = card->titleLine();
    const QString& shown = painted.text;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("عبد الرحمن محمد "))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LT(shown.size(), name.size());
    // What stands before the ellipsis is the name's beginning up to a whole grapheme; a joiner
    // may follow it so that the last letter keeps the form it has inside the word.
    QString kept = shown.chopped(1);
    if (kept.endsWith(QChar(0x200D))) {
        kept.chop(1);
    }
    EXPECT_TRUE(name.startsWith(kept));
    // The cut must fall between whole graphemes of the stored name, not inside a letter with its
    // marks.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    graphemes.setPosition(kept.size());
    EXPECT_TRUE(graphemes.isAtBoundary());

    EXPECT_EQ(painted.direction, Qt::RightToLeft);
    const LaidOutLine line(painted);
    EXPECT_LE(line.line.naturalTextWidth(), painted.box.width()) << "it fits its box";
    EXPECT_GT(painted.box.width(), 0);
    // In the right-to-left line, the second character (near the start) must lie right of the one
    // just before the ellipsis.
    EXPECT_GT(line.x(1), line.x(shown.size() - 1))
        << "the first word at the right, the ellipsis at the left";
}

// A bold name ending in ي keeps the two dots under its last letter: the title's line is as tall
// as the shaped Arabic needs, not as the Latin face's metrics, so nothing of it is cut off, and it
// reaches lower than the same name ending in ى.
TEST_F(FamilyListTest, ABoldTitleEndingInYehKeepsTheDotsBelowItsLine) {
    start();
    const QString yeh = QStringLiteral("فادي");
    const QString maksura = QStringLiteral("فادى");
    seed({yeh, maksura});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 2 من 2")));
    // Measures ink in the rendered card from the top of the title box down to the top of the
    // subtitle box. This includes anything drawn below the title's own box.
    const auto titleInk = [&](const QString& name) {
        FamilyListCard* card = cardOf(name);
        EXPECT_NE(card, nullptr);
        if (!card) {
            return testsupport::InkRows();
        }
        const QRect title = card->titleLine().box;
        const QRect rows(title.left(), title.top(), title.width(),
                         card->subtitleLine().box.top() - title.top());
        return testsupport::inkRows(testsupport::rendered(card), rows);
    };
    const FamilyListCard::PaintedLine painted = cardOf(yeh)->titleLine();
    EXPECT_EQ(painted.font.weight(), QFont::DemiBold);
    // The same name drawn on its own in the painted font, giving the full height the glyphs need.
    const testsupport::InkRows whole = testsupport::referenceInk(yeh, painted.font);
    const testsupport::InkRows drawn = titleInk(yeh);
    const testsupport::InkRows plain = titleInk(maksura);
    ASSERT_FALSE(drawn.empty());
    ASSERT_FALSE(plain.empty());
    // Allows one pixel of rounding between the drawn title and the reference.
    EXPECT_GE(drawn.height(), whole.height() - 1) << "from the alef's top to the dots";
    // Both names share the same top, so the final yeh's dots must make its ink reach at least 3 px
    // lower than the alef maksura's.
    EXPECT_GE(drawn.bottom, plain.bottom + 3) << "the dots stand under the last letter";
    EXPECT_EQ(drawn.top, plain.top);
}

TEST_F(FamilyListTest, QuickSearchWaitsForTheDebounceAndTakesTheTrimmedText) {
    start();
    seed({QStringLiteral("أحمد علي"), QStringLiteral("سامي"), QStringLiteral("أحمد سالم")});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 3 من 3")));
    auto* field = find<GrowingTextEdit>("familyListSearchField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(screen()->debounceTimer().interval(), 400);
    EXPECT_FALSE(find<QWidget>("familyListSearchClear")->isVisible());

    field->setFocus();
    // Leading and trailing spaces are trimmed before the query is set, and only after the 400 ms
    // timer fires.
    type(field, QStringLiteral("  أحمد "));
    EXPECT_TRUE(find<QWidget>("familyListSearchClear")->isVisible());
    EXPECT_EQ(screen()->query(), QString()) << "nothing before the debounce fires";
    EXPECT_TRUE(screen()->debounceTimer().isActive());
    ASSERT_TRUE(waitUntil([&] { return screen()->query() == QStringLiteral("أحمد"); }));
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 2 من 2")));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("أحمد سالم"), QStringLiteral("أحمد علي")}));
    EXPECT_FALSE(find<QWidget>("familyListActionRow")->isHidden()) << "a search shows the clear";

    // Home only moves the caret, and the added leading space trims to the same query, so the timer
    // must not restart.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Space);
    EXPECT_FALSE(screen()->debounceTimer().isActive())
        << "a caret move or an outer space changes nothing";

    // Clearing empties the field, and the list returns to all three families once the empty query
    // runs.
    QTest::mouseClick(find<QToolButton>("familyListSearchClear"), Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 3 من 3")));
}

TEST_F(FamilyListTest, QuickSearchFoldsArabicIndicDigits) {
    start();
    // Seeding from 9012 gives head ids 100009012 and 100009013. Only the first contains "9012".
    seed({QStringLiteral("أحمد علي"), QStringLiteral("سامي")}, 9012);
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 2 من 2")));
    auto* field = find<GrowingTextEdit>("familyListSearchField");
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Arabic-Indic digits are folded to ASCII in the query, while the field keeps the typed
    // glyphs.
    type(field, QStringLiteral("٩٠١٢"));
    ASSERT_TRUE(waitUntil([&] { return screen()->query() == QStringLiteral("9012"); }));
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 1 من 1")));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("أحمد علي")});
    EXPECT_EQ(field->text(), QStringLiteral("٩٠١٢")) << "the field keeps what was typed";
}

TEST_F(FamilyListTest, ALetterTypedAndDeletedWithinTheDebounceOnlyBringsBackFiftyRows) {
    start();
    seedCount(120);
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 50 من 120")));
    scrollToEnd();
    ASSERT_EQ(screen()->visibleCount(), 100);
    // A long interval, so that the two keys surely fall within one.
    screen()->setDebounceInterval(1500);
    auto* field = find<GrowingTextEdit>("familyListSearchField");
    field->setFocus();
    type(field, QStringLiteral("ع"));
    QTest::keyClick(field, Qt::Key_Backspace);
    // Before the timer fires, paging is untouched.
    EXPECT_EQ(screen()->visibleCount(), 100);
    ASSERT_TRUE(waitUntil([&] { return !screen()->debounceTimer().isActive(); }));
    EXPECT_EQ(screen()->query(), QString());
    // When the timer fires, paging goes back to the first page even though the query ended up
    // empty as it started.
    EXPECT_EQ(screen()->visibleCount(), 50);
    EXPECT_EQ(text("familyListCountLine"), QStringLiteral("عرض 50 من 120"));
}

TEST_F(FamilyListTest, AnAdvancedFilterShowsItsSummaryAndBringsTheListBackToFifty) {
    start();
    // 160 families and two scrolls give 150 visible rows, enough to see a reset back to fifty.
    seedCount(160);
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 50 من 160")));
    scrollToEnd();
    scrollToEnd();
    ASSERT_EQ(screen()->visibleCount(), 150);
    EXPECT_FALSE(find<QWidget>("familyListFilterBox")->isVisible());

    // No family has members, so a maximum of zero still matches all 160. The reset to fifty
    // happens as soon as the filter changes, even before the count line updates.
    setFilter({.membersMax = 0});
    EXPECT_EQ(screen()->visibleCount(), 50);
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 50 من 160")));
    EXPECT_TRUE(find<QWidget>("familyListFilterBox")->isVisible());
    EXPECT_EQ(text("familyListFilterSummary"), QStringLiteral("الفلترة: فلاتر عائلة • عدد أفراد"));
    EXPECT_EQ(text("familyListFilterHint"),
              QStringLiteral("بعد ضبط الشروط، استخدم زر \"تصدير\" أسفل النتائج لحفظ كشف Excel."));
    auto* clear = find<QPushButton>("familyListClearButton");
    ASSERT_TRUE(clear && clear->isVisible());
    EXPECT_EQ(clear->text(), QStringLiteral("مسح الفلاتر"));

    // A minimum of three members matches no family, leaving zero results.
    setFilter({.membersMin = 3});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 0 من 0")));
    EXPECT_TRUE(clear->isVisible()) << "a filter that matches nothing still offers the clear";

    // Clearing empties the shared filter state and shows a message. With no criterion and no
    // selection left, the action row hides again.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم مسح الفلاتر."));
    EXPECT_TRUE(app_.container().read(filterStateProvider)->isEmpty());
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 50 من 160")));
    EXPECT_FALSE(find<QWidget>("familyListFilterBox")->isVisible());
    EXPECT_FALSE(find<QWidget>("familyListActionRow")->isVisible());
}

TEST_F(FamilyListTest, AFailedRunShowsItsErrorAndTheNextRunBringsTheListBack) {
    start();
    seed({QStringLiteral("أحمد")});
    // An age criterion makes the query read the PersonWithAge view, which the next step removes.
    setFilter({.ageMin = 60});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 0 من 0")));
    const auto changeView = [&](const QString& sql) {
        // Runs the SQL and reports an update to Person. The report is what makes the screen rerun
        // its query against the changed schema.
        testsupport::await(db()->connection().run<int>([sql](vsql::Session& s) {
            s.execute(sql);
            s.report(QStringLiteral("Person"), vsql::UpdateKind::Update);
            return 0;
        }));
    };
    changeView(QStringLiteral("DROP VIEW PersonWithAge"));
    auto* error = find<QLabel>("familyListError");
    ASSERT_TRUE(waitUntil([&] { return error->isVisible(); }));
    EXPECT_THAT(error->text().toStdString(), ::testing::StartsWith("خطأ بالفلترة: "));
    EXPECT_THAT(error->text().toStdString(), ::testing::HasSubstr("PersonWithAge"));
    // The technical part reads left to right inside the Arabic line.
    EXPECT_TRUE(error->text().contains(QChar(0x2066)));
    EXPECT_EQ(error->layoutDirection(), Qt::RightToLeft);

    // Recreating the view lets the next run succeed. The only family has no persons, so the list
    // shows no results and the error hides.
    changeView(schema::personWithAgeView());
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("familyListNoResults")->isVisible(); }));
    EXPECT_FALSE(error->isVisible());
}

TEST_F(FamilyListTest, PersonCriteriaShowTheMatchedMembersAsTags) {
    start();
    auto repo = app_.container().read(familyRepositoryProvider);
    FamilyDraft family;
    family.headName = QStringLiteral("أحمد");
    family.headId = nineDigits(1);
    const qint64 id = testsupport::await(repo->createFamilyOnly(family));
    PersonDraft head;
    head.name = QStringLiteral("أحمد");
    head.nationalId = nineDigits(1);
    head.isHead = true;
    head.gender = QStringLiteral("ذكر");
    testsupport::await(repo->savePerson(head, id));
    PersonDraft daughter;
    daughter.name = QStringLiteral("سلمى");
    daughter.nationalId = nineDigits(2);
    daughter.gender = QStringLiteral("أنثى");
    daughter.relationToHead = QStringLiteral("ابنة");
    // A birth date 7 years and 3 days ago, so the age shown in the tag is 7 whatever today's date
    // is.
    daughter.birthDate = QDate::currentDate().addYears(-7).addDays(-3).toString(Qt::ISODate);
    testsupport::await(repo->savePerson(daughter, id));
    // A second family with no members at all, which the gender criterion must leave out.
    seed({QStringLiteral("بلا بنات")}, 5);

    setFilter({.gender = QStringLiteral("أنثى")});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 1 من 1")));
    ASSERT_EQ(cards().size(), 1);
    // The member count is 2 (the head and the daughter), while the tags list only the members who
    // match the criterion.
    EXPECT_EQ(cards()[0]->subtitleText(),
              ltr(nineDigits(1)) + QStringLiteral("  •  أفراد: ") + ltr(QStringLiteral("2")));
    EXPECT_EQ(cards()[0]->tagTexts(),
              QStringList{QStringLiteral("سلمى (") + ltr(nineDigits(2)) + QStringLiteral(") • ") +
                          ltr(QStringLiteral("7")) + QStringLiteral(" • ابنة")});
    // Compares the row's rect with the base height for the rows' font: tags add to a row's height.
    EXPECT_GT(screen()->rows()->rowRect(0).height(),
              FamilyListCard::baseHeight(screen()->rows()->font()))
        << "a row with tags is taller";
}

TEST_F(FamilyListTest, LongPressSelectsTapTogglesInSelectionModeAndOpensOtherwise) {
    start();
    seed({QStringLiteral("أ"), QStringLiteral("ب"), QStringLiteral("ج")});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 3 من 3")));
    const qint64 a = familyIdOf(QStringLiteral("أ"));
    const qint64 b = familyIdOf(QStringLiteral("ب"));

    // A long press selects without opening and turns selection mode on, and the clear button
    // switches to its cancel-selection label.
    longPress(cardOf(QStringLiteral("ب")));
    EXPECT_EQ(screen()->selectedIds(), QList<qint64>{b});
    EXPECT_TRUE(screen()->selectionMode());
    EXPECT_TRUE(cardOf(QStringLiteral("ب"))->isSelected());
    EXPECT_TRUE(cardOf(QStringLiteral("ب"))->isHighlighted());
    EXPECT_EQ(app_.location(), QStringLiteral("/home")) << "the long press opens nothing";
    auto* clear = find<QPushButton>("familyListClearButton");
    ASSERT_TRUE(clear->isVisible());
    EXPECT_EQ(clear->text(), QStringLiteral("إلغاء التحديد"));

    // In selection mode a tap toggles. Ids are kept in the order selected, and toggling the first
    // off removes only it.
    tap(cardOf(QStringLiteral("أ")));
    EXPECT_EQ(screen()->selectedIds(), (QList<qint64>{b, a})) << "in the order selected";
    tap(cardOf(QStringLiteral("ب")));
    EXPECT_EQ(screen()->selectedIds(), QList<qint64>{a});
    // Cancelling empties the selection and leaves selection mode, so the next tap opens the
    // family.
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(screen()->selectedIds().isEmpty());
    EXPECT_FALSE(screen()->selectionMode());
    EXPECT_FALSE(cardOf(QStringLiteral("أ"))->isSelected());

    tap(cardOf(QStringLiteral("ج")));
    AppHarness::settle();
    EXPECT_EQ(app_.location(),
              QStringLiteral("/family/") + QString::number(familyIdOf(QStringLiteral("ج"))));
}

TEST_F(FamilyListTest, TheKeyboardOpensAndSelectsTooWithTheSameCards) {
    start();
    seed({QStringLiteral("أ"), QStringLiteral("ب")});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 2 من 2")));
    FamilyListCard* first = cardOf(QStringLiteral("أ"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->focusPolicy(), Qt::StrongFocus);
    // The Menu key acts as the long press and Return as the tap, on the same card with strong
    // focus.
    QTest::keyClick(first, Qt::Key_Menu);
    EXPECT_EQ(screen()->selectedIds(), QList<qint64>{familyIdOf(QStringLiteral("أ"))});
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_TRUE(screen()->selectedIds().isEmpty()) << "Enter is a tap: toggles in selection mode";
}

TEST_F(FamilyListTest, ASelectionShrinksToTheFamiliesLeftInTheResult) {
    start();
    seed({QStringLiteral("سالم"), QStringLiteral("سامي"), QStringLiteral("خالد")});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 3 من 3")));
    for (const QString& name :
         {QStringLiteral("سالم"), QStringLiteral("سامي"), QStringLiteral("خالد")}) {
        longPress(cardOf(name));
    }
    ASSERT_EQ(screen()->selectedIds().size(), 3);
    // The search narrows the result to one family, and the selection shrinks to the selected
    // families still in it. One remains, so selection mode stays on.
    type(find<GrowingTextEdit>("familyListSearchField"), QStringLiteral("خالد"));
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 1 من 1")));
    EXPECT_EQ(screen()->selectedIds(), QList<qint64>{familyIdOf(QStringLiteral("خالد"))});
    EXPECT_TRUE(screen()->selectionMode());

    // Setting the text directly also triggers the search. A result with no families empties the
    // selection and turns selection mode off.
    find<GrowingTextEdit>("familyListSearchField")->setText(QStringLiteral("لا أحد"));
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 0 من 0")));
    EXPECT_TRUE(screen()->selectedIds().isEmpty());
    EXPECT_FALSE(screen()->selectionMode());
}

TEST_F(FamilyListTest, CountersCampHeaderAndCardsFollowTheRegisterReusingTheCards) {
    // Surrounding spaces in the stored camp name are trimmed in the header.
    app_.store()->setString(kCampKey, QStringLiteral("  مخيم الأمل "));
    start();
    seed({QStringLiteral("أ"), QStringLiteral("ب")});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 2 من 2")));
    EXPECT_EQ(text("familyListCampHeader"), QStringLiteral("\U0001F3D5\uFE0F مخيم الأمل"));
    ASSERT_TRUE(
        waitUntil([&] { return text("familyListFamilyCount") == QStringLiteral("العائلات: 2"); }));
    EXPECT_EQ(text("familyListPersonCount"), QStringLiteral("الأشخاص: 0"));
    const QList<FamilyListCard*> before = cards();
    // Pool size before the change, to check that the list grows by exactly one card and is not
    // rebuilt.
    const int pool = screen()->rows()->poolSize();

    const std::shared_ptr<AppDatabase> database = db();
    const qint64 familyId = familyIdOf(QStringLiteral("أ"));
    // Adds one person to the first family, so the person counter must go from 0 to 1.
    testsupport::await(database->connection().run<qint64>([&](vsql::Session& s) {
        return s.insert(database->persons(),
                        PersonsCompanion::insert(familyId, QStringLiteral("فرد"), nineDigits(50)));
    }));
    // The third family gets id 100000007.
    seed({QStringLiteral("ت")}, 7);
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 3 من 3")));
    ASSERT_TRUE(
        waitUntil([&] { return text("familyListFamilyCount") == QStringLiteral("العائلات: 3"); }));
    EXPECT_EQ(text("familyListPersonCount"), QStringLiteral("الأشخاص: 1"));
    EXPECT_EQ(titles(),
              (QStringList{QStringLiteral("أ"), QStringLiteral("ب"), QStringLiteral("ت")}));
    EXPECT_EQ(screen()->rows()->poolSize(), pool + 1) << "one more row, one more card";
    for (FamilyListCard* card : before) {
        // Cards bound for the old result are bound again for the new one rather than replaced.
        EXPECT_TRUE(cards().contains(card)) << "the cards of the last result serve the new one";
    }
}

TEST_F(FamilyListTest, ACampNameOfSpacesShowsTheMissingCampHeader) {
    // A name of only spaces trims to empty and counts as no camp name.
    app_.store()->setString(kCampKey, QStringLiteral("   "));
    start();
    ASSERT_TRUE(waitUntil([&] { return find<QWidget>("familyListCampHeader")->isVisible(); }));
    EXPECT_EQ(text("familyListCampHeader"),
              QStringLiteral("\U0001F3D5\uFE0F لم يتم تحديد اسم المخيم"));
}

TEST_F(FamilyListTest, OnItsOwnRouteItHasATitleBarWhoseButtonsPushTheirScreens) {
    start();
    EXPECT_FALSE(screen()->embedded());
    auto* bar = find<QWidget>("appBar");
    ASSERT_NE(bar, nullptr);
    // Each title-bar button's tooltip and the route it pushes.
    const struct {
        const char* button;
        const char* tooltip;
        const char* location;
    } cases[] = {
        {"familyListDashboard", "لوحة التحكم", "/dashboard"},
        {"familyListSmsBatch", "إرسال جماعي SMS", "/sms-batch"},
        {"familyListAid", "توزيع المساعدات", "/aid-distribution"},
        {"familyListSearch", "فلترة متقدمة", "/search"},
        {"familyListSettings", "الإعدادات", "/settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = find<QToolButton>(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), QString::fromUtf8(c.tooltip));
        QTest::mouseClick(button, Qt::LeftButton);
        AppHarness::settle();
        EXPECT_EQ(app_.location(), QString::fromUtf8(c.location));
        // Each screen is pushed on top of the list, not swapped in, so popping returns to the list
        // for the next case.
        EXPECT_EQ(app_.router()->pageCount(), 2) << "pushed over the list";
        app_.router()->pop();
        AppHarness::settle();
    }
    QTest::mouseClick(find<QPushButton>("familyListAddButton"), Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/family/new"));
    app_.router()->pop();
    AppHarness::settle();
    QTest::mouseClick(find<QPushButton>("familyListAdvancedSearch"), Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/search"));
}

TEST_F(FamilyListTest, AsTheShellsTabItHasNoTitleBarAndPushesOverTheShell) {
    // On the shell's route the screen is embedded and has no title bar of its own.
    start(QStringLiteral("/main/home"));
    EXPECT_TRUE(screen()->embedded());
    EXPECT_EQ(find<QWidget>("appBar"), nullptr);
    seed({QStringLiteral("أ")});
    ASSERT_TRUE(waitForCountLine(QStringLiteral("عرض 1 من 1")));
    tap(cardOf(QStringLiteral("أ")));
    AppHarness::settle();
    // Opening a family pushes over the shell, giving two pages.
    EXPECT_EQ(app_.router()->pageCount(), 2);
    EXPECT_EQ(app_.location(),
              QStringLiteral("/family/") + QString::number(familyIdOf(QStringLiteral("أ"))));
}

}  // namespace
