/*
 * Keeps the aid list's sorted, searched and paged view of a scope, together with the selection.
 * listed() calls searched(), which calls sortScope(). sortScope tries two cheap paths before a
 * full sort: the same families in the same order reuse the last order, and the same families under
 * the same names in a new order are placed by their stored rank. Only after both fail does it
 * build keys, reusing any key whose texts still match. placeSorted writes sortedScope_, and
 * sortedKeys_ lines up with it index for index, which searched() relies on. Rows and keys that are
 * replaced go through retire, so large vectors can be freed off the UI thread.
 */
#include "src/features/aid_distribution/application/aid_list_state.h"

#include <QScopeGuard>
#include <algorithm>
#include <numeric>
#include <utility>

#include "platform/async/release_off_thread.h"
#include "src/core/utils/arabic_fold.h"

namespace {

// The register hands out an unchanged family as the record it sent before, so most texts are
// one storage; comparing that first keeps a re-emission from reading 20,000 names again.
bool sameText(const QString& a, const QString& b) {
    // An equal pointer and size mean the same shared storage, so the content compare is skipped;
    // otherwise a full compare decides.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

}  // namespace

// The context is held in a QPointer. If the context is destroyed first, retire() frees values in
// place instead.
AidListState::AidListState(QObject* releaseContext) : releaseContext_(releaseContext) {}

AidListState::~AidListState() = default;

template <class T>
void AidListState::retire(T value) {
    // With no context, the moved-in value is simply destroyed when this function returns.
    if (releaseContext_) {
        vasync::releaseOffThread(releaseContext_.data(), std::move(value));
    }
}

template <class T>
void AidListState::replace(T& slot, T value) {
    // The old value is swapped out of the slot and then retired, so the slot only ever holds the
    // new value.
    retire(std::exchange(slot, std::move(value)));
}

bool AidListState::setSearch(const QString& text) {
    const QString trimmed = text.trimmed();
    // The trimmed text is compared, so a trailing space neither resets the page nor invalidates
    // listed().
    if (trimmed == search_) {
        return false;
    }
    search_ = trimmed;
    page_ = 0;
    listedValid_ = false;
    return true;
}

const AidListState::Rows& AidListState::listed(const Rows& scope) {
    // This is an identity check, not a content check. The same shared vector is skipped, but a new
    // vector with equal rows is rebuilt. listed_ is computed from scope before listedScope_ takes
    // it.
    if (!listedValid_ || scope.constData() != listedScope_.constData() ||
        scope.size() != listedScope_.size()) {
        replace(listed_, searched(scope));
        replace(listedScope_, scope);
        listedValid_ = true;
    }
    return listed_;
}

void AidListState::sortScope(const Rows& rows) {
    // Skipped only when the very same vector, with the same data pointer and size, was sorted
    // last.
    if (scopeSorted_ && rows.constData() == scopeSource_.constData() &&
        rows.size() == scopeSource_.size()) {
        return;
    }
    // The old scope stays in `previous` for the first check below, and the scope guard retires it
    // on every return path.
    Rows previous = std::exchange(scopeSource_, rows);
    const auto retirePrevious = qScopeGuard([this, &previous] { retire(std::move(previous)); });
    scopeSorted_ = true;
    const qsizetype n = rows.size();
    // The same families given in the same order under the same names: nothing to look up.
    if (n == previous.size() && n == sortedOrder_.size()) {
        bool same = true;
        // Rows are compared by position, on the family id and the two texts the sort keys come
        // from.
        for (qsizetype i = 0; i < n && same; ++i) {
            const Family& now = rows[i].family;
            const Family& before = previous[i].family;
            same = now.id == before.id && sameText(now.headName, before.headName) &&
                   sameText(now.headId, before.headId);
        }
        if (same) {
            // sortedOrder_ still indexes rows correctly, since row i holds the same family as
            // before.
            placeSorted(rows, sortedOrder_);
            return;
        }
    }
    // The same families under the same names keep the order they had: a mark changed nothing
    // the order depends on.
    if (n == searchKeys_.size() && n == sortedScope_.size()) {
        // at[r] becomes the row index of the family ranked r, and -1 marks a rank not yet taken,
        // so two rows claiming one rank fail the check. For example, rows [a, b] with ranks a=1
        // and b=0 give at = [1, 0], which places b and then a.
        QVector<qsizetype> at(n, -1);
        bool same = true;
        for (qsizetype i = 0; i < n && same; ++i) {
            const Family& family = rows[i].family;
            const auto it = searchKeys_.constFind(family.id);
            same = it != searchKeys_.constEnd() && sameText(it->headName, family.headName) &&
                   sameText(it->headId, family.headId) && it->rank >= 0 && it->rank < n &&
                   at[it->rank] < 0;
            if (same) {
                at[it->rank] = i;
            }
        }
        if (same) {
            placeSorted(rows, at);
            return;
        }
    }
    // Full sort. A stored key is reused when its texts still match the row; otherwise both search
    // keys are built again with arabicSearchKey.
    QVector<SearchKey> rowKeys;
    rowKeys.reserve(n);
    for (const ScopedFamilyAidStatus& row : rows) {
        const Family& family = row.family;
        const auto it = searchKeys_.constFind(family.id);
        if (it != searchKeys_.constEnd() && sameText(it->headName, family.headName) &&
            sameText(it->headId, family.headId)) {
            rowKeys.append(*it);
        } else {
            rowKeys.append({family.headName, family.headId, arabicSearchKey(family.headName),
                            arabicSearchKey(family.headId)});
        }
    }
    QVector<qsizetype> order(n);
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Rows are ordered by folded name key, then by the raw id-number text, then by family id. The
    // family id makes the order total, so rows that compare equal on both texts still come out in
    // the same order every time.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        if (const int c = QString::compare(rowKeys[a].nameKey, rowKeys[b].nameKey); c != 0) {
            return c < 0;
        }
        const Family& fa = rows[a].family;
        const Family& fb = rows[b].family;
        if (const int c = QString::compare(fa.headId, fb.headId); c != 0) {
            return c < 0;
        }
        return fa.id < fb.id;
    });
    // The hash is rebuilt fresh, so families that left the scope drop their keys. Each key's rank
    // is set to its sorted position, for the second fast path.
    QHash<qint64, SearchKey> keys;
    keys.reserve(n);
    sortedKeys_.clear();
    sortedKeys_.reserve(n);
    for (qsizetype k = 0; k < n; ++k) {
        SearchKey& key = rowKeys[order[k]];
        key.rank = int(k);
        sortedKeys_.append(key);
        keys.insert(rows[order[k]].family.id, key);
    }
    searchKeys_ = std::move(keys);
    placeSorted(rows, order);
}

