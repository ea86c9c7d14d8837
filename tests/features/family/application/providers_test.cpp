/*
 * Checks that the provider container gives one family repository per database. Repeated reads
 * return the same repository over the current database. Invalidating the database provider yields
 * a new repository, and the old one's connection ends closed.
 */
#include <gtest/gtest.h>
#include <QFile>

#include "src/features/family/application/family_repository_providers.h"
#include "tests/support/async_wait.h"

TEST(FamilyRepositoryProvider, OneRepositoryPerDatabase) {
    QFile::remove(applicationDatabasePath());
    vprov::ProviderContainer container;
    const auto repo = container.read(familyRepositoryProvider);
    EXPECT_EQ(container.read(familyRepositoryProvider), repo);
    EXPECT_EQ(&repo->database(), container.read(appDatabaseProvider).get());
    EXPECT_EQ(testsupport::await(repo->getFamily(1)), std::nullopt);

    container.invalidate(appDatabaseProvider);
    const auto next = container.read(familyRepositoryProvider);
    EXPECT_NE(next, repo);
    EXPECT_EQ(&next->database(), container.read(appDatabaseProvider).get());
    EXPECT_TRUE(repo->database().connection().isClosed());
    container.dispose();
}
