/*
 * Tests for Router, driven only through its public calls. The RouterTest fixture builds a
 * RouterConfig of small routes whose builders count builds per matched pattern and create Page,
 * FamilyPage or ShellPage widgets. Each test then calls go, push, pop, back or start, or shows the
 * view. It checks the page stack, the QStackedWidget view, location(), currentState(),
 * locationChanged and the futures that push returns. Pages taken off the stack may outlive the
 * call, so tests hold them in QPointer and call flushDeletes before checking they are gone. Error
 * pages are inspected through child labels found by object name.
 */
#include "platform/router/router.h"

#include <gmock/gmock.h>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <map>
#include <stdexcept>

#include "platform/async/failure.h"
#include "platform/router/error_page.h"
#include "platform/router/parse_id.h"
#include "platform/router/route_error.h"
#include "platform/router/routed_page.h"

namespace vrouter {
namespace {

using ::testing::HasSubstr;

// Test page that keeps the RouteState its builder received, so tests can check what a route handed
// over.
class Page : public QWidget {
  public:
    explicit Page(RouteState state, QWidget* parent = nullptr)
        : QWidget(parent), state(std::move(state)) {}
    // Set once by the constructor; ShellPage overwrites it on every successful route update.
    RouteState state;
};

// Page for the family routes, carrying the id the builder parsed: nullopt for "/family/new", a
// number for "/family/:id".
class FamilyPage : public Page {
  public:
    FamilyPage(RouteState state, std::optional<qint64> id, QWidget* parent)
        : Page(std::move(state), parent), id(id) {}
    std::optional<qint64> id;
};

// Page that implements the RoutedPage hook, so a keyed route can reuse it and report a new
// location instead of building a new page.
class ShellPage : public Page, public RoutedPage {
  public:
    // The initializer's `state` is the constructor parameter, so tabOf reads the incoming state.
    // Page receives its own copy of it.
    explicit ShellPage(RouteState state, QWidget* parent = nullptr)
        : Page(state, parent), tab(tabOf(state)) {}
    // Throws before touching any field when the query has a "fail" key, so a failed update leaves
    // the page unchanged. Otherwise it stores the state, recomputes the tab and counts the update.
    void onRouteUpdated(const RouteState& next) override {
        if (next.queryParameters.contains(QStringLiteral("fail"))) {
            throw vasync::Failure(QStringLiteral("update failed"));
        }
        state = next;
        tab = tabOf(next);
        ++updates;
    }
    // Returns the "tab" path parameter, or "dashboard" when the matched route has none. For
    // example, "/main/aid" gives "aid" and "/main" gives "dashboard".
    static QString tabOf(const RouteState& s) {
        return s.pathParameters.value(QStringLiteral("tab"), QStringLiteral("dashboard"));
    }
    QString tab;
    // Counts only successful hook calls. It stays 0 when push builds a fresh page or when a
    // route's own update function is used instead of the hook.
    int updates = 0;
};

// Delivers pending DeferredDelete events now, so widgets scheduled for deferred deletion are
// destroyed and any QPointer to them becomes null.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// findChild searches all descendants by object name. A null page or a missing label yields an
// empty string, so the caller's comparison fails instead of crashing.
QString errorTextOf(QWidget* page) {
    auto* label = page ? page->findChild<QLabel*>(QStringLiteral("routerErrorText")) : nullptr;
    return label ? label->text() : QString();
}

// Fixture that supplies the app's route table and records how many pages each route pattern has
// built.
class RouterTest : public ::testing::Test {
  protected:
    // The routes of a small app; `extra` routes go first.
    RouterConfig config(QList<Route> extra = {}) {
        // Counts under the matched pattern, not the location: "/main/aid" is counted under
        // "/main/:tab".
        auto page = [this](const RouteState& s, QWidget* parent) -> QWidget* {
            ++builds[s.pattern];
            return new Page(s, parent);
        };
        auto shell = [this](const RouteState& s, QWidget* parent) -> QWidget* {
            ++builds[s.pattern];
            return new ShellPage(s, parent);
        };
        // Both shell routes return the same key, so going from "/main" to "/main/:tab" can reuse
        // the existing ShellPage.
        auto mainKey = [](const RouteState&) {
            return QStringLiteral("main");
        };
        QList<Route> routes = std::move(extra);
        routes += {
            {.path = QStringLiteral("/splash"), .builder = page},
            {.path = QStringLiteral("/onboarding"), .builder = page},
            {.path = QStringLiteral("/main"), .builder = shell, .pageKey = mainKey},
            {.path = QStringLiteral("/main/:tab"), .builder = shell, .pageKey = mainKey},
            {.path = QStringLiteral("/about"), .builder = page},
            {.path = QStringLiteral("/family/new"),
             .builder =
                 [](const RouteState& s, QWidget* parent) {
                     return new FamilyPage(s, std::nullopt, parent);
                 }},
            {.path = QStringLiteral("/family/:id"),
             .builder =
                 [](const RouteState& s, QWidget* parent) {
                     // The error-page cases below expect idParameter's rejections (non-decimal,
                     // overflowing or non-ASCII digits) to end on the error page.
                     return new FamilyPage(s, idParameter(s, QStringLiteral("id")), parent);
                 }},
            {.path = QStringLiteral("/boom"),
             .builder = [](const RouteState&, QWidget*) -> QWidget* {
                 // The message contains markup, so the error-page cases can check that it is shown
                 // literally.
                 throw vasync::Failure(QStringLiteral("<b>boom</b> failed"));
             }},
            {.path = QStringLiteral("/std"),
             .builder = [](const RouteState&, QWidget*) -> QWidget* {
                 // A std exception, to check that errors other than vasync::Failure also reach the
                 // error page.
                 throw std::runtime_error("std failure");
             }},
            {.path = QStringLiteral("/nothing"),
             .builder = [](const RouteState&, QWidget*) -> QWidget* {
                 // A builder that returns null; the error page is expected to say it "built no
                 // page".
                 return nullptr;
             }},
        };
        // The initial location is used only if nothing has been navigated to before the view is
        // first shown or start() is called.
        return RouterConfig{.routes = routes, .initialLocation = QStringLiteral("/splash")};
    }

