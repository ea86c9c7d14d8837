/*
 * Checks that family entries are ordered by the Arabic order key of the head name rather than by
 * raw code units. It also checks that sorting returns a new vector in which each entry keeps its
 * matches. Last, it checks that OrderCache gives the same order as a full sort while the list is
 * renamed, grown, shrunk and reversed between calls. The helpers build entries with ids counting
 * from 1 and read the head names back in order.
 */
#include "src/features/home/application/family_list_order.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "src/core/utils/arabic_fold.h"

namespace {

using familylist::sortFamilyEntries;

// Ids count up from 1 in the order of the names, so a repeated name still gets its own id; the
// third name gets id 3.
QVector<FamilyWithFilterMatch> entries(const QStringList& names) {
    QVector<FamilyWithFilterMatch> list;
    qint64 id = 1;
    for (const QString& name : names) {
        FamilyWithFilterMatch e;
        e.family.id = id++;
        e.family.headName = name;
        list.append(e);
    }
    return list;
}

QStringList namesOf(const QVector<FamilyWithFilterMatch>& list) {
    QStringList names;
    for (const auto& e : list) {
        names << e.family.headName;
    }
    return names;
}

TEST(FamilyListOrder, SortsByTheKeyNotByTheStoredName) {
    // Stored order by code unit would put آ (U+0622) before أ (U+0623): آمنة, أحمد, ...
    const auto sorted =
        sortFamilyEntries(entries({QStringLiteral("ياسر"), QStringLiteral("آمنة"),
                                   QStringLiteral("بلال"), QStringLiteral("أحمد")}));
    EXPECT_EQ(namesOf(sorted), (QStringList{QStringLiteral("أحمد"), QStringLiteral("آمنة"),
                                            QStringLiteral("بلال"), QStringLiteral("ياسر")}));
}

// The two equal head names get ids 1 and 3, and only id 1 carries a match, so the loop below sees
// the match stay with its own family and not move to its namesake.
TEST(FamilyListOrder, KeepsEveryEntryWithItsMatchesAndLeavesTheInputAlone) {
    auto input = entries({QStringLiteral("هدى"), QStringLiteral("إياد"), QStringLiteral("هدى")});
    input[0].matches.append(FilterMatchPerson{QStringLiteral("سعاد"), QStringLiteral("123456789"),
                                              QStringLiteral("ابنة"), 7});
    const auto copy = input;
    const auto sorted = sortFamilyEntries(input);
    // Comparing with a copy made before the call shows that the sort builds a new vector and
    // leaves its argument untouched.
    EXPECT_EQ(input, copy);
    ASSERT_EQ(sorted.size(), 3);
    EXPECT_EQ(sorted[0].family.headName, QStringLiteral("إياد"));
    int withMatches = 0;
    for (const auto& e : sorted) {
        withMatches += e.matches.isEmpty() ? 0 : 1;
        if (!e.matches.isEmpty()) {
            EXPECT_EQ(e.family.id, 1);
        }
    }
    EXPECT_EQ(withMatches, 1);
    EXPECT_TRUE(sortFamilyEntries({}).isEmpty());
}

// The head names in the displayed order the cache gives, checked to be a sorted permutation.
QStringList shownBy(familylist::OrderCache& cache, const QVector<FamilyWithFilterMatch>& list) {
    const QVector<int> order = cache.order(list);
    EXPECT_EQ(order.size(), list.size());
    QStringList names;
    // A valid order is a permutation: once sorted it must read 0, 1, …, n−1, so no index is
    // missing or repeated. While walking it in display order, the keys must never fall.
    QVector<int> seen = order;
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i], i) << "every position once";
    }
    QString previousKey;
    for (int i : order) {
        names << list.at(i).family.headName;
        const QString key = arabicOrderKey(list.at(i).family.headName);
        EXPECT_LE(previousKey, key);
        previousKey = key;
    }
    return names;
}

TEST(FamilyListOrderCache, FollowsAResultThroughRenamesAdditionsRemovalsAndReorders) {
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        // 7919 leaves 919 modulo 1000, and 919 shares no factor with 1000, so the 300 numbers are
        // distinct and scattered: i=1 gives 0919, i=2 gives 0838.
        names << QStringLiteral("اسم %1").arg((i * 7919) % 1000, 4, 10, QLatin1Char('0'));
    }
    QVector<FamilyWithFilterMatch> list = entries(names);
    familylist::OrderCache cache;
    const QStringList first = shownBy(cache, list);
    EXPECT_EQ(first, namesOf(sortFamilyEntries(list)));
    EXPECT_EQ(shownBy(cache, list), first) << "the same result again";

    // These renames move one entry to the front and one to the back of the key order, as the next
    // checks require.
    list[10].family.headName = QStringLiteral("أ أول الأسماء");
    list[200].family.headName = QStringLiteral("ي آخر الأسماء");
    const QStringList renamed = shownBy(cache, list);
    EXPECT_EQ(renamed.first(), QStringLiteral("أ أول الأسماء"));
    EXPECT_EQ(renamed.last(), QStringLiteral("ي آخر الأسماء"));

    FamilyWithFilterMatch added;
    added.family.id = 1000;
    added.family.headName = QStringLiteral("اسم 0500 جديد");
    // Prepending shifts every index by one, and the second removal counts from the list already
    // shortened by the first.
    list.prepend(added);
    list.removeAt(50);
    list.removeAt(60);
    EXPECT_EQ(shownBy(cache, list), namesOf(sortFamilyEntries(list)));

    std::reverse(list.begin(), list.end());
    EXPECT_EQ(shownBy(cache, list), namesOf(sortFamilyEntries(list))) << "same families, new order";

    for (int i = 0; i < list.size(); i += 2) {
        list[i].family.headName = QStringLiteral("بديل %1").arg(i);
    }
    EXPECT_EQ(shownBy(cache, list), namesOf(sortFamilyEntries(list))) << "many changes";

    // The order must shrink along with the list, and an empty list gives an empty order.
    list.resize(3);
    EXPECT_EQ(shownBy(cache, list).size(), 3);
    EXPECT_TRUE(cache.order({}).isEmpty());
}

}  // namespace
