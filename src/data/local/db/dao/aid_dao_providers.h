/*
 * Declares two providers. Each builds its DAO with makeOverDatabase from the database read through
 * appDatabaseProvider: one for aid scopes and one for aid targets.
 */
#pragma once

#include <memory>

#include "platform/providers/providers.h"
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"
#include "src/data/local/db/dao/aid_target_dao.h"
#include "src/data/local/db/dao/over_database.h"
#include "src/data/local/db/database_providers.h"

inline const vprov::Provider<std::shared_ptr<AidDistributionScopeDao>> aidScopeDaoProvider(
    "aidScopeDaoProvider", [](vprov::Ref& ref) {
        return makeOverDatabase<AidDistributionScopeDao>(ref.watch(appDatabaseProvider));
    });

inline const vprov::Provider<std::shared_ptr<AidTargetDao>> aidTargetDaoProvider(
    "aidTargetDaoProvider",
    [](vprov::Ref& ref) { return makeOverDatabase<AidTargetDao>(ref.watch(appDatabaseProvider)); });