    // Null if the view is not a QStackedWidget, which would make the later stack checks fail.
    QStackedWidget* stackOf(Router& router) { return qobject_cast<QStackedWidget*>(router.view()); }

    // std::map::operator[] inserts 0 for an unseen key, so builds[x] == 0 also holds for patterns
    // that were never built.
    std::map<QString, int> builds;
};

// The router stays empty until its view is first shown. The first show navigates to the initial
// location and signals it exactly once.
TEST_F(RouterTest, ShowsTheInitialLocationWhenTheViewIsFirstShown) {
    Router router(config());
    EXPECT_EQ(router.pageCount(), 0);
    EXPECT_EQ(router.location(), QString());
    QSignalSpy spy(&router, &Router::locationChanged);

    router.view()->show();
    EXPECT_EQ(router.location(), QStringLiteral("/splash"));
    EXPECT_EQ(router.pageCount(), 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("/splash"));
    EXPECT_EQ(stackOf(router)->currentWidget(), router.currentPage());
    EXPECT_TRUE(router.currentPage()->isVisible());

    // A later hide/show cycle and an explicit start() do not navigate again, so "/splash" is still
    // built only once.
    router.view()->hide();
    router.view()->show();
    router.start();
    EXPECT_EQ(builds[QStringLiteral("/splash")], 1);
}

// Both route builders and the error-page builder must receive the router's view as parent.
TEST_F(RouterTest, PagesAreBuiltInsideTheViewAndTheErrorPagesToo) {
    QList<QWidget*> parents;
    RouterConfig c = config({{.path = QStringLiteral("/watched"),
                              .builder = [&](const RouteState& s, QWidget* parent) -> QWidget* {
                                  parents.append(parent);
                                  return new Page(s, parent);
                              }}});
    // Returning null makes the router fall back to its default error page.
    c.errorPageBuilder = [&](const RouteState&, const std::exception_ptr&,
                             QWidget* parent) -> QWidget* {
        parents.append(parent);
        return nullptr;
    };
    Router router(std::move(c));
    router.go(QStringLiteral("/watched"));
    router.push(QStringLiteral("/boom"));
    // One parent comes from the "/watched" builder and one from the custom error-page builder
    // called for "/boom".
    ASSERT_EQ(parents.size(), 2);
    EXPECT_EQ(parents.at(0), router.view());
    EXPECT_EQ(parents.at(1), router.view());
    // The default error page, which stood in for the custom one, is inside the view as well.
    EXPECT_EQ(router.currentPage()->parentWidget(), router.view());
}

// A go before the first show replaces the initial location entirely: "/splash" is never built.
TEST_F(RouterTest, ANavigationBeforeTheFirstShowTakesThePlaceOfTheInitialLocation) {
    Router router(config());
    router.go(QStringLiteral("/about"));
    router.view()->show();
    EXPECT_EQ(router.location(), QStringLiteral("/about"));
    EXPECT_EQ(router.pageCount(), 1);
    EXPECT_EQ(builds[QStringLiteral("/splash")], 0);
}

// push stacks pages, with the query kept in location() and parsed into currentState(); pop and
// back return to the page below.
TEST_F(RouterTest, PushLaysPagesOverAndPopReturnsToThePageBelow) {
    Router router(config());
    router.start();
    QWidget* splash = router.currentPage();
    EXPECT_FALSE(router.canPop());

    router.push(QStringLiteral("/about"));
    router.push(QStringLiteral("/onboarding?replay=1"));
    ASSERT_EQ(router.pageCount(), 3);
    EXPECT_EQ(router.pageAt(0), splash);
    EXPECT_EQ(router.location(), QStringLiteral("/onboarding?replay=1"));
    EXPECT_EQ(router.currentState().queryParameters.value(QStringLiteral("replay")),
              QStringLiteral("1"));
    QPointer<QWidget> onboarding = router.currentPage();
    QPointer<QWidget> about = router.pageAt(1);

    // The popped page is hidden at once but only deleted later, so its QPointer stays valid until
    // flushDeletes.
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.pageCount(), 2);
    EXPECT_EQ(router.currentPage(), about.data());
    EXPECT_EQ(stackOf(router)->currentWidget(), about.data());
    EXPECT_EQ(router.location(), QStringLiteral("/about"));
    ASSERT_FALSE(onboarding.isNull());
    EXPECT_FALSE(onboarding->isVisible());
    flushDeletes();
    EXPECT_TRUE(onboarding.isNull());
    EXPECT_FALSE(about.isNull());

