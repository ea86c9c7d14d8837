#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "platform/router/route_state.h"
#include "platform/router/route_table.h"
#include "platform/router/router_config.h"

class QStackedWidget;

namespace vrouter {

// A stack of pages reached by location. The view shows the top page; the pages are children of
// the view. A page taken off the stack is hidden at once and deleted later, so a page may
// navigate from its own handlers. The initial location is shown when the view is first shown
// (or at start()), unless a navigation came first. A navigation made while a page is being built
// or updated wins over the one that was building it. UI thread only.
class Router : public QObject {
    Q_OBJECT
  public:
    // Throws std::invalid_argument for a malformed route pattern.
    explicit Router(RouterConfig config, QObject* parent = nullptr);
    ~Router() override;

    // The container showing the top page; it may be embedded (reparented) anywhere. Once it is
    // destroyed the router navigates no more.
    QWidget* view() const;

    // Shows the initial location, unless a navigation already happened.
    void start();

    // Replaces the whole stack by the location's page. A live page with the same page key is
    // kept and updated instead of building a new one.
    void go(const QString& location);

    // Lays a new page for the location over the current one. The future gives the result passed
    // to pop, or an invalid QVariant when the page leaves the stack any other way.
    QFuture<QVariant> push(const QString& location);

    bool canPop() const;
    // Takes the top page off, back to the page below; false when there is no page below.
    bool pop(const QVariant& result = {});
    void back() { pop(); }

    // Empty before the first navigation.
    QString location() const;
    RouteState currentState() const;
    QWidget* currentPage() const;
    int pageCount() const;
    // From the bottom (0) to the top (pageCount() - 1).
    QWidget* pageAt(int index) const;

  signals:
    void locationChanged(const QString& location);

  private:
    struct Entry {
        QPointer<QWidget> page;
        RouteState state;
        QString key;
        std::shared_ptr<QPromise<QVariant>> result;
    };
    struct Target {
        QPointer<QWidget> page;
        RouteState state;
        QString key;
        bool reused = false;
    };

    Target resolve(const QString& location, bool reuseLivePage);
    Target errorTarget(RouteState state, const std::exception_ptr& error) const;
    static void updatePage(const Route& route, QWidget* page, const RouteState& state);
    void place(Entry entry);
    void dropPage(QWidget* page);
    void detachAll();
    void onPageDestroyed(QObject* page);
    void notifyIfMoved(const QString& before);
    static void finish(const std::shared_ptr<QPromise<QVariant>>& promise, const QVariant& result);

    QList<Route> routes_;
    RouteTable table_;
    QString initialLocation_;
    ErrorPageBuilder errorPageBuilder_;
    QPointer<QStackedWidget> view_;
    QList<Entry> stack_;
    quint64 generation_ = 0;
    bool started_ = false;
};

}  // namespace vrouter
