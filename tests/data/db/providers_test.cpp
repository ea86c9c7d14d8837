/*
 * Checks that one provider container hands out a single database and the same accessor objects,
 * that no file exists until a first statement runs, and that disposing the container closes the
 * connection.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QStandardPaths>

#include "src/data/local/db/database_providers.h"
#include "tests/support/async_wait.h"

TEST(DatabaseProviders, OneDatabaseAndTheSameAccessorsClosedWithTheContainer) {
    QFile::remove(applicationDatabasePath());
    vprov::ProviderContainer container;
    auto db = container.read(appDatabaseProvider);
    EXPECT_EQ(container.read(appDatabaseProvider), db);
    EXPECT_EQ(container.read(familyDaoProvider), container.read(familyDaoProvider));
    EXPECT_EQ(container.read(aidDaoProvider), &db->aidDao());
    // The file was deleted at the start, so its absence here shows that reading the providers
    // alone does not create it.
    EXPECT_FALSE(QFile::exists(applicationDatabasePath()));
    testsupport::await(db->connection().execute(QStringLiteral("SELECT 1")));
    EXPECT_TRUE(QFile::exists(applicationDatabasePath()));
    container.dispose();
    EXPECT_TRUE(db->connection().isClosed());
}