    // back() behaves like pop() here. At the bottom of the stack, canPop is false and pop returns
    // false without removing the last page.
    router.back();
    EXPECT_EQ(router.currentPage(), splash);
    EXPECT_FALSE(router.canPop());
    EXPECT_FALSE(router.pop());
    EXPECT_EQ(router.pageCount(), 1);
    flushDeletes();
    EXPECT_TRUE(about.isNull());
    EXPECT_EQ(stackOf(router)->count(), 1);
}

// go clears the stack. Every removed page, including the root, is deleted after the deferred
// deletes run.
TEST_F(RouterTest, GoReplacesTheWholeStackAndDeletesThePagesItTakesOff) {
    Router router(config());
    router.start();
    QPointer<QWidget> splash = router.currentPage();
    router.push(QStringLiteral("/about"));
    QPointer<QWidget> about = router.currentPage();

    router.go(QStringLiteral("/onboarding"));
    EXPECT_EQ(router.pageCount(), 1);
    EXPECT_FALSE(router.canPop());
    EXPECT_EQ(router.location(), QStringLiteral("/onboarding"));
    flushDeletes();
    EXPECT_TRUE(splash.isNull());
    EXPECT_TRUE(about.isNull());
    EXPECT_EQ(stackOf(router)->count(), 1);
}

// A route without a pageKey never reuses a page, even when the location is the same: the old page
// is deleted and a new one built.
TEST_F(RouterTest, GoingToTheSameLocationWithoutAPageKeyBuildsANewPage) {
    Router router(config());
    router.go(QStringLiteral("/about"));
    QPointer<QWidget> first = router.currentPage();
    router.go(QStringLiteral("/about"));
    EXPECT_NE(router.currentPage(), first.data());
    EXPECT_EQ(builds[QStringLiteral("/about")], 2);
    flushDeletes();
    EXPECT_TRUE(first.isNull());
}

// Each route passes its own matched state to its builder, and "/family/new" is matched before the
// "/family/:id" pattern could take "new" as an id.
TEST_F(RouterTest, RoutesGiveTheirPagesTheMatchedState) {
    Router router(config());
    router.go(QStringLiteral("/family/new"));
    auto* added = dynamic_cast<FamilyPage*>(router.currentPage());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id, std::nullopt);
    EXPECT_EQ(added->state.pattern, QStringLiteral("/family/new"));

