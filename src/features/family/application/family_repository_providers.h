/*
 * Builds the repository from the database that appDatabaseProvider gives, so any component reading
 * this provider shares that repository until the database changes.
 */
#pragma once

#include <memory>

#include "platform/providers/providers.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository.h"

// A new database gives a new repository.
inline const vprov::Provider<std::shared_ptr<FamilyRepository>> familyRepositoryProvider(
    "familyRepositoryProvider", [](vprov::Ref& ref) {
        return std::make_shared<FamilyRepository>(ref.watch(appDatabaseProvider));
    });
