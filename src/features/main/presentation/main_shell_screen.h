#pragma once

#include <QString>
#include <QWidget>

#include "platform/providers/providers.h"
#include "platform/router/routed_page.h"

class BottomNavigationBar;
class QStackedWidget;
class ScreenActionRunner;

// The main frame: four tab screens kept alive in one stack, a bottom navigation bar, the last
// chosen tab remembered, and the automatic update check once per shell. The routes "/main" and
// "/main/:tab" share one live shell; a new location only changes its tab key.
class MainShellScreen : public QWidget, public vrouter::RoutedPage {
    Q_OBJECT
  public:
    static constexpr const char* kDefaultTab = "dashboard";
    static constexpr const char* kLastTabKey = "main_shell_prefs.last_tab";
    static constexpr int kTabCount = 4;

    MainShellScreen(vprov::ProviderContainer& container, const QString& tab,
                    QWidget* parent = nullptr);

    // The place of a tab key in the bar; 0 for a key that is not a tab.
    static int indexFromTab(const QString& key);
    // The key of a tab index; empty outside 0..3.
    static QString tabKey(int index);

    const QString& tab() const { return tab_; }
    int selectedIndex() const { return selectedIndex_; }
    QWidget* tabScreen(int index) const;
    int automaticUpdateChecks() const { return automaticUpdateChecks_; }

    void onRouteUpdated(const vrouter::RouteState& state) override;
    // The application's lifecycle observer; public so that a resume can be simulated.
    void onApplicationStateChanged(Qt::ApplicationState state);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void restoreLastTabIfNeeded();
    void saveLastTabByIndex(int index);
    void checkUpdatesOnce();
    void runStartHook();
    void onTabTapped(int index);
    void select(int index);
    void goToTab(const QString& key);
    QWidget* buildTabScreen(int index);

    vprov::ProviderContainer& container_;
    ScreenActionRunner* actions_ = nullptr;
    QString tab_;
    int selectedIndex_ = 0;
    QStackedWidget* stack_ = nullptr;
    BottomNavigationBar* bar_ = nullptr;
    bool updateChecked_ = false;
    bool firstFrameSeen_ = false;
    int automaticUpdateChecks_ = 0;
};