    router.push(QStringLiteral("/family/7"));
    auto* details = dynamic_cast<FamilyPage*>(router.currentPage());
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->id, 7);
    EXPECT_EQ(details->state.pathParameters.value(QStringLiteral("id")), QStringLiteral("7"));
}

// A go whose target key equals the current page's key reuses that page and calls its
// onRouteUpdated hook.
TEST_F(RouterTest, AKeyedPageIsReusedByGoAndHearsOfTheNewLocation) {
    Router router(config());
    router.go(QStringLiteral("/main"));
    auto* shell = dynamic_cast<ShellPage*>(router.currentPage());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->tab, QStringLiteral("dashboard"));
    QSignalSpy spy(&router, &Router::locationChanged);

    // "/main/aid" matches "/main/:tab"; its key "main" equals the current page's key, so no page
    // is built under "/main/:tab".
    router.go(QStringLiteral("/main/aid"));
    EXPECT_EQ(router.currentPage(), shell);
    EXPECT_EQ(shell->tab, QStringLiteral("aid"));
    EXPECT_EQ(shell->updates, 1);
    EXPECT_EQ(router.location(), QStringLiteral("/main/aid"));
    EXPECT_EQ(router.currentState().pattern, QStringLiteral("/main/:tab"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("/main/aid"));

    // Going to the same location again still calls the hook (updates 2), but no signal is sent
    // because location() did not change.
    router.go(QStringLiteral("/main/aid"));
    EXPECT_EQ(shell->updates, 2);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(builds[QStringLiteral("/main")], 1);
    EXPECT_EQ(builds[QStringLiteral("/main/:tab")], 0);
}

// go also finds a matching keyed page lower in the stack. It keeps that page, updates it and
// deletes every page above it.
TEST_F(RouterTest, GoKeepsTheKeyedPageFromBelowAndDropsThePagesAbove) {
    Router router(config());
    router.go(QStringLiteral("/main/home"));
    QPointer<QWidget> shell = router.currentPage();
    router.push(QStringLiteral("/about"));
    QPointer<QWidget> about = router.currentPage();
    router.push(QStringLiteral("/onboarding?replay=1"));

    router.go(QStringLiteral("/main/dashboard"));
    EXPECT_EQ(router.pageCount(), 1);
    EXPECT_EQ(router.currentPage(), shell.data());
    EXPECT_EQ(stackOf(router)->currentWidget(), shell.data());
    EXPECT_EQ(dynamic_cast<ShellPage*>(shell.data())->tab, QStringLiteral("dashboard"));
    flushDeletes();
    EXPECT_FALSE(shell.isNull());
    EXPECT_TRUE(about.isNull());
}

// push ignores page keys: it builds a second ShellPage and leaves the first one's update count at
// 0.
TEST_F(RouterTest, PushAlwaysBuildsANewPage) {
    Router router(config());
    router.go(QStringLiteral("/main"));
    QWidget* shell = router.currentPage();
    router.push(QStringLiteral("/main/aid"));
    EXPECT_EQ(router.pageCount(), 2);
    EXPECT_NE(router.currentPage(), shell);
    EXPECT_EQ(dynamic_cast<ShellPage*>(shell)->updates, 0);
}

