#pragma once

#include <memory>

#include "platform/providers/providers.h"
#include "platform/router/router.h"
#include "src/app/router/app_router.h"

// Lives as long as the container.
inline const vprov::Provider<std::shared_ptr<vrouter::Router>> appRouterProvider(
    "appRouterProvider", [](vprov::Ref& ref) { return buildAppRouter(ref.container()); });
