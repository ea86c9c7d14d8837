/*
 * Finds which sheet row holds the column headers and which column feeds each import field. Header
 * texts are folded with arabicHeaderKey and compared with each field's synonyms, first word for
 * word and then by containment, and row-number columns never match. _detectHeader tries each
 * non-empty row among the first 81, needs a head name and at least one id column, and keeps the
 * best-scoring row. _suggestMapping maps a known header row the same way. Head id and spouse
 * columns are chosen by scores built from words in the header and from nearness to related
 * columns.
 */
#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "src/core/utils/arabic_fold.h"
#include "src/services/excel_import_service.h"

namespace {

const QStringList& synonymsOf(ImportField field) {
    return importFieldInfo(field).synonyms;
}

// The union of every field's synonyms, built on the first call and reused; a key found here names
// some field word for word.
const QSet<QString>& everySynonym() {
    static const QSet<QString> all = [] {
        QSet<QString> set;
        for (const ImportFieldInfo& field : importFields()) {
            for (const QString& synonym : field.synonyms) {
                set.insert(synonym);
            }
        }
        return set;
    }();
    return all;
}

const QStringList& headNameCandidates() {
    return synonymsOf(ImportField::headName);
}
const QStringList& headIdCandidates() {
    return synonymsOf(ImportField::headId);
}
const QStringList& phoneCandidates() {
    return synonymsOf(ImportField::phone);
}
const QStringList& altPhoneCandidates() {
    return synonymsOf(ImportField::altPhone);
}
const QStringList& spouseNameCandidates() {
    return synonymsOf(ImportField::spouseName);
}
const QStringList& spouseIdCandidates() {
    // Extra spellings are appended to the field's own synonyms, and the combined list is built
    // once on first use.
    static const QStringList candidates =
        synonymsOf(ImportField::spouseId) +
        QStringList{QStringLiteral("رقمالهويه"), QStringLiteral("رقمهويه"), QStringLiteral("هويه"),
                    QStringLiteral("الهويه")};
    return candidates;
}

bool containsAny(const QString& key, std::initializer_list<const char16_t*> parts) {
    // True when the key contains any of the fragments as a substring; an empty fragment list gives
    // false.
    return std::any_of(parts.begin(), parts.end(), [&](const char16_t* part) {
        return key.contains(QString::fromUtf16(part));
    });
}

// A header that names one of the candidates word for word. Checked before containment, so that
// "اسم رب الأسرة" wins the head name over an id column whose header merely contains "رب الأسرة".
bool equalsCandidate(const QString& key, const QStringList& candidates) {
    // An empty key never counts, even if a candidate list held an empty string.
    return !key.isEmpty() && candidates.contains(key);
}

// A header that names another field word for word belongs to that field, whatever it contains.
bool namesAnotherField(const QString& key, const QStringList& candidates) {
    // A key that is a synonym of both this field and another still counts as this field's.
    return everySynonym().contains(key) && !candidates.contains(key);
}

bool hasCells(const ExcelRow& row) {
    // A row counts when any cell is present at all, even if its text is empty; hasText in the
    // import run is stricter.
    return std::any_of(row.begin(), row.end(), [](const auto& cell) { return cell.has_value(); });
}

// Takes the texts by value. A column out of range, such as -1 for a head name that was not found,
// leaves them unchanged. Blanking the head name keeps the scorers from picking that column.
QStringList withColumnBlank(QStringList texts, int column) {
    if (column >= 0 && column < texts.size()) {
        texts[column].clear();
    }
    return texts;
}

// Keeps the entries whose column is not listed. Passing -1 for a column that was not found removes
// nothing, because no entry has column -1.
QVector<QPair<QString, int>> withoutColumn(const QVector<QPair<QString, int>>& keyColumns,
                                           std::initializer_list<int> columns) {
    QVector<QPair<QString, int>> kept;
    for (const auto& entry : keyColumns) {
        if (std::find(columns.begin(), columns.end(), entry.second) == columns.end()) {
            kept.append(entry);
        }
    }
    return kept;
}

// Converts between the -1 convention of _findHeaderCol and the optional results of the scorers;
// any negative column becomes nullopt.
int orMinusOne(std::optional<int> column) {
    return column.value_or(-1);
}
std::optional<int> orNone(int column) {
    return column >= 0 ? std::optional<int>(column) : std::nullopt;
}

}  // namespace

