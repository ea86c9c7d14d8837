/*
 * Builds the comparison key for family head names and orders family entries by it. normalizeArabic
 * walks the trimmed text once, dropping marks found by isMark, folding letters through folded and
 * merging white space. sortFamilyEntries computes one key per entry, sorts a vector of indices by
 * those keys and then copies the entries out in that order.
 */
#include "src/features/home/presentation/family_list_order.h"

#include <algorithm>
#include <numeric>

namespace familylist {

namespace {

bool isMark(char16_t c) {
    return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
           (c >= 0x06D6 && c <= 0x06ED);
}

char16_t folded(char16_t c) {
    switch (c) {
        case u'أ':
        case u'إ':
        case u'آ':
            return u'ا';
        case u'ى':
        case u'ئ':
            return u'ي';
        case u'ة':
            return u'ه';
        default:
            return c;
    }
}

}  // namespace

QString normalizeArabic(const QString& text) {
    // Trimming happens before the loop, so leading and trailing white space never turns into a
    // space in the key.
    const QString trimmed = text.trimmed();
    QString out;
    out.reserve(trimmed.size());
    bool inSpace = false;
    for (const QChar ch : trimmed) {
        const char16_t c = ch.unicode();
        if (isMark(c)) {
            continue;
        }
        // Deleting a mark can bring two runs of white space together: they are one run.
        if (ch.isSpace()) {
            if (!inSpace) {
                out.append(QLatin1Char(' '));
                inSpace = true;
            }
            continue;
        }
        inSpace = false;
        out.append(QChar(folded(c)));
    }
    return out;
}

QVector<FamilyWithFilterMatch> sortFamilyEntries(const QVector<FamilyWithFilterMatch>& entries) {
    const int n = static_cast<int>(entries.size());
    QVector<QString> keys(n);
    for (int i = 0; i < n; ++i) {
        keys[i] = normalizeArabic(entries.at(i).family.headName);
    }
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // std::sort is not stable: "أحمد" and "احمد" fold to the same key, so those two entries may
    // come out in either order.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return keys.at(a) < keys.at(b); });
    QVector<FamilyWithFilterMatch> sorted;
    sorted.reserve(n);
    for (int i : order) {
        sorted.append(entries.at(i));
    }
    return sorted;
}

}  // namespace familylist
