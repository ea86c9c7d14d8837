/*
 * Checks that applyUpdateRules extends a list of table updates by following every rule whose
 * source matches an entry, through chains and a cycle, and keeps each table and kind pair only
 * once. A rule matches when its source kind equals the entry's kind. An entry with no kind matches
 * every rule of its table.
 */
#include <gtest/gtest.h>

#include "platform/sqlite/table_update.h"

using namespace vsql;

TEST(UpdateRules, ExtendAlongChainsAndRespectKinds) {
    // The three rules chain A to B to C and back to A. With A Delete as input, C's rule would add
    // A Delete a second time, but the expected output holds it once, so the walk stops at the
    // cycle.
    const QVector<UpdateRule> rules = {
        {QStringLiteral("A"), UpdateKind::Delete, QStringLiteral("B"), UpdateKind::Delete},
        {QStringLiteral("B"), UpdateKind::Delete, QStringLiteral("C"), UpdateKind::Delete},
        {QStringLiteral("C"), std::nullopt, QStringLiteral("A"), UpdateKind::Delete},
    };
    // Each case gives an input list and the exact output list, order included. New entries follow
    // the input in the order the chain reaches them. In the third case, B Delete is added beside B
    // with no kind because the two entries differ.
    struct Case {
        TableUpdates in;
        TableUpdates out;
    } cases[] = {
        {{{QStringLiteral("A"), UpdateKind::Delete}},
         {{QStringLiteral("A"), UpdateKind::Delete},
          {QStringLiteral("B"), UpdateKind::Delete},
          {QStringLiteral("C"), UpdateKind::Delete}}},
        {{{QStringLiteral("A"), UpdateKind::Insert}}, {{QStringLiteral("A"), UpdateKind::Insert}}},
        // An entry without a kind meets every rule of its table.
        {{{QStringLiteral("B"), std::nullopt}},
         {{QStringLiteral("B"), std::nullopt},
          {QStringLiteral("C"), UpdateKind::Delete},
          {QStringLiteral("A"), UpdateKind::Delete},
          {QStringLiteral("B"), UpdateKind::Delete}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(applyUpdateRules(c.in, rules), c.out);
    }
}
