/*
 * Keeps the router's page stack in step with a QStackedWidget view. go and push resolve a location
 * into a page that is built, reused or an error page, then place it on the view. pop, page
 * destruction and view destruction take entries off, and each entry's promise is finished as it
 * leaves. A generation counter, bumped by every navigation, lets a navigation started inside a
 * builder or updater supersede the one that called it. The view reports its first show, which
 * starts the initial location, and its destruction, which detaches all pages before the view
 * deletes them.
 */
#include "platform/router/router.h"

#include <QStackedWidget>
#include <stdexcept>
#include <utility>

#include "platform/router/error_page.h"
#include "platform/router/route_error.h"
#include "platform/router/routed_page.h"

namespace vrouter {

namespace {

class RouterView : public QStackedWidget {
  public:
    std::function<void()> onFirstShow;
    std::function<void()> onDestroying;

    // Runs before the pages (children) go, so the router lets go of them first.
    ~RouterView() override {
        // std::exchange clears the callback before calling it, so it runs at most once.
        if (auto f = std::exchange(onDestroying, nullptr)) {
            f();
        }
    }

  protected:
    void showEvent(QShowEvent* event) override {
        QStackedWidget::showEvent(event);
        // Only the first show starts the router; later shows find onFirstShow empty.
        if (auto f = std::exchange(onFirstShow, nullptr)) {
            f();
        }
    }
};

QStringList patternsOf(const QList<Route>& routes) {
    QStringList patterns;
    for (const Route& route : routes) {
        // The routes are checked while table_ is initialized, so a route without a builder throws
        // before any view is made.
        if (!route.builder) {
            throw std::invalid_argument("route \"" + route.path.toStdString() +
                                        "\" has no page builder");
        }
        patterns.append(route.path);
    }
    return patterns;
}

}  // namespace

Router::Router(RouterConfig config, QObject* parent)
    : QObject(parent),
      routes_(std::move(config.routes)),
      table_(patternsOf(routes_)),
      initialLocation_(std::move(config.initialLocation)),
      errorPageBuilder_(std::move(config.errorPageBuilder)) {
    // The view has no parent; it is tracked through the QPointer view_, so the router notices when
    // whoever embeds it destroys it.
    auto* view = new RouterView;
    view->setObjectName(QStringLiteral("routerView"));
    view->onFirstShow = [this] {
        start();
    };
    view->onDestroying = [this] {
        detachAll();
        view_ = nullptr;
    };
    view_ = view;
}

Router::~Router() {
    // The hooks are cleared first so that deleting the view below does not call back into a router
    // being destroyed. detachAll then finishes pending push futures with an invalid QVariant.
    if (auto* view = static_cast<RouterView*>(view_.data())) {
        view->onFirstShow = nullptr;
        view->onDestroying = nullptr;
    }
    detachAll();
    delete view_.data();
}

QWidget* Router::view() const {
    return view_;
}

void Router::start() {
    // go and push set started_, so start after any navigation does nothing.
    if (!started_) {
        go(initialLocation_);
    }
}

void Router::go(const QString& location) {
    if (!view_) {
        return;
    }
    started_ = true;
    const quint64 generation = ++generation_;
    Target target = resolve(location, true);
    // If resolve ran a builder or updater that navigated, generation_ has moved on and this result
    // loses. A page built here is deleted; a reused page stays as the newer navigation left it.
    if (generation != generation_ || !view_ || !target.page) {
        if (!target.reused) {
            delete target.page.data();
        }
        return;
    }
    const QString before = this->location();
    // The reused page's old entry hands its page and promise to the new top entry, so that page is
    // neither dropped nor finished below.
    QList<Entry> old = std::exchange(stack_, {});
    Entry top{target.page, std::move(target.state), target.key, nullptr};
    for (Entry& entry : old) {
        if (target.reused && entry.page == target.page) {
            top.result = std::exchange(entry.result, nullptr);
            entry.page = nullptr;
        }
    }
    // The new page is placed first, so the view never shows a dropped page. The old pages are then
    // dropped and locationChanged is emitted, and only after that are the old promises finished,
    // so continuations see the new location.
    place(std::move(top));
    for (Entry& entry : old) {
        dropPage(entry.page);
    }
    notifyIfMoved(before);
    for (Entry& entry : old) {
        finish(entry.result, {});
    }
}

QFuture<QVariant> Router::push(const QString& location) {
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> future = promise->future();
    if (!view_) {
        // With the view gone, the future finishes at once with an invalid QVariant.
        finish(promise, {});
        return future;
    }
    started_ = true;
    const quint64 generation = ++generation_;
    Target target = resolve(location, false);
    if (generation != generation_ || !view_ || !target.page) {
        // push never reuses a page, so any target that loses here was built for it and is deleted.
        delete target.page.data();
        finish(promise, {});
        return future;
    }
    const QString before = this->location();
    place(Entry{target.page, std::move(target.state), target.key, promise});
    notifyIfMoved(before);
    return future;
}

bool Router::canPop() const {
    return stack_.size() > 1;
}

bool Router::pop(const QVariant& result) {
    if (!canPop()) {
        return false;
    }
    // Bumping the generation makes a navigation still building, for example one whose builder
    // calls pop, discard its result.
    ++generation_;
    const QString before = location();
    Entry top = stack_.takeLast();
    // The page below may already be gone, since its QPointer clears when it is destroyed.
    if (view_ && stack_.last().page) {
        view_->setCurrentWidget(stack_.last().page);
    }
    dropPage(top.page);
    notifyIfMoved(before);
    // The push future gets the result only after locationChanged was emitted.
    finish(top.result, result);
    return true;
}

QString Router::location() const {
    return stack_.isEmpty() ? QString() : stack_.last().state.location;
}

RouteState Router::currentState() const {
    return stack_.isEmpty() ? RouteState() : stack_.last().state;
}

QWidget* Router::currentPage() const {
    return stack_.isEmpty() ? nullptr : stack_.last().page.data();
}

int Router::pageCount() const {
    return static_cast<int>(stack_.size());
}

QWidget* Router::pageAt(int index) const {
    if (index < 0 || index >= stack_.size()) {
        return nullptr;
    }
    return stack_.at(index).page.data();
}

Router::Target Router::resolve(const QString& location, bool reuseLivePage) {
    // failedState starts as the bare parsed location, so an error page has a state even when no
    // route matched. After a match it carries the pattern and parameters.
    RouteState failedState = RouteTable::parseLocation(location);
    try {
        std::optional<RouteMatch> match = table_.match(location);
        if (!match) {
            throw RouteError(QStringLiteral("No route matches the location %1").arg(location));
        }
        failedState = match->state;
        const Route& route = routes_.at(match->routeIndex);
        const QString key = route.pageKey ? route.pageKey(match->state) : QString();
        if (reuseLivePage && !key.isEmpty()) {
            // The stack is searched from the top, so the topmost live entry with the key is the
            // one reused.
            for (qsizetype i = stack_.size() - 1; i >= 0; --i) {
                if (stack_.at(i).key == key && stack_.at(i).page) {
                    QPointer<QWidget> page = stack_.at(i).page;
                    // If updatePage throws, the catch below shows the error page instead of the
                    // reused page.
                    updatePage(route, page, match->state);
                    return Target{page, std::move(match->state), key, true};
                }
            }
        }
        QPointer<QWidget> page = route.builder(match->state, view_.data());
        if (!page) {
            throw RouteError(QStringLiteral("The route %1 built no page for the location %2")
                                 .arg(route.path, location));
        }
        return Target{page, std::move(match->state), key, false};
    } catch (...) {
        // Any failure becomes an error page for the state reached so far: no match, a throwing
        // builder or updater, or a null page.
        return errorTarget(std::move(failedState), std::current_exception());
    }
}

Router::Target Router::errorTarget(RouteState state, const std::exception_ptr& error) const {
    QWidget* page = nullptr;
    if (errorPageBuilder_) {
        try {
            // If the custom builder throws or returns null, ErrorPage is used instead. An error
            // target's empty key means it is never reused.
            page = errorPageBuilder_(state, error, view_.data());
        } catch (...) {
            page = nullptr;
        }
    }
    if (!page) {
        page = new ErrorPage(state, error, view_.data());
    }
    return Target{page, std::move(state), QString(), false};
}

void Router::updatePage(const Route& route, QWidget* page, const RouteState& state) {
    if (route.update) {
        route.update(page, state);
    } else if (auto* routed = dynamic_cast<RoutedPage*>(page)) {
        routed->onRouteUpdated(state);
    }
}

void Router::place(Entry entry) {
    QWidget* page = entry.page;
    // A reused page is already in the view, so only a new page is added and connected, once.
    if (view_->indexOf(page) < 0) {
        view_->addWidget(page);
        connect(page, &QObject::destroyed, this, [this](QObject* gone) { onPageDestroyed(gone); });
    }
    stack_.append(std::move(entry));
    view_->setCurrentWidget(page);
}

void Router::dropPage(QWidget* page) {
    if (!page) {
        return;
    }
    // Disconnecting first means the later deletion no longer reaches onPageDestroyed for an entry
    // already taken off the stack.
    disconnect(page, nullptr, this, nullptr);
    if (view_) {
        view_->removeWidget(page);
    }
    // The page is hidden now and deleted on a later event-loop pass, so it may call go or pop from
    // its own handler.
    page->hide();
    page->deleteLater();
}

void Router::detachAll() {
    // Leaves the pages to be deleted with the view; it only forgets them and finishes their
    // promises.
    const QList<Entry> old = std::exchange(stack_, {});
    for (const Entry& entry : old) {
        if (entry.page) {
            disconnect(entry.page, nullptr, this, nullptr);
        }
    }
    for (const Entry& entry : old) {
        finish(entry.result, {});
    }
}

void Router::onPageDestroyed(QObject* gone) {
    const QString before = location();
    QList<std::shared_ptr<QPromise<QVariant>>> finished;
    // Removes the destroyed page and any entry whose QPointer has already cleared. Walking from
    // the top keeps the lower indices valid across removeAt.
    for (qsizetype i = stack_.size() - 1; i >= 0; --i) {
        const QWidget* page = stack_.at(i).page.data();
        if (!page || static_cast<const QObject*>(page) == gone) {
            finished.append(stack_.at(i).result);
            stack_.removeAt(i);
        }
    }
    notifyIfMoved(before);
    for (const auto& promise : finished) {
        finish(promise, {});
    }
}

void Router::notifyIfMoved(const QString& before) {
    const QString now = location();
    if (now != before) {
        emit locationChanged(now);
    }
}

void Router::finish(const std::shared_ptr<QPromise<QVariant>>& promise, const QVariant& result) {
    // Null promises, which belong to entries made by go, and promises already finished are
    // skipped, so a second finish does nothing.
    if (!promise || promise->future().isFinished()) {
        return;
    }
    promise->addResult(result);
    promise->finish();
}

}  // namespace vrouter
