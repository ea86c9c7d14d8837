/*
 * Provides the shared AppDatabase and pointers to its family and aid DAOs. The DAO providers watch
 * the database provider, so their pointers come from whatever database it currently holds.
 */
#pragma once

#include <memory>

#include "platform/providers/providers.h"
#include "src/data/local/db/app_database.h"
#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/dao/family_dao.h"

// The run's one database; closed when the container disposes it.
inline const vprov::Provider<std::shared_ptr<AppDatabase>> appDatabaseProvider(
    "appDatabaseProvider", [](vprov::Ref& ref) {
        std::shared_ptr<AppDatabase> db = openConnection();
        // Disposal blocks until the close has finished.
        ref.onDispose([db] { db->close().waitForFinished(); });
        return db;
    });

inline const vprov::Provider<FamilyDao*> familyDaoProvider(
    "familyDaoProvider",
    [](vprov::Ref& ref) { return &ref.watch(appDatabaseProvider)->familyDao(); });

inline const vprov::Provider<AidDao*> aidDaoProvider("aidDaoProvider", [](vprov::Ref& ref) {
    return &ref.watch(appDatabaseProvider)->aidDao();
});
