/*
 * Builds the application router. appRoutes pairs each path with a builder that creates its screen
 * over the shared container. buildAppRouter adds "/splash" as the first location and an error page
 * whose way back returns there. Every builder captures the container by reference, so the
 * container must outlive the router. Path parameters such as :tab and :id come from the route
 * state each builder receives.
 */
#include "src/core/navigation/app_router_provider.h"

#include <QPointer>

#include "platform/router/parse_id.h"
#include "src/app/router/app_error_page.h"
#include "src/features/about/presentation/about_screen.h"
#include "src/features/aid_distribution/presentation/aid_distribution_screen.h"
#include "src/features/dashboard/presentation/dashboard_screen.h"
#include "src/features/family/presentation/add_family_screen.h"
#include "src/features/family/presentation/family_details_screen.h"
#include "src/features/home/presentation/family_list_screen.h"
#include "src/features/import_export/presentation/settings_export_screen.h"
#include "src/features/import_export/presentation/settings_import_export_screen.h"
#include "src/features/main/presentation/main_shell_screen.h"
#include "src/features/onboarding/presentation/onboarding_screen.h"
#include "src/features/search/presentation/search_screen.h"
#include "src/features/settings/presentation/settings_screen.h"
#include "src/features/sms_batch/presentation/sms_batch_screen.h"
#include "src/features/splash/presentation/splash_screen.h"

namespace {

using vrouter::Route;
using vrouter::RouteState;

// One page key shared by every main shell location.
const QString kMainShellPageKey = QStringLiteral("mainShell");

QList<Route> appRoutes(vprov::ProviderContainer& c) {
    // Both /main routes report this same key whatever the state, so "/main" and "/main/x" give the
    // router one page key.
    const auto mainShellKey = [](const RouteState&) {
        return kMainShellPageKey;
    };
    return {
        {QStringLiteral("/splash"),
         [&c](const RouteState&, QWidget* parent) {
             return new SplashScreen(c, parent);
         }},
        {QStringLiteral("/onboarding"),
         [&c](const RouteState& state, QWidget* parent) {
             // The replay query parameter is passed through as text; what it changes is up to the
             // screen.
             return new OnboardingScreen(c, state.queryParameters.value(QStringLiteral("replay")),
                                         parent);
         }},
        {QStringLiteral("/main"),
         [&c](const RouteState&, QWidget* parent) {
             // Plain /main opens the shell on its default tab.
             return new MainShellScreen(c, QString::fromLatin1(MainShellScreen::kDefaultTab),
                                        parent);
         },
         mainShellKey},
        {QStringLiteral("/main/:tab"),
         [&c](const RouteState& state, QWidget* parent) {
             // A missing tab parameter falls back to the default tab, as with plain /main.
             return new MainShellScreen(
                 c,
                 state.pathParameters.value(QStringLiteral("tab"),
                                            QString::fromLatin1(MainShellScreen::kDefaultTab)),
                 parent);
         },
         mainShellKey},
        {QStringLiteral("/settings"),
         [&c](const RouteState&, QWidget* parent) {
             return new SettingsScreen(c, false, parent);
         }},
        {QStringLiteral("/about"),
         [&c](const RouteState&, QWidget* parent) {
             return new AboutScreen(c, parent);
         }},
        {QStringLiteral("/settings-import-export"),
         [&c](const RouteState&, QWidget* parent) {
             return new SettingsImportExportScreen(c, parent);
         }},
        {QStringLiteral("/settings-export"),
         [&c](const RouteState&, QWidget* parent) {
             return new SettingsExportScreen(c, parent);
         }},
        {QStringLiteral("/home"),
         [&c](const RouteState&, QWidget* parent) {
             return new FamilyListScreen(c, false, parent);
         }},
        {QStringLiteral("/dashboard"),
         [&c](const RouteState&, QWidget* parent) {
             return new DashboardScreen(c, false, parent);
         }},
        {QStringLiteral("/search"),
         [&c](const RouteState&, QWidget* parent) {
             return new SearchScreen(c, parent);
         }},
        {QStringLiteral("/aid-distribution"),
         [&c](const RouteState&, QWidget* parent) {
             return new AidDistributionScreen(c, false, parent);
         }},
        {QStringLiteral("/sms-batch"),
         [&c](const RouteState&, QWidget* parent) {
             return new SmsBatchScreen(c, parent);
         }},
        {QStringLiteral("/family/new"),
         [&c](const RouteState&, QWidget* parent) {
             // No id here; the /family/:id/edit route builds the same screen with the id parsed
             // from the path.
             return new AddFamilyScreen(c, std::nullopt, parent);
         }},
        {QStringLiteral("/family/:id"),
         [&c](const RouteState& state, QWidget* parent) {
             // The id is read from the :id path segment through idParameter.
             return new FamilyDetailsScreen(c, vrouter::idParameter(state, QStringLiteral("id")),
                                            parent);
         }},
        {QStringLiteral("/family/:id/edit"),
         [&c](const RouteState& state, QWidget* parent) {
             return new AddFamilyScreen(c, vrouter::idParameter(state, QStringLiteral("id")),
                                        parent);
         }},
    };
}

}  // namespace

std::shared_ptr<vrouter::Router> buildAppRouter(vprov::ProviderContainer& container) {
    vrouter::RouterConfig config;
    config.routes = appRoutes(container);
    config.initialLocation = QStringLiteral("/splash");
    // The error page's builder also captures the container by reference.
    config.errorPageBuilder = [&container](const RouteState& state, const std::exception_ptr& error,
                                           QWidget* parent) -> QWidget* {
        // The way back cannot hold the router that is still being built. It reads the router from
        // appRouterProvider at click time and goes to /splash, the same first location.
        return new AppErrorPage(
            state, error,
            [&container] { container.read(appRouterProvider)->go(QStringLiteral("/splash")); },
            parent);
    };
    // The config moves into the router; the routes are only builders, so no screen is created
    // here.
    return std::make_shared<vrouter::Router>(std::move(config));
}
