/*
 * The shell keeps one embedded screen per tab in a stacked widget above a bottom navigation bar,
 * and keeps the shown tab, the bar and the route in step. A tap selects the tab, saves its key as
 * the last tab and routes to "/main/<key>". A route update naming another tab selects and saves it
 * without routing again. A shell opened on the default tab restores the saved tab in a queued
 * call. The first show and each return to the active application state run the start hook, whose
 * update check runs only once per shell.
 */
#include "src/features/main/presentation/main_shell_screen.h"

#include <QGuiApplication>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <array>

#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/preferences_providers.h"
#include "src/core/widgets/bottom_navigation_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/widgets/screen_update_prompt.h"
#include "src/features/aid_distribution/presentation/aid_distribution_screen.h"
#include "src/features/dashboard/presentation/dashboard_screen.h"
#include "src/features/home/presentation/family_list_screen.h"
#include "src/features/settings/presentation/settings_screen.h"

namespace {

// key appears in the route path, the saved last-tab preference and the bar's object names; label
// is the text shown on the bar.
struct Tab {
    const char* key;
    QString label;
};

// The order of these entries fixes every tab index and must match the switch in buildTabScreen (0
// dashboard, 1 home, 2 aid, 3 settings).
const std::array<Tab, MainShellScreen::kTabCount>& tabs() {
    static const std::array<Tab, MainShellScreen::kTabCount> list = {{
        {"dashboard", QStringLiteral("اللوحة")},
        {"home", QStringLiteral("العائلات")},
        {"aid", QStringLiteral("توزيع المساعدات")},
        {"settings", QStringLiteral("الإعدادات")},
    }};
    return list;
}

// Lets restoreLastTabIfNeeded reject a saved key that names no tab.
bool isTabKey(const QString& key) {
    for (const Tab& tab : tabs()) {
        if (key == QLatin1String(tab.key)) {
            return true;
        }
    }
    return false;
}

}  // namespace

MainShellScreen::MainShellScreen(vprov::ProviderContainer& container, const QString& tab,
                                 QWidget* parent)
    : QWidget(parent),
      container_(container),
      actions_(new ScreenActionRunner(this, vasync::FailureForm::Whole)),
      tab_(tab) {
    setObjectName(QStringLiteral("mainShellScreen"));
    // Only recorded here; select at the end applies it once the stack and the bar exist.
    selectedIndex_ = indexFromTab(tab_);

    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("mainShellStack"));
    // Each screen's stack index equals its tab index, which select relies on.
    for (int i = 0; i < kTabCount; ++i) {
        stack_->addWidget(buildTabScreen(i));
    }

    QStringList labels;
    QStringList names;
    for (const Tab& t : tabs()) {
        labels.append(t.label);
        // For example "mainShellTab_aid".
        names.append(QStringLiteral("mainShellTab_") + QLatin1String(t.key));
    }
    bar_ = new BottomNavigationBar(labels, names, this);
    connect(bar_, &BottomNavigationBar::tapped, this, &MainShellScreen::onTabTapped);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stack_, 1);
    layout->addWidget(bar_);
    select(selectedIndex_);

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &MainShellScreen::onApplicationStateChanged);
    // Only a shell opened on the default tab restores, so a route that names a tab keeps that tab.
    if (tab_ == QLatin1String(kDefaultTab)) {
        // Started, not awaited; by the time it runs the router has placed this shell, so going
        // to another tab reuses it.
        QMetaObject::invokeMethod(
            this, [this] { actions_->guard(this, [this] { restoreLastTabIfNeeded(); }); },
            Qt::QueuedConnection);
    }
}

int MainShellScreen::indexFromTab(const QString& key) {
    for (int i = 0; i < kTabCount; ++i) {
        if (key == QLatin1String(tabs()[i].key)) {
            return i;
        }
    }
    // An unknown or empty key falls back to 0, the dashboard; "foo" gives 0.
    return 0;
}

QString MainShellScreen::tabKey(int index) {
    // An index outside 0 to kTabCount-1 gives an empty key.
    if (index < 0 || index >= kTabCount) {
        return {};
    }
    return QString::fromLatin1(tabs()[index].key);
}

QWidget* MainShellScreen::tabScreen(int index) const {
    return stack_->widget(index);
}

// The four tab screens, built embedded.
QWidget* MainShellScreen::buildTabScreen(int index) {
    switch (index) {
        case 0:
            return new DashboardScreen(container_, true);
        case 1:
            return new FamilyListScreen(container_, true);
        case 2:
            return new AidDistributionScreen(container_, true);
        // Index 3 and any other index get the settings screen.
        default:
            return new SettingsScreen(container_, true);
    }
}

void MainShellScreen::onRouteUpdated(const vrouter::RouteState& state) {
    // A route with no "tab" parameter means the default tab.
    const QString key =
        state.pathParameters.value(QStringLiteral("tab"), QString::fromLatin1(kDefaultTab));
    // A route naming the tab already held changes nothing and saves nothing.
    if (key == tab_) {
        return;
    }
    tab_ = key;
    const int index = indexFromTab(key);
    select(index);
    // Saves only; the route already names this tab, so no goToTab.
    actions_->guard(this, [this, index] { saveLastTabByIndex(index); });
}

void MainShellScreen::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
        runStartHook();
    }
}

void MainShellScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!firstFrameSeen_) {
        firstFrameSeen_ = true;
        // After the frame that this show paints. The dashboard's own first-frame steps run here
        // too, so that a shell opened on another tab still shows the announcement.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (auto* dashboard = qobject_cast<DashboardScreen*>(tabScreen(0))) {
                    dashboard->runFirstFrameSteps();
                }
                runStartHook();
            },
            Qt::QueuedConnection);
    }
}

void MainShellScreen::restoreLastTabIfNeeded() {
    const auto store = container_.read(preferencesStoreProvider);
    const std::optional<QString> last = store->getString(QLatin1String(kLastTabKey));
    // With nothing saved, or a saved key no tab uses, the shell stays where it is.
    if (!last || !isTabKey(*last)) {
        return;
    }
    const int index = indexFromTab(*last);
    // Routing only when the saved tab differs avoids an extra navigation to the tab already shown.
    if (index != selectedIndex_) {
        select(index);
        goToTab(*last);
    }
}

void MainShellScreen::saveLastTabByIndex(int index) {
    container_.read(preferencesStoreProvider)->setString(QLatin1String(kLastTabKey), tabKey(index));
}

void MainShellScreen::checkUpdatesOnce() {
    // The flag is set before the check starts, so later activations do nothing even while the
    // first check runs.
    if (updateChecked_) {
        return;
    }
    updateChecked_ = true;
    ++automaticUpdateChecks_;
    checkForUpdatesOn(container_, this, false);
}

void MainShellScreen::runStartHook() {
    actions_->guard(this, [this] { checkUpdatesOnce(); });
}

void MainShellScreen::onTabTapped(int index) {
    // Tapping the tab already selected does nothing.
    if (index == selectedIndex_) {
        return;
    }
    // The stack and bar switch before routing, so the tap shows at once.
    actions_->guard(this, [this, index] {
        select(index);
        saveLastTabByIndex(index);
        goToTab(tabKey(index));
    });
}

// The index is not range-checked here; callers pass values from indexFromTab or the bar.
void MainShellScreen::select(int index) {
    selectedIndex_ = index;
    stack_->setCurrentIndex(index);
    bar_->setSelectedIndex(index);
}

void MainShellScreen::goToTab(const QString& key) {
    container_.read(appRouterProvider)->go(QStringLiteral("/main/") + key);
}
