/*
 * Checks vprov::ProviderFamily and StateProviderFamily, where calling a family with an argument
 * returns a provider object. Equal arguments give the same object, and different arguments give
 * distinct providers. Each provider has its own cached value, invalidation and autoDispose
 * lifetime within a container.
 */
#include "platform/providers/providers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QString>

#include <map>
#include <optional>
#include <utility>

namespace {

TEST(ProviderFamilyTest, EqualArgumentsGiveTheSameProvider) {
    vprov::ProviderFamily<std::optional<QString>, vprov::Provider<QString>> family(
        "family", [](vprov::Ref&, const std::optional<QString>& key) {
            return key ? QStringLiteral("key: ") + *key : QStringLiteral("none");
        });
    vprov::ProviderContainer container;
    // Two differently constructed but equal QStrings map to one provider. An empty QString and
    // std::nullopt are different keys and stay apart.
    EXPECT_EQ(&family(QStringLiteral("a")), &family(QString::fromUtf8("a")));
    EXPECT_NE(&family(QStringLiteral("a")), &family(QStringLiteral("b")));
    EXPECT_NE(&family(QString()), &family(std::nullopt));
    EXPECT_EQ(container.read(family(QStringLiteral("a"))), QStringLiteral("key: a"));
    EXPECT_EQ(container.read(family(std::nullopt)), QStringLiteral("none"));
}

TEST(ProviderFamilyTest, ArgumentHashedByQHashOnly) {
    using Key = std::pair<QString, int>;
    std::map<Key, int> builds;
    // builds counts create calls per key; each key should build once however often it is read.
    vprov::ProviderFamily<Key, vprov::Provider<int>> family("family",
                                                            [&](vprov::Ref&, const Key& key) {
                                                                ++builds[key];
                                                                return key.second;
                                                            });
    vprov::ProviderContainer container;
    const Key first{QStringLiteral("2024-01-01"), 1};
    const Key second{QStringLiteral("2024-01-01"), 2};
    EXPECT_EQ(container.read(family(first)), 1);
    // A copy of first is an equal key, so this read hits the cached element and builds stays at 1.
    EXPECT_EQ(container.read(family(Key(first))), 1);
    EXPECT_EQ(container.read(family(second)), 2);
    EXPECT_EQ(builds[first], 1);
    EXPECT_EQ(builds[second], 1);
}

TEST(ProviderFamilyTest, MembersAreInvalidatedAndDroppedOnTheirOwn) {
    std::map<int, int> builds;
    std::map<int, int> disposals;
    vprov::StateProviderFamily<int, int> family(
        "family",
        [&](vprov::Ref& ref, const int& id) {
            ++builds[id];
            ref.onDispose([&disposals, id] { ++disposals[id]; });
            return id * 10;
        },
        {.autoDispose = true});
    vprov::ProviderContainer container;
    auto one = container.listen(family(1), [](const int&, const int&) {});
    auto two = container.listen(family(2), [](const int&, const int&) {});
    container.setState(family(1), 11);
    container.setState(family(2), 22);

    // Invalidating member 1 resets it to its create value 10, while member 2 keeps its set state
    // 22.
    container.invalidate(family(1));
    EXPECT_EQ(container.read(family(1)), 10);
    EXPECT_EQ(container.read(family(2)), 22);

    // Cancelling member 2's only listener disposes member 2 alone. Member 1's single disposal came
    // from the invalidate above, and member 2 rebuilds to 20 on the next read.
    two.cancel();
    EXPECT_EQ(disposals[2], 1);
    EXPECT_EQ(disposals[1], 1);
    EXPECT_EQ(container.read(family(2)), 20);
    EXPECT_EQ(builds[2], 2);
}

}  // namespace
