#pragma once

#include <memory>

#include "platform/providers/providers.h"
#include "platform/router/router.h"

// The application's router: every screen's route, matched in order (so "/family/new" is never
// read as a family id), the Arabic error page, and "/splash" as the first location. Built by the
// application (src/app/router/app_router.cpp), so that screens navigate without knowing the
// route table. The container must outlive the router.
std::shared_ptr<vrouter::Router> buildAppRouter(vprov::ProviderContainer& container);

// Lives as long as the container.
inline const vprov::Provider<std::shared_ptr<vrouter::Router>> appRouterProvider(
    "appRouterProvider", [](vprov::Ref& ref) { return buildAppRouter(ref.container()); });
