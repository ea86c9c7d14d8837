/*
 * Checks StatePages, which holds one page per state (loading, error, empty, content) and shows one
 * at a time through showState and showError. Its size hint follows its Sizing: the tallest page
 * under TallestPage, or only the shown page under ShownPage. pageOf builds pages of a known height
 * so the size hint reveals which pages are counted. A parameterised suite covers both sizings.
 * Other tests cover missing pages, the error label and spinnerPage.
 */
#include <gmock/gmock.h>
#include <QLabel>
#include <QVBoxLayout>

#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/state_pages.h"
#include "tests/support/async_wait.h"

namespace {

using State = StatePages::State;
using Sizing = StatePages::Sizing;

// A page as tall as the height asks, so that the widget's height tells which pages it counts.
QWidget* pageOf(int height, QWidget* parent) {
    // With zero margins, the spacing alone sets the page's height: pageOf(30) is 30 high.
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(height);
    return page;
}

// One sizing mode with the four height hints expected under it.
struct SizingCase {
    const char* name;
    Sizing sizing;
    // The widget's height hint with each state shown: loading, error, empty, content.
    int heights[4];
};

class StatePagesSwitching : public ::testing::TestWithParam<SizingCase> {};

TEST_P(StatePagesSwitching, ShowsOnePageAtATimeAndIsAsTallAsItsSizingSays) {
    const SizingCase& c = GetParam();
    QWidget host;
    // Owned by host through its parent, as is every page created under it.
    auto* pages = new StatePages(c.sizing, &host);
    QWidget* loading = pageOf(10, pages);
    QWidget* error = pageOf(20, pages);
    QWidget* empty = pageOf(30, pages);
    QWidget* content = pageOf(40, pages);
    pages->setPage(State::Loading, loading);
    pages->setPage(State::Error, error);
    pages->setPage(State::Empty, empty);
    pages->setPage(State::Content, content);
    host.resize(200, 300);
    host.show();

    const State states[] = {State::Loading, State::Error, State::Empty, State::Content};
    QWidget* const shownPages[] = {loading, error, empty, content};
    // Each state in turn, then back to the first: the previous page is hidden each time.
    for (int step = 0; step < 5; ++step) {
        const int i = step % 4;
        SCOPED_TRACE(i);
        pages->showState(states[i]);
        // Lets deferred visibility and layout updates land before the size hint is read.
        testsupport::drainEvents();
        EXPECT_EQ(pages->state(), states[i]);
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(shownPages[j]->isVisible(), i == j);
        }
        // Under TallestPage every state gives 40, the content page's height. Under ShownPage,
        // showing the error page gives 20.
        EXPECT_EQ(pages->sizeHint().height(), c.heights[i]);
    }
}

// The empty prefix and the name generator make the instances read as "tallest" and "shown".
INSTANTIATE_TEST_SUITE_P(
    , StatePagesSwitching,
    ::testing::Values(SizingCase{"tallest", Sizing::TallestPage, {40, 40, 40, 40}},
                      SizingCase{"shown", Sizing::ShownPage, {10, 20, 30, 40}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first page given stands until a state is chosen; a state without a page leaves the
// shown page as it is; an error is told on the error page's label.
TEST(StatePages, TheFirstPageStandsAStateWithoutAPageChangesNothingAndAnErrorIsTold) {
    for (const Sizing sizing : {Sizing::TallestPage, Sizing::ShownPage}) {
        SCOPED_TRACE(static_cast<int>(sizing));
        QWidget host;
        auto* pages = new StatePages(sizing, &host);
        QWidget* content = pageOf(40, pages);
        QWidget* loading = pageOf(10, pages);
        pages->setPage(State::Content, content);
        pages->setPage(State::Loading, loading);
        host.show();
        // Content was set first and stands, even though loading was set after it and no state was
        // chosen.
        EXPECT_EQ(pages->state(), State::Content);
        EXPECT_TRUE(content->isVisible());
        EXPECT_FALSE(loading->isVisible());

        // Empty has no page and error has none yet, so neither call changes the state or the shown
        // page.
        pages->showState(State::Empty);
        pages->showError(QStringLiteral("x"));
        EXPECT_EQ(pages->state(), State::Content);
        EXPECT_TRUE(content->isVisible());
        EXPECT_EQ(pages->page(State::Empty), nullptr);
        EXPECT_EQ(pages->page(State::Loading), loading);

        // A QLabel as the error page is where showError writes its message.
        auto* error = new QLabel(pages);
        pages->setPage(State::Error, error);
        // Adding a page for a state that is not shown keeps it hidden.
        EXPECT_FALSE(error->isVisible());
        pages->showError(QStringLiteral("تعذر التحميل"));
        EXPECT_EQ(pages->state(), State::Error);
        EXPECT_TRUE(error->isVisible());
        EXPECT_FALSE(content->isVisible());
        EXPECT_EQ(error->text(), QStringLiteral("تعذر التحميل"));
    }
}

TEST(StatePages, ASpinnerPageTurnsItsNamedSpinnerInItsMiddle) {
    QWidget host;
    auto* pages = new StatePages(Sizing::TallestPage, &host);
    // The arguments are the spinner's object name, its side in pixels and the parent.
    pages->setPage(State::Loading,
                   StatePages::spinnerPage(QStringLiteral("loadingSpinner"), 32, pages));
    host.resize(300, 200);
    host.show();
    auto* spinner = pages->findChild<BusySpinner*>(QStringLiteral("loadingSpinner"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->size(), QSize(32, 32));
    const QPoint centre = spinner->mapTo(pages, spinner->rect().center());
    // A tolerance of 1 allows for rounding when halving an odd size.
    EXPECT_NEAR(centre.x(), pages->width() / 2, 1);
    EXPECT_NEAR(centre.y(), pages->height() / 2, 1);
}

}  // namespace