void AidListState::placeSorted(const Rows& rows, const QVector<qsizetype>& order) {
    // The order is stored for the first fast path, which reuses it when the same rows come again.
    sortedOrder_ = order;
    // The register lists the scope by head name already, so often it is in order as given.
    bool given = true;
    for (qsizetype k = 0; k < order.size() && given; ++k) {
        given = order[k] == k;
    }
    // For an identity order, the given vector is shared instead of its rows being copied.
    if (given) {
        replace(sortedScope_, rows);
        return;
    }
    Rows placed;
    placed.reserve(order.size());
    for (const qsizetype i : order) {
        placed.append(rows[i]);
    }
    replace(sortedScope_, std::move(placed));
}

AidListState::Rows AidListState::searched(const Rows& rows) {
    sortScope(rows);
    const QString queryKey = arabicSearchKey(search_);
    // An empty folded query returns the sorted scope itself, with no copy.
    if (queryKey.isEmpty()) {
        return sortedScope_;
    }
    QVector<qsizetype> hits;
    hits.reserve(sortedKeys_.size());
    // Index i of sortedKeys_ is the family at sortedScope_[i], so each hit indexes straight into
    // the sorted rows.
    for (qsizetype i = 0; i < sortedKeys_.size(); ++i) {
        const SearchKey& key = sortedKeys_[i];
        if (key.nameKey.contains(queryKey) || key.idKey.contains(queryKey)) {
            hits.append(i);
        }
    }
    // When every row matches, the shared sorted scope is returned instead of a copy.
    if (hits.size() == sortedScope_.size()) {
        return sortedScope_;
    }
    Rows out;
    out.reserve(hits.size());
    for (const qsizetype i : std::as_const(hits)) {
        out.append(sortedScope_[i]);
    }
    return out;
}