// Produces the text used for both header keys and row values. An absent cell gives an empty
// string, a boolean gives 1 or 0, and a number goes through _formatNumericCell. Text, error and
// date cells give their stored text.
QString ExcelImportService::_cellText(const std::optional<vxlsx::XlsxCell>& cell) {
    if (!cell) {
        return {};
    }
    switch (cell->kind) {
        case vxlsx::XlsxCell::Kind::Boolean:
            return cell->boolean ? QStringLiteral("1") : QStringLiteral("0");
        case vxlsx::XlsxCell::Kind::Number:
            return _formatNumericCell(cell->number);
        case vxlsx::XlsxCell::Kind::Text:
        case vxlsx::XlsxCell::Kind::Error:
        case vxlsx::XlsxCell::Kind::Date:
            break;
    }
    return cell->text;
}

QString ExcelImportService::_formatNumericCell(double value) {
    // Finite whole numbers below 1e15 in magnitude print as integers, so 12345.0 becomes 12345.
    // Everything else uses the shortest round-trip form of std::to_chars, so 2.5 stays 2.5 and
    // 1e20 becomes 1e+20.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15) {
        return QString::number(static_cast<qint64>(value));
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

// A key matches when it equals a synonym, or when both are at least two characters long and either
// contains the other. A one-character key therefore matches only an identical synonym. Empty keys
// and row-number keys never match.
bool ExcelImportService::_matchesHeaderKey(const QString& key, const QStringList& synonyms) {
    if (key.isEmpty() || _isLikelySerialColumn(key)) {
        return false;
    }
    for (const QString& synonym : synonyms) {
        if (synonym.isEmpty()) {
            continue;
        }
        if (key == synonym) {
            return true;
        }
        if (key.size() >= 2 && synonym.size() >= 2 &&
            (key.contains(synonym) || synonym.contains(key))) {
            return true;
        }
    }
    return false;
}

bool ExcelImportService::_isLikelySerialColumn(const QString& key) {
    // Keys that mark a row-number column. The empty key also counts, so callers can reject both
    // with one test.
    static const QSet<QString> serials{QStringLiteral("#"), QStringLiteral("م"),
                                       QStringLiteral("no"), QStringLiteral("num"),
                                       QStringLiteral("serial")};
    return key.isEmpty() || serials.contains(key);
}

bool ExcelImportService::_isAltPhoneHeader(const QString& key) {
    // These fragments mark a second-phone header. In _suggestMapping such columns go to the second
    // phone first and are kept from every other field.
    return containsAny(key, {u"جوال2", u"هاتف2", u"جوالبديل", u"هاتفبديل", u"altphone"});
}

// Returns the column nearest the target, or -1 for an empty list. Only a strictly smaller distance
// replaces, so a tie keeps the earlier entry: for columns {2, 6} and target 4, both are 2 away and
// 2 is returned.
int ExcelImportService::_pickNearest(const QVector<int>& columns, int target) {
    int best = -1;
    int bestDistance = 0;
    for (const int column : columns) {
        const int distance = std::abs(column - target);
        if (best < 0 || distance < bestDistance) {
            best = column;
            bestDistance = distance;
        }
    }
    return best;
}

// Makes two passes over the distinct keys in column order. The first looks for an exact candidate.
// The second uses containment and skips keys that are exactly another field's synonym. Returns -1
// when neither pass finds a column.
int ExcelImportService::_findHeaderCol(const QVector<QPair<QString, int>>& keyColumns,
                                       const QStringList& candidates) {
    for (const auto& [key, column] : keyColumns) {
        if (!_isLikelySerialColumn(key) && equalsCandidate(key, candidates)) {
            return column;
        }
    }
    for (const auto& [key, column] : keyColumns) {
        if (!namesAnotherField(key, candidates) && _matchesHeaderKey(key, candidates)) {
            return column;
        }
    }
    return -1;
}

// Scores each column whose key matches a head id synonym and keeps the best. A '2' adds 30, either
// fragment of the first list adds 12, a spouse fragment takes away 40, and the column index is
// subtracted. For example, a key with a fragment of the first list at column 3 scores 12 - 3 = 9,
// and one with a spouse fragment at column 1 scores -41. On a tie the earlier column is kept.
std::optional<int> ExcelImportService::_bestHeadIdColumn(const QStringList& texts) {
    std::optional<int> best;
    // The starting score is far below any reachable score, so the first matching column is always
    // taken.
    int bestScore = -(1 << 30);
    for (int column = 0; column < texts.size(); ++column) {
        const QString key = arabicHeaderKey(texts.at(column));
        if (!_matchesHeaderKey(key, headIdCandidates())) {
            continue;
        }
        int score = key.contains(QLatin1Char('2')) ? 30 : 0;
        if (containsAny(key, {u"رب", u"معيل"})) {
            score += 12;
        }
        if (containsAny(key, {u"زوج", u"wife", u"husband"})) {
            score -= 40;
        }
        score -= column;
        if (score > bestScore) {
            bestScore = score;
            best = column;
        }
    }
    return best;
}

// Skips the head id column. A key containing the spouse fragment scores 30 and any other match
// scores 10, minus the distance from the head id column. With the head id at 2, a spouse-fragment
// column at 3 scores 29 and a plain match at 7 scores 5. The first match is always taken, and only
// a higher score replaces it.
std::optional<int> ExcelImportService::_bestSpouseNameColumn(const QStringList& texts,
                                                             std::optional<int> headIdColumn) {
    std::optional<int> best;
    int bestScore = 0;
    for (int column = 0; column < texts.size(); ++column) {
        if (headIdColumn == column) {
            continue;
        }
        const QString key = arabicHeaderKey(texts.at(column));
        if (!_matchesHeaderKey(key, spouseNameCandidates())) {
            continue;
        }
        int score = key.contains(QStringLiteral("زوج")) ? 30 : 10;
        if (headIdColumn) {
            score -= std::abs(column - *headIdColumn);
        }
        if (!best || score > bestScore) {
            bestScore = score;
            best = column;
        }
    }
    return best;
}

// Skips the head id column. A spouse word adds 25, and a '2' without the spouse fragment takes
// away 25. Nearness then adds up to 15 relative to the spouse name column or, when there is none,
// up to 8 relative to the head id. With the spouse name at 4, a spouse-worded id at 5 scores 25 +
// 14 = 39, and a plain id at 9 scores 10.
std::optional<int> ExcelImportService::_bestSpouseIdColumn(const QStringList& texts,
                                                           std::optional<int> headIdColumn,
                                                           std::optional<int> spouseNameColumn) {
    std::optional<int> best;
    int bestScore = 0;
    for (int column = 0; column < texts.size(); ++column) {
        if (headIdColumn == column) {
            continue;
        }
        const QString key = arabicHeaderKey(texts.at(column));
        if (!_matchesHeaderKey(key, spouseIdCandidates())) {
            continue;
        }
        const bool namesSpouse = containsAny(key, {u"زوج", u"wife", u"husband"});
        int score = namesSpouse ? 25 : 0;
        if (key.contains(QLatin1Char('2')) && !key.contains(QStringLiteral("زوج"))) {
            score -= 25;
        }
        if (spouseNameColumn) {
            score += 15 - std::abs(column - *spouseNameColumn);
        } else if (headIdColumn) {
            score += 8 - std::abs(column - *headIdColumn);
        }
        if (!best || score > bestScore) {
            bestScore = score;
            best = column;
        }
    }
    return best;
}

// Scores each non-empty row: 2 for every cell matching the head name, head id or phone, and 1 for
// every cell matching the spouse name. It then adds 4, 4, 3 and 1 for each of these fields seen at
// all, and one cell can score for several fields. A row needs at least 8. One name cell and one id
// cell give 2 + 2 + 4 + 4 = 12, while a lone name cell gives 6 and is refused.
std::optional<int> ExcelImportService::_findBestHeaderCandidateRow(ExcelSheetRowReader& reader) {
    if (reader.rowCount() <= 0) {
        return std::nullopt;
    }
    // Only rows 0 to 80 are examined, however long the sheet is.
    const int last = std::min(reader.rowCount() - 1, 80);
    int bestRow = -1;
    int bestScore = -1;
    for (int index = 0; index <= last; ++index) {
        const ExcelRow row = reader.rowAt(index);
        if (!hasCells(row)) {
            continue;
        }
        int score = 0;
        bool name = false;
        bool id = false;
        bool phone = false;
        bool spouse = false;
        for (const auto& cell : row) {
            const QString key = arabicHeaderKey(_cellText(cell));
            if (key.isEmpty()) {
                continue;
            }
            if (_matchesHeaderKey(key, headNameCandidates())) {
                score += 2;
                name = true;
            }
            if (_matchesHeaderKey(key, headIdCandidates())) {
                score += 2;
                id = true;
            }
            if (_matchesHeaderKey(key, phoneCandidates())) {
                score += 2;
                phone = true;
            }
            if (_matchesHeaderKey(key, spouseNameCandidates())) {
                score += 1;
                spouse = true;
            }
        }
        score += (name ? 4 : 0) + (id ? 4 : 0) + (phone ? 3 : 0) + (spouse ? 1 : 0);
        if (score > bestScore) {
            bestScore = score;
            bestRow = index;
        }
    }
    // bestScore stays -1 only when no row had cells, so this one threshold also covers a sheet
    // with no non-empty row.
    return bestScore >= 8 ? std::optional<int>(bestRow) : std::nullopt;
}

// Each key column feeds one field: the head id, the spouse and the second phone never take a
// column already given to the head name, the head id or the phone.
std::optional<ExcelImportService::DetectedHeader> ExcelImportService::_detectHeader(
    ExcelSheetRowReader& reader) {
    if (reader.rowCount() <= 0) {
        return std::nullopt;
    }
    const int last = std::min(reader.rowCount() - 1, 80);
    std::optional<DetectedHeader> best;
    int bestScore = -1;
    for (int index = 0; index <= last; ++index) {
        const ExcelRow row = reader.rowAt(index);
        if (!hasCells(row)) {
            continue;
        }
        QStringList texts;
        texts.reserve(row.size());
        QVector<QPair<QString, int>> keyColumns;
        // keyColumns holds each distinct key once, at its first column, in column order.
        // columnsOfKey lists every column that carries the key, so repeated id headers all become
        // id candidates.
        QHash<QString, QVector<int>> columnsOfKey;
        for (int column = 0; column < row.size(); ++column) {
            texts << _cellText(row.at(column));
            const QString key = arabicHeaderKey(texts.last());
            if (key.isEmpty()) {
                continue;
            }
            auto& columns = columnsOfKey[key];
            if (columns.isEmpty()) {
                keyColumns.append({key, column});
            }
            columns.append(column);
        }

        const int headName = _findHeaderCol(keyColumns, headNameCandidates());
        // A row without a head name column is never taken as the header.
        if (headName < 0) {
            continue;
        }
        const int phone = _findHeaderCol(keyColumns, phoneCandidates());
        // The second phone is searched for with the phone and head name columns removed, so it
        // cannot take either of them.
        const int altPhone =
            _findHeaderCol(withoutColumn(keyColumns, {phone, headName}), altPhoneCandidates());

        // Every column whose key matches a head id synonym, except the head name column, is a head
        // id candidate. A row with no candidate is skipped.
        QVector<int> idColumns;
        for (const auto& [key, first] : keyColumns) {
            if (_matchesHeaderKey(key, headIdCandidates())) {
                for (const int column : columnsOfKey.value(key)) {
                    if (column != headName) {
                        idColumns.append(column);
                    }
                }
            }
        }
        if (idColumns.isEmpty()) {
            continue;
        }
        const QStringList keyTexts = withColumnBlank(texts, headName);
        // The scorers see the row with the head name text blanked. If no column scores as head id,
        // the candidate nearest the head name is used.
        const int headId = _bestHeadIdColumn(keyTexts).value_or(_pickNearest(idColumns, headName));

        // The spouse name comes from scoring first, then from a header lookup that excludes the
        // head id and head name columns.
        int spouseName = orMinusOne(_bestSpouseNameColumn(keyTexts, headId));
        if (spouseName < 0) {
            spouseName = _findHeaderCol(withoutColumn(keyColumns, {headId, headName}),
                                        spouseNameCandidates());
        }
        int spouseId = orMinusOne(_bestSpouseIdColumn(keyTexts, headId, orNone(spouseName)));
        // When no spouse id scores but a spouse name exists, the id candidate nearest the spouse
        // name, other than the head id, is used. With no such candidate, _pickNearest returns -1
        // and no spouse id is mapped.
        if (spouseId < 0 && spouseName >= 0) {
            QVector<int> others;
            for (const int column : idColumns) {
                if (column != headId) {
                    others.append(column);
                }
            }
            spouseId = _pickNearest(others, spouseName);
        }

        // The row scores one point per distinct key that is exactly some field's synonym, 2 for a
        // phone, and 1 each for a second phone, spouse name and spouse id. Only a strictly higher
        // score replaces the kept row, so the earliest row wins a tie.
        int score = 0;
        for (const auto& entry : keyColumns) {
            if (everySynonym().contains(entry.first)) {
                ++score;
            }
        }
        score += (phone >= 0 ? 2 : 0) + (altPhone >= 0 ? 1 : 0) + (spouseName >= 0 ? 1 : 0) +
                 (spouseId >= 0 ? 1 : 0);

        if (score > bestScore) {
            bestScore = score;
            DetectedHeader header;
            header.headerRowIndex = index;
            header.mapping.insert(ImportField::headName, headName);
            header.mapping.insert(ImportField::headId, headId);
            if (phone >= 0) {
                header.mapping.insert(ImportField::phone, phone);
            }
            if (altPhone >= 0) {
                header.mapping.insert(ImportField::altPhone, altPhone);
            }
            if (spouseName >= 0) {
                header.mapping.insert(ImportField::spouseName, spouseName);
            }
            if (spouseId >= 0) {
                header.mapping.insert(ImportField::spouseId, spouseId);
            }
            best = std::move(header);
        }
    }
    return best;
}

// Maps fields for a known header row. Second-phone headers are claimed first and kept out of every
// other field. The other fields, except head id and spouse id, take their columns by lookup. Head
// id and the spouse columns come from the scorers, which see the head name column blanked.
ExcelColumnMapping ExcelImportService::_suggestMapping(const QStringList& labels) {
    QStringList keys;
    keys.reserve(labels.size());
    for (const QString& label : labels) {
        keys << arabicHeaderKey(label);
    }
    // Exact names first, then containment, each time the leftmost column.
    const auto firstColumn = [&](const QStringList& synonyms, auto&& eligible) -> int {
        for (int column = 0; column < keys.size(); ++column) {
            if (eligible(column) && !_isLikelySerialColumn(keys.at(column)) &&
                equalsCandidate(keys.at(column), synonyms)) {
                return column;
            }
        }
        for (int column = 0; column < keys.size(); ++column) {
            if (eligible(column) && !namesAnotherField(keys.at(column), synonyms) &&
                _matchesHeaderKey(keys.at(column), synonyms)) {
                return column;
            }
        }
        return -1;
    };

    ExcelColumnMapping mapping;
    for (int column = 0; column < keys.size(); ++column) {
        if (_isAltPhoneHeader(keys.at(column))) {
            mapping.insert(ImportField::altPhone, column);
        }
    }
    // Head id and spouse id are left to the scorers below, and the second phone to its own steps.
    for (const ImportFieldInfo& field : importFields()) {
        if (field.field == ImportField::altPhone || field.field == ImportField::headId ||
            field.field == ImportField::spouseId) {
            continue;
        }
        const int column =
            firstColumn(field.synonyms, [&](int c) { return !_isAltPhoneHeader(keys.at(c)); });
        if (column >= 0) {
            mapping.insert(field.field, column);
        }
    }
    // Reached only when no header carries a second-phone fragment; the lookup then skips the phone
    // column.
    if (!mapping.contains(ImportField::altPhone)) {
        const int phone = mapping.value(ImportField::phone, -1);
        const int column = firstColumn(altPhoneCandidates(), [&](int c) { return c != phone; });
        if (column >= 0) {
            mapping.insert(ImportField::altPhone, column);
        }
    }

    // When no head name was mapped, value gives -1 and the labels stay unblanked.
    const QStringList keyTexts = withColumnBlank(labels, mapping.value(ImportField::headName, -1));
    const std::optional<int> headId = _bestHeadIdColumn(keyTexts);
    if (headId) {
        mapping.insert(ImportField::headId, *headId);
    }
    std::optional<int> spouseName;
    // A spouse name found by lookup is kept, and the scorer only fills a missing one. Either way,
    // that column guides the spouse id choice.
    if (mapping.contains(ImportField::spouseName)) {
        spouseName = mapping.value(ImportField::spouseName);
    } else {
        spouseName = _bestSpouseNameColumn(keyTexts, headId);
        if (spouseName) {
            mapping.insert(ImportField::spouseName, *spouseName);
        }
    }
    // The spouse id here comes from the scorer alone, without the nearest-id fallback that
    // _detectHeader uses.
    if (const auto spouseId = _bestSpouseIdColumn(keyTexts, headId, spouseName)) {
        mapping.insert(ImportField::spouseId, *spouseId);
    }
    return mapping;
}

// Gives one label per cell. A blank cell gets a generated label ending in its 1-based column
// number, so a blank first column ends in 1.
QStringList ExcelImportService::_buildHeaderLabels(const ExcelRow& headerRow) {
    QStringList labels;
    labels.reserve(headerRow.size());
    for (int column = 0; column < headerRow.size(); ++column) {
        const QString text = _cellText(headerRow.at(column)).trimmed();
        labels << (text.isEmpty() ? QStringLiteral("عمود ") + QString::number(column + 1) : text);
    }
    return labels;
}

// Lists every column, repeated keys included, so when keys repeat, the leftmost column that
// qualifies wins.
std::optional<int> ExcelImportService::_findColumnByHeaderKeys(const QStringList& labels,
                                                               const QStringList& keys) {
    QVector<QPair<QString, int>> keyColumns;
    keyColumns.reserve(labels.size());
    for (int column = 0; column < labels.size(); ++column) {
        keyColumns.append({arabicHeaderKey(labels.at(column)), column});
    }
    return orNone(_findHeaderCol(keyColumns, keys));
}