// A route's update function is called instead of the page's onRouteUpdated hook, so
// ShellPage::updates stays 0.
TEST_F(RouterTest, ARouteUpdateFunctionTakesThePlaceOfThePageHook) {
    QList<RouteState> updates;
    RouterConfig c = config(
        {{.path = QStringLiteral("/tabs/:tab"),
          .builder = [](const RouteState& s, QWidget* parent) { return new ShellPage(s, parent); },
          .pageKey = [](const RouteState&) { return QStringLiteral("tabs"); },
          .update =
              [&](QWidget*, const RouteState& s) {
                  updates.append(s);
              }}});
    Router router(std::move(c));
    router.go(QStringLiteral("/tabs/a"));
    auto* page = dynamic_cast<ShellPage*>(router.currentPage());
    router.go(QStringLiteral("/tabs/b"));
    EXPECT_EQ(router.currentPage(), page);
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(updates.at(0).pathParameters.value(QStringLiteral("tab")), QStringLiteral("b"));
    EXPECT_EQ(page->updates, 0);
}

// An exception from the reuse hook discards the reused page and replaces it with the default error
// page showing the exception text.
TEST_F(RouterTest, AFailedUpdateShowsTheErrorPageInsteadOfTheReusedPage) {
    Router router(config());
    router.go(QStringLiteral("/main"));
    QPointer<QWidget> shell = router.currentPage();
    router.go(QStringLiteral("/main/aid?fail=1"));
    EXPECT_NE(qobject_cast<ErrorPage*>(router.currentPage()), nullptr);
    EXPECT_EQ(errorTextOf(router.currentPage()), QStringLiteral("update failed"));
    EXPECT_EQ(router.pageCount(), 1);
    flushDeletes();
    EXPECT_TRUE(shell.isNull());
}

// name labels the instantiated test; errorText must appear as a substring of the error page's
// text.
struct ErrorCase {
    const char* name;
    QString location;
    const char* errorText;
};

// gtest prints a failing parameter through this overload; only the case name is printed.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class RouterErrorPageTest : public RouterTest, public ::testing::WithParamInterface<ErrorCase> {};

// A failed push still stacks a page: the error page sits above "/about" under the failed location,
// and pop returns to "/about".
TEST_P(RouterErrorPageTest, ShowsTheDefaultErrorPageWithTheLocationAndTheError) {
    Router router(config());
    router.go(QStringLiteral("/about"));
    router.push(GetParam().location);
    ASSERT_EQ(router.pageCount(), 2);
    EXPECT_TRUE(router.canPop());
    EXPECT_EQ(router.location(), GetParam().location);
    QWidget* page = router.currentPage();
    ASSERT_NE(qobject_cast<ErrorPage*>(page), nullptr);
    auto* location = page->findChild<QLabel*>(QStringLiteral("routerErrorLocation"));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->text(), GetParam().location);
    // Both labels use plain text, so markup such as the "<b>" in the "/boom" failure is shown
    // literally.
    EXPECT_EQ(location->textFormat(), Qt::PlainText);
    EXPECT_THAT(errorTextOf(page).toStdString(), HasSubstr(GetParam().errorText));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("routerErrorText"))->textFormat(),
              Qt::PlainText);

    router.pop();
    EXPECT_EQ(router.location(), QStringLiteral("/about"));
}

// One case per way a location can fail: no match, a path without a leading slash, a throwing
// builder of either exception kind, a null page, and ids that idParameter rejects. In the last
// case the error text holds the percent-decoded character, not the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouterErrorPageTest,
    ::testing::Values(ErrorCase{"Unmatched", QStringLiteral("/no-such-page"), "/no-such-page"},
                      ErrorCase{"Relative", QStringLiteral("about"), "about"},
                      ErrorCase{"FailureThrown", QStringLiteral("/boom"), "<b>boom</b> failed"},
                      ErrorCase{"StdExceptionThrown", QStringLiteral("/std"), "std failure"},
                      ErrorCase{"NoPageBuilt", QStringLiteral("/nothing"), "built no page"},
                      ErrorCase{"IdNotDecimal", QStringLiteral("/family/abc"), "abc"},
                      ErrorCase{"IdOverflows", QStringLiteral("/family/99999999999999999999"),
                                "99999999999999999999"},
                      ErrorCase{"IdArabicIndic", QStringLiteral("/family/%D9%A7"), "\u0667"}),
    [](const auto& info) { return std::string(info.param.name); });