void AidListState::setPageSize(int size) {
    pageSize_ = size;
    page_ = 0;
}

void AidListState::previousPage() {
    page_ = std::max(0, page_ - 1);
}

void AidListState::nextPage() {
    // The page is not bounded here; pageRange() brings it back within range.
    ++page_;
}

AidListState::PageRange AidListState::pageRange(int count) const {
    PageRange range;
    // This is ceiling division with a minimum of one page: 101 rows at 50 per page give 3 pages,
    // and 0 rows give 1.
    range.pages = std::max(1, (count + pageSize_ - 1) / pageSize_);
    // page_ can run past the end, after nextPage() or when the list gets shorter. It is clamped
    // here but not stored: page_ 7 with 3 pages shows page 2, which covers rows [100, 101) of 101.
    range.page = std::clamp(page_, 0, range.pages - 1);
    range.start = range.page * pageSize_;
    range.end = std::min(range.start + pageSize_, count);
    return range;
}

void AidListState::toggle(qint64 familyId) {
    // selectedSet_ answers membership and selectedIds_ keeps the order of selection; both always
    // change together.
    if (selectedSet_.contains(familyId)) {
        selectedSet_.remove(familyId);
        selectedIds_.removeOne(familyId);
    } else {
        selectedSet_.insert(familyId);
        selectedIds_.append(familyId);
    }
}

void AidListState::selectAll(const Rows& rows) {
    selectedIds_.clear();
    selectedSet_.clear();
    for (const ScopedFamilyAidStatus& row : rows) {
        selectedIds_.append(row.family.id);
        selectedSet_.insert(row.family.id);
    }
    selectionMode_ = true;
}

void AidListState::clearSelection() {
    selectedIds_.clear();
    selectedSet_.clear();
    selectionMode_ = false;
}

int AidListState::selectedAmong(const Rows& rows, int start, int end) const {
    int count = 0;
    for (int i = start; i < end; ++i) {
        // The caller must keep [start, end) inside rows; a PageRange built from the same rows
        // meets that.
        count += selectedSet_.contains(rows[i].family.id) ? 1 : 0;
    }
    return count;
}

QVector<qint64> AidListState::selectedWhere(
    const Rows& rows, const std::function<bool(const ScopedFamilyAidStatus&)>& keep) const {
    // The given rows are indexed by family id, so the result follows selection order and skips
    // selected families that are not in these rows. With a repeated id, the last row wins.
    QHash<qint64, const ScopedFamilyAidStatus*> byId;
    for (const ScopedFamilyAidStatus& row : rows) {
        byId.insert(row.family.id, &row);
    }
    QVector<qint64> ids;
    for (qint64 id : selectedIds_) {
        const ScopedFamilyAidStatus* row = byId.value(id);
        if (row && keep(*row)) {
            ids.append(id);
        }
    }
    return ids;
}

AidListState::Rows AidListState::selectedRows(const Rows& rows) const {
    Rows out;
    // The walk goes over the rows, not the selection, so the result takes the rows' order.
    for (const ScopedFamilyAidStatus& row : rows) {
        if (selectedSet_.contains(row.family.id)) {
            out.append(row);
        }
    }
    return out;
}
