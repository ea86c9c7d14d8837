/*
 * Orders family entries by a key made from the head's name, either from scratch (sortedOrder,
 * sortFamilyEntries) or through OrderCache, which keeps the last result's ids, head names and
 * keyed items in display order between calls. OrderCache::order compares a new result with that
 * remembered one. It keeps the keyed items whose family and name are unchanged, with their
 * positions moved to the new result, and hands only new or renamed entries to place, which re-keys
 * them and merges them in. The remembered state is then rewritten from the new result, so each
 * call depends on the one before it until clear.
 */
#include "src/features/home/application/family_list_order.h"

#include <algorithm>
#include <numeric>

#include "src/core/utils/arabic_fold.h"

namespace familylist {

QVector<int> sortedOrder(const QVector<FamilyWithFilterMatch>& entries) {
    const int n = static_cast<int>(entries.size());
    QVector<QString> keys(n);
    for (int i = 0; i < n; ++i) {
        keys[i] = arabicOrderKey(entries.at(i).family.headName);
    }
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // std::sort is not stable, so entries whose keys are equal come out in no set order.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys.at(a) < keys.at(b); });
    return order;
}

QVector<FamilyWithFilterMatch> sortFamilyEntries(const QVector<FamilyWithFilterMatch>& entries) {
    QVector<FamilyWithFilterMatch> sorted;
    sorted.reserve(entries.size());
    for (int i : sortedOrder(entries)) {
        sorted.append(entries.at(i));
    }
    return sorted;
}

void OrderCache::clear() {
    ids_.clear();
    names_.clear();
    sorted_.clear();
    order_.clear();
}

QVector<int> OrderCache::order(const QVector<FamilyWithFilterMatch>& entries) {
    const int n = static_cast<int>(entries.size());
    const int before = static_cast<int>(ids_.size());
    // Ids are compared position by position, so the same families in another order count as
    // different and go through the remapping branch below.
    bool sameIds = n == before;
    for (int i = 0; sameIds && i < n; ++i) {
        sameIds = entries.at(i).family.id == ids_.at(i);
    }

    QVector<Item> kept;
    kept.reserve(n);
    QVector<int> placed;  // new or renamed: they need a key and a place
    // Positions still name the same families here, so sorted_ can be filtered as it stands; with
    // no renamed entry the cached order is returned without any key being made.
    if (sameIds) {
        QVector<bool> renamed(n, false);
        for (int i = 0; i < n; ++i) {
            if (entries.at(i).family.headName != names_.at(i)) {
                renamed[i] = true;
                placed.append(i);
            }
        }
        if (placed.isEmpty()) {
            return order_;
        }
        for (const Item& item : std::as_const(sorted_)) {
            if (!renamed.at(item.position)) {
                kept.append(item);
            }
        }
    } else {
        // Maps each id of the last result to its index there, to find where each surviving family
        // stood.
        QHash<qint64, int> previous;
        previous.reserve(before);
        for (int i = 0; i < before; ++i) {
            previous.insert(ids_.at(i), i);
        }
        // Where each family of the last result stands now, -1 when gone or renamed.
        QVector<int> now(before, -1);
        for (int i = 0; i < n; ++i) {
            const Family& f = entries.at(i).family;
            const int old = previous.value(f.id, -1);
            // A family is kept only if its id is found and its head name is unchanged; e.g. a
            // family moving from index 3 to index 5 with the same name sets now[3] = 5, while a
            // renamed or new one is queued for placing.
            if (old >= 0 && names_.at(old) == f.headName) {
                now[old] = i;
            } else {
                placed.append(i);
            }
        }
        // Walking sorted_ in its own order keeps kept sorted by key, which the binary insertion in
        // place relies on.
        for (const Item& item : std::as_const(sorted_)) {
            if (const int i = now.at(item.position); i >= 0) {
                kept.append(Item{item.key, i});
            }
        }
    }
    place(entries, std::move(kept), placed);

    // Remembered in the new result's own order, so the next call can compare position by position.
    ids_.resize(n);
    names_.resize(n);
    for (int i = 0; i < n; ++i) {
        ids_[i] = entries.at(i).family.id;
        names_[i] = entries.at(i).family.headName;
    }
    order_.resize(n);
    for (int k = 0; k < n; ++k) {
        order_[k] = sorted_.at(k).position;
    }
    return order_;
}

// A few new keys go into their places in the kept order; many are sorted in with it.
void OrderCache::place(const QVector<FamilyWithFilterMatch>& entries, QVector<Item> kept,
                       const QVector<int>& placed) {
    const auto byKey = [](const Item& a, const Item& b) {
        return a.key < b.key;
    };
    const int n = static_cast<int>(entries.size());
    // For n = 1000 the limit is max(16, 62) = 62 placed entries; up to that many are inserted one
    // by one, and more trigger one full sort of everything.
    if (placed.size() <= std::max(16, n / 16)) {
        for (int i : placed) {
            Item item{arabicOrderKey(entries.at(i).family.headName), i};
            // upper_bound puts a new key after any kept items with an equal key.
            kept.insert(std::upper_bound(kept.begin(), kept.end(), item, byKey), std::move(item));
        }
    } else {
        for (int i : placed) {
            kept.append(Item{arabicOrderKey(entries.at(i).family.headName), i});
        }
        std::sort(kept.begin(), kept.end(), byKey);
    }
    sorted_ = std::move(kept);
}

}  // namespace familylist