// go to an unmatched location replaces the whole stack with one error page, while currentState
// still splits the path from the query.
TEST_F(RouterTest, GoingToAnUnmatchedLocationReplacesTheStackByTheErrorPage) {
    Router router(config());
    router.go(QStringLiteral("/about"));
    router.push(QStringLiteral("/onboarding"));
    router.go(QStringLiteral("/no-such-page?x=1"));
    EXPECT_EQ(router.pageCount(), 1);
    EXPECT_NE(qobject_cast<ErrorPage*>(router.currentPage()), nullptr);
    EXPECT_EQ(router.currentState().path, QStringLiteral("/no-such-page"));
    EXPECT_EQ(router.currentState().queryParameters.value(QStringLiteral("x")),
              QStringLiteral("1"));
    // The router keeps working after the error page: a normal go succeeds.
    router.go(QStringLiteral("/splash"));
    EXPECT_EQ(router.location(), QStringLiteral("/splash"));
}

// The custom error-page builder receives the state and the exception.
TEST_F(RouterTest, ACustomErrorPageGetsTheStateAndTheError) {
    QList<RouteState> states;
    QList<QString> errors;
    QList<bool> routeErrors;
    RouterConfig c = config();
    c.errorPageBuilder = [&](const RouteState& s, const std::exception_ptr& e,
                             QWidget* parent) -> QWidget* {
        states.append(s);
        errors.append(vasync::failureText(e));
        // The exception is rethrown only to sort it by type. An unmatched location yields a
        // RouteError with an empty pattern; a throwing builder's own Failure keeps the matched
        // pattern and query.
        try {
            std::rethrow_exception(e);
        } catch (const RouteError&) {
            routeErrors.append(true);
        } catch (...) {
            routeErrors.append(false);
        }
        auto* page = new QLabel(QStringLiteral("custom"), parent);
        page->setObjectName(QStringLiteral("custom"));
        return page;
    };
    Router router(std::move(c));

    router.go(QStringLiteral("/no-such-page"));
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("custom"));
    router.go(QStringLiteral("/boom?a=1"));
    EXPECT_EQ(router.currentPage()->objectName(), QStringLiteral("custom"));

    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states.at(0).location, QStringLiteral("/no-such-page"));
    EXPECT_TRUE(states.at(0).pattern.isEmpty());
    EXPECT_EQ(routeErrors.at(0), true);
    EXPECT_EQ(states.at(1).location, QStringLiteral("/boom?a=1"));
    EXPECT_EQ(states.at(1).pattern, QStringLiteral("/boom"));
    EXPECT_EQ(states.at(1).queryParameters.value(QStringLiteral("a")), QStringLiteral("1"));
    EXPECT_EQ(errors.at(1), QStringLiteral("<b>boom</b> failed"));
    EXPECT_EQ(routeErrors.at(1), false);
}

// The loop runs with a fresh router for each case: a custom error builder that throws and one that
// returns null. Both fall back to the default ErrorPage carrying the original error.
TEST_F(RouterTest, AFailingCustomErrorPageFallsBackToTheDefaultOne) {
    for (const bool throws : {true, false}) {
        RouterConfig c = config();
        c.errorPageBuilder = [throws](const RouteState&, const std::exception_ptr&,
                                      QWidget*) -> QWidget* {
            if (throws) {
                throw std::runtime_error("error page failed");
            }
            return nullptr;
        };
        Router router(std::move(c));
        router.go(QStringLiteral("/boom"));
        EXPECT_NE(qobject_cast<ErrorPage*>(router.currentPage()), nullptr);
        EXPECT_EQ(errorTextOf(router.currentPage()), QStringLiteral("<b>boom</b> failed"));
    }
}

