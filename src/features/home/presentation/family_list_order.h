#pragma once

#include <QString>
#include <QVector>

#include "src/data/local/models/family_with_filter_match.h"

namespace familylist {

// The key the family list orders head names by: trimmed; Arabic marks (U+0610–U+061A,
// U+064B–U+065F, U+0670, U+06D6–U+06ED) deleted; "أ", "إ", "آ" → "ا", "ى", "ئ" → "ي", "ة" → "ه";
// every run of white space one space. Shown names stay as stored.
QString normalizeArabic(const QString& text);

// The entries ordered ascending by the key of their head names, compared by UTF-16 code units.
// Each key is made once per entry rather than at every comparison; the order is the same.
QVector<FamilyWithFilterMatch> sortFamilyEntries(const QVector<FamilyWithFilterMatch>& entries);

}  // namespace familylist
