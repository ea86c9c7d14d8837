#pragma once

#include <memory>

#include "platform/providers/providers.h"
#include "platform/router/router.h"

// The application's router: every screen's route, matched in order (so "/family/new" is never
// read as a family id), the Arabic error page, and "/splash" as the first location. The
// container must outlive the router.
std::shared_ptr<vrouter::Router> buildAppRouter(vprov::ProviderContainer& container);