// The future from push completes with the value given to pop. back() completes it with an invalid
// QVariant.
TEST_F(RouterTest, ThePushFutureGivesThePopResult) {
    Router router(config());
    router.go(QStringLiteral("/about"));
    QFuture<QVariant> future = router.push(QStringLiteral("/onboarding"));
    EXPECT_FALSE(future.isFinished());
    router.pop(QVariant(42));
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result(), QVariant(42));

    QFuture<QVariant> backed = router.push(QStringLiteral("/onboarding"));
    router.back();
    ASSERT_TRUE(backed.isFinished());
    EXPECT_FALSE(backed.result().isValid());
}

// The push future also completes empty when the page is removed in any way other than pop:
// replaced by go, deleted directly, or lost with the router.
TEST_F(RouterTest, ThePushFutureEndsEmptyWhenThePageLeavesAnyOtherWay) {
    Router router(config());
    router.go(QStringLiteral("/about"));
    QFuture<QVariant> replaced = router.push(QStringLiteral("/onboarding"));
    router.go(QStringLiteral("/splash"));
    ASSERT_TRUE(replaced.isFinished());
    EXPECT_FALSE(replaced.result().isValid());

    QFuture<QVariant> deleted = router.push(QStringLiteral("/onboarding"));
    // Deleting the page outside the router must drop it from the stack and reveal "/splash"
    // beneath it.
    delete router.currentPage();
    ASSERT_TRUE(deleted.isFinished());
    EXPECT_EQ(router.location(), QStringLiteral("/splash"));
    EXPECT_EQ(router.pageCount(), 1);

    // Starts as a default QFuture and is replaced by shortLived's push future before that router
    // is destroyed at the block's end.
    QFuture<QVariant> pending;
    {
        Router shortLived(config());
        shortLived.go(QStringLiteral("/about"));
        pending = shortLived.push(QStringLiteral("/onboarding"));
    }
    ASSERT_TRUE(pending.isFinished());
    EXPECT_FALSE(pending.result().isValid());
}

// go reuses the keyed "/main" page and drops "/about" below it, yet the future from pushing
// "/main" stays pending.
TEST_F(RouterTest, AKeyedPageReusedByGoKeepsItsPendingPushResult) {
    Router router(config());
    router.go(QStringLiteral("/about"));
    QFuture<QVariant> future = router.push(QStringLiteral("/main"));
    router.go(QStringLiteral("/main/aid"));
    EXPECT_EQ(router.pageCount(), 1);
    EXPECT_FALSE(future.isFinished());
}

// Signals are sent only when location() changes: pop back to "/about" signals, but the following
// push of "/about" does not.
TEST_F(RouterTest, LocationChangesAreSignalledOnPushAndPop) {
    Router router(config());
    router.go(QStringLiteral("/about"));
    QSignalSpy spy(&router, &Router::locationChanged);
    router.push(QStringLiteral("/onboarding?replay=1"));
    router.pop();
    router.push(QStringLiteral("/about"));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("/onboarding?replay=1"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("/about"));
}

