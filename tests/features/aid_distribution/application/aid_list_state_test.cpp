#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <algorithm>
#include <functional>

#include "src/features/aid_distribution/application/aid_list_state.h"

namespace {

using Rows = AidListState::Rows;

ScopedFamilyAidStatus row(qint64 id, const QString& name, const QString& headId,
                          bool received = false, bool paid = false) {
    ScopedFamilyAidStatus r;
    r.family.id = id;
    r.family.headName = name;
    r.family.headId = headId;
    r.received = received;
    r.paid = paid;
    return r;
}

QVector<qint64> idsOf(const Rows& rows) {
    QVector<qint64> ids;
    for (const ScopedFamilyAidStatus& r : rows) {
        ids.append(r.family.id);
    }
    return ids;
}

// The answer of a state that saw nothing before.
Rows freshListed(const Rows& scope, const QString& search) {
    AidListState fresh;
    fresh.setSearch(search);
    return fresh.listed(scope);
}

Rows scope() {
    return {
        row(1, QStringLiteral("ياسر"), QStringLiteral("400000001")),
        row(2, QStringLiteral("آمنة"), QStringLiteral("400000002")),
        row(3, QStringLiteral("أحمد"), QStringLiteral("400000003")),
        row(4, QStringLiteral("بلال"), QStringLiteral("٤١٠٠٠٠٠٠٤")),
        row(5, QStringLiteral("محمد"), QStringLiteral("200000005")),
        row(6, QStringLiteral("مُحَمَّد"), QStringLiteral("100000006")),
        row(8, QStringLiteral("عبد الله"), QStringLiteral("300000007")),
        row(7, QStringLiteral("عبدالله"), QStringLiteral("300000007")),
    };
}

TEST(AidListState, OrdersByTheNameKeyThenTheIdNumberThenTheFamily) {
    AidListState state;
    // احمد < امنه < بلال < عبدالله (twice: the same id number, so family 7 first) < محمد (id
    // number 1… before 2…) < ياسر.
    EXPECT_EQ(idsOf(state.listed(scope())), (QVector<qint64>{3, 2, 4, 7, 8, 6, 5, 1}));
}

TEST(AidListState, ListsTheFamiliesWhoseNameOrIdNumberHoldsTheSearch) {
    const struct {
        QString search;
        QVector<qint64> ids;
    } cases[] = {
        {QString(), {3, 2, 4, 7, 8, 6, 5, 1}}, {QStringLiteral("  احمد "), {3}},
        {QStringLiteral("امنة"), {2}},         {QStringLiteral("مُحمد"), {6, 5}},
        {QStringLiteral("عبد-الله"), {7, 8}},  {QStringLiteral("٤٠٠"), {3, 2, 1}},
        {QStringLiteral("410"), {4}},          {QStringLiteral("00000007"), {7, 8}},
        {QStringLiteral("xyz"), {}},
    };
    for (const auto& c : cases) {
        AidListState state;
        state.setSearch(c.search);
        EXPECT_EQ(idsOf(state.listed(scope())), c.ids) << qPrintable(c.search);
    }
}

TEST(AidListState, KeepsItsAnswerThroughEveryKindOfChangeToTheScope) {
    QObject releaseContext;
    AidListState state(&releaseContext);
    Rows rows = scope();
    const struct {
        const char* what;
        std::function<void(Rows&)> change;
        QString search;
    } steps[] = {
        {"first", [](Rows&) {}, QString()},
        {"a mark changed", [](Rows& r) { r[2].received = true; }, QString()},
        {"given in another order", [](Rows& r) { std::reverse(r.begin(), r.end()); }, QString()},
        {"a search letter", [](Rows&) {}, QStringLiteral("ا")},
        {"a mark under the search", [](Rows& r) { r[0].paid = true; }, QStringLiteral("ا")},
        {"a rename", [](Rows& r) { r[1].family.headName = QStringLiteral("إياد"); }, QString()},
        {"a new id number", [](Rows& r) { r[3].family.headId = QStringLiteral("0"); }, QString()},
        {"one more and one less",
         [](Rows& r) {
             r.removeAt(4);
             r.append(row(9, QStringLiteral("أسامة"), QStringLiteral("500000009")));
         },
         QString()},
        {"nothing left", [](Rows& r) { r.clear(); }, QString()},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(rows);
        state.setSearch(step.search);
        const Rows given = rows;  // a re-emission: a list of its own
        const Rows listed = state.listed(given);
        EXPECT_EQ(listed, freshListed(given, step.search));
        // The same list given again is answered from what was made for it.
        EXPECT_EQ(state.listed(given).constData(), listed.constData());
    }
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
}

TEST(AidListState, SearchesOtherRowsWithoutLosingTheListed) {
    AidListState state;
    state.setSearch(QStringLiteral("عبد"));
    const Rows rows = scope();
    EXPECT_EQ(idsOf(state.listed(rows)), (QVector<qint64>{7, 8}));
    const Rows some = {rows[6], rows[0], rows[7]};
    EXPECT_EQ(idsOf(state.searched(some)), (QVector<qint64>{7, 8}));
    EXPECT_EQ(idsOf(state.listed(rows)), (QVector<qint64>{7, 8}));
    Rows next = rows;
    next[7].received = true;
    EXPECT_EQ(state.listed(next), freshListed(next, QStringLiteral("عبد")));
}

TEST(AidListState, ASearchChangesOnlyByItsTrimmedTextAndGoesToTheFirstPage) {
    AidListState state;
    state.setPage(3);
    EXPECT_FALSE(state.setSearch(QStringLiteral("  ")));
    EXPECT_EQ(state.page(), 3);
    EXPECT_TRUE(state.setSearch(QStringLiteral(" علي ")));
    EXPECT_EQ(state.search(), QStringLiteral("علي"));
    EXPECT_EQ(state.page(), 0);
    state.setPage(2);
    EXPECT_FALSE(state.setSearch(QStringLiteral("علي  ")));
    EXPECT_EQ(state.page(), 2);
}

TEST(AidListState, PagesAreBroughtWithinTheRowsThereAre) {
    const struct {
        int count;
        int pageSize;
        int page;
        AidListState::PageRange range;
    } cases[] = {
        {0, 50, 0, {0, 1, 0, 0}},       {0, 50, 4, {0, 1, 0, 0}},
        {40, 50, 0, {0, 1, 0, 40}},     {50, 50, 1, {0, 1, 0, 50}},
        {51, 50, 1, {1, 2, 50, 51}},    {120, 25, 2, {2, 5, 50, 75}},
        {120, 25, 9, {4, 5, 100, 120}}, {120, 100, -3, {0, 2, 0, 100}},
    };
    for (const auto& c : cases) {
        AidListState state;
        state.setPageSize(c.pageSize);
        state.setPage(c.page);
        const AidListState::PageRange r = state.pageRange(c.count);
        SCOPED_TRACE(testing::Message()
                     << c.count << " rows, " << c.pageSize << " a page, page " << c.page);
        EXPECT_EQ(r.page, c.range.page);
        EXPECT_EQ(r.pages, c.range.pages);
        EXPECT_EQ(r.start, c.range.start);
        EXPECT_EQ(r.end, c.range.end);
        EXPECT_EQ(state.page(), c.page) << "the page asked for stays until it is set";
    }
    AidListState state;
    state.setPage(2);
    state.setPageSize(25);
    EXPECT_EQ(state.page(), 0);
    state.previousPage();
    EXPECT_EQ(state.page(), 0);
    state.nextPage();
    state.nextPage();
    EXPECT_EQ(state.page(), 2);
    state.previousPage();
    EXPECT_EQ(state.page(), 1);
    EXPECT_EQ(AidListState().pageSize(), 50);
}

TEST(AidListState, SelectionKeepsTheOrderOfSelecting) {
    AidListState state;
    const Rows rows = {row(1, QStringLiteral("أ"), QStringLiteral("1"), true, true),
                       row(2, QStringLiteral("ب"), QStringLiteral("2"), false, true),
                       row(3, QStringLiteral("ت"), QStringLiteral("3"), false, false),
                       row(4, QStringLiteral("ث"), QStringLiteral("4"), false, false)};
    state.toggle(3);
    state.toggle(9);  // not among the rows
    state.toggle(1);
    state.toggle(2);
    state.toggle(9);
    EXPECT_FALSE(state.selectionMode()) << "a box pressed leaves the mode as it was";
    EXPECT_EQ(state.selectedIds(), (QVector<qint64>{3, 1, 2}));
    EXPECT_TRUE(state.isSelected(1));
    EXPECT_FALSE(state.isSelected(4));
    EXPECT_EQ(state.selectedAmong(rows, 0, 2), 2);
    EXPECT_EQ(state.selectedAmong(rows, 2, 4), 1);
    const auto notReceived = [](const ScopedFamilyAidStatus& r) {
        return !r.received;
    };
    EXPECT_EQ(state.selectedWhere(rows, notReceived), (QVector<qint64>{3, 2}));
    EXPECT_EQ(state.selectedWhere(rows.mid(2), notReceived), (QVector<qint64>{3}));
    EXPECT_EQ(idsOf(state.selectedRows(rows)), (QVector<qint64>{1, 2, 3}));

    state.selectAll(rows.mid(1));
    EXPECT_TRUE(state.selectionMode());
    EXPECT_EQ(state.selectedIds(), (QVector<qint64>{2, 3, 4}));
    EXPECT_FALSE(state.isSelected(1));
    state.clearSelection();
    EXPECT_FALSE(state.selectionMode());
    EXPECT_TRUE(state.selectedIds().isEmpty());
    EXPECT_FALSE(state.isSelected(2));
    state.setSelectionMode(true);
    EXPECT_TRUE(state.selectionMode());
}

}  // namespace
