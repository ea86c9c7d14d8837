#pragma once

#include <QHash>
#include <QString>
#include <QVector>

#include "src/data/local/models/family_with_filter_match.h"

namespace familylist {

// The positions of the entries ordered ascending by the key of their head names (arabicOrderKey,
// src/core/utils/arabic_fold.h), compared by UTF-16 code units. Each key is made once per entry
// rather than at every comparison; the order is the same.
QVector<int> sortedOrder(const QVector<FamilyWithFilterMatch>& entries);

// The entries themselves in that order.
QVector<FamilyWithFilterMatch> sortFamilyEntries(const QVector<FamilyWithFilterMatch>& entries);

// sortedOrder for a live list that is given again after every write: a result whose families
// and head names are those of the last one keeps its order at once, and one that differs in a
// few families has only those re-keyed and placed, so that a large register is not sorted
// anew after each change. Gives the same order as sortedOrder, up to entries of equal key.
class OrderCache {
  public:
    QVector<int> order(const QVector<FamilyWithFilterMatch>& entries);
    void clear();

  private:
    struct Item {
        QString key;
        int position = 0;  // in the result it was made for
    };

    void place(const QVector<FamilyWithFilterMatch>& entries, QVector<Item> kept,
               const QVector<int>& placed);

    // The last result's ids and head names in its own order, and its items in display order.
    // Positions of the last result stay valid for the next one while the ids stand where they
    // stood, which a write to a family's other columns does not change.
    QVector<qint64> ids_;
    QVector<QString> names_;
    QVector<Item> sorted_;
    QVector<int> order_;
};

}  // namespace familylist