// The button's clicked handler navigates away from its own page. That page must not be destroyed
// while its handler runs, and the navigation results must still apply.
TEST_F(RouterTest, APageMayNavigateFromItsOwnHandler) {
    QPointer<QPushButton> button;
    Router* routerPtr = nullptr;
    RouterConfig c = config(
        {{.path = QStringLiteral("/button"), .builder = [&](const RouteState&, QWidget* parent) {
              auto* b = new QPushButton(QStringLiteral("go"), parent);
              QObject::connect(b, &QPushButton::clicked, b, [&] {
                  routerPtr->go(QStringLiteral("/about"));
                  routerPtr->push(QStringLiteral("/onboarding"));
                  routerPtr->pop();
              });
              button = b;
              return b;
          }}});
    Router router(std::move(c));
    routerPtr = &router;
    router.view()->show();
    router.go(QStringLiteral("/button"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(router.location(), QStringLiteral("/about"));
    EXPECT_EQ(router.pageCount(), 1);
    flushDeletes();
    // After the deferred deletes run, the button page is gone.
    EXPECT_TRUE(button.isNull());
}

// A go issued while a builder runs overrides the navigation that called the builder, whether that
// was a push or a go.
TEST_F(RouterTest, ANavigationMadeWhileBuildingWins) {
    QPointer<QWidget> redirecting;
    Router* routerPtr = nullptr;
    RouterConfig c = config({{.path = QStringLiteral("/redirect"),
                              .builder = [&](const RouteState& s, QWidget* parent) {
                                  routerPtr->go(QStringLiteral("/about"));
                                  redirecting = new Page(s, parent);
                                  return redirecting.data();
                              }}});
    Router router(std::move(c));
    routerPtr = &router;
    router.go(QStringLiteral("/splash"));

    router.push(QStringLiteral("/redirect"));
    EXPECT_EQ(router.location(), QStringLiteral("/about"));
    EXPECT_EQ(router.pageCount(), 1);
    // redirecting is null without flushDeletes, so the page built by the overridden navigation is
    // deleted immediately, not deferred.
    EXPECT_TRUE(redirecting.isNull());

    router.go(QStringLiteral("/redirect"));
    EXPECT_EQ(router.location(), QStringLiteral("/about"));
    EXPECT_EQ(router.pageCount(), 1);
    EXPECT_TRUE(redirecting.isNull());
}

// Deleting the view empties the router and completes pending futures. Later navigation builds
// nothing, and push returns an already finished future.
TEST_F(RouterTest, ARouterWhoseViewIsGoneNavigatesNoMore) {
    Router router(config());
    router.go(QStringLiteral("/about"));
    QFuture<QVariant> pending = router.push(QStringLiteral("/onboarding"));
    delete router.view();
    EXPECT_EQ(router.view(), nullptr);
    EXPECT_EQ(router.pageCount(), 0);
    ASSERT_TRUE(pending.isFinished());

    router.go(QStringLiteral("/splash"));
    QFuture<QVariant> refused = router.push(QStringLiteral("/about"));
    EXPECT_TRUE(refused.isFinished());
    EXPECT_EQ(router.pageCount(), 0);
    EXPECT_EQ(builds[QStringLiteral("/splash")], 0);
}

// The router owns its view, and the view owns the pages: destroying the router deletes both.
TEST_F(RouterTest, DestroyingTheRouterDestroysItsViewAndPages) {
    QPointer<QWidget> view;
    QPointer<QWidget> page;
    {
        Router router(config());
        router.go(QStringLiteral("/about"));
        view = router.view();
        page = router.currentPage();
    }
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(page.isNull());
}

// A view reparented into another window still starts at the initial location when that window is
// shown. Deleting the window deletes the view, and the router notices.
TEST_F(RouterTest, TheViewMayBeEmbeddedElsewhere) {
    auto window = std::make_unique<QWidget>();
    Router router(config());
    router.view()->setParent(window.get());
    window->show();
    EXPECT_EQ(router.location(), QStringLiteral("/splash"));
    EXPECT_TRUE(router.currentPage()->isVisible());
    window.reset();
    EXPECT_EQ(router.view(), nullptr);
    EXPECT_EQ(router.pageCount(), 0);
}

// The Router constructor rejects a route path without a leading slash and a route with a null
// builder by throwing std::invalid_argument.
TEST(RouterConfigTest, RefusesMalformedRoutes) {
    auto page = [](const RouteState&, QWidget* parent) {
        return new QWidget(parent);
    };
    EXPECT_THROW(
        Router(RouterConfig{.routes = {{.path = QStringLiteral("nope"), .builder = page}}}),
        std::invalid_argument);
    EXPECT_THROW(
        Router(RouterConfig{.routes = {{.path = QStringLiteral("/x"), .builder = nullptr}}}),
        std::invalid_argument);
}

}  // namespace
}  // namespace vrouter
