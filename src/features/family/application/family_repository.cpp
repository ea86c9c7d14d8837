/*
 * Stores families and their persons and keeps the rules that span both tables. National ids are
 * folded to ASCII digits and checked with isNationalId before any database work. A head id may
 * belong to only one family, and to no person except that family's head person. After every person
 * change, a family's member count, head name and head id are recomputed from its Person rows.
 * Public methods hand back futures from the connection's run, transaction or watch, while the
 * namespace helpers do the work on a Session and throw RuleError when a rule is broken.
 * Spreadsheet import adds new families in batches, checked against a cached set of person ids, and
 * updates existing families only in the columns the sheet maps.
 */
#include "src/features/family/application/family_repository.h"

#include <QFuture>

#include "src/core/errors/rule_error.h"
#include "src/core/utils/digits.h"
#include "src/data/local/db/companions.h"

using namespace familyrules;
using vsql::ResultRow;
using vsql::ResultSet;
using vsql::Session;
using vsql::SqlValue;

// Person has no index on national_id, so a scan per import call would cost more than the
// call's inserts once the register is large. The ids stay valid while the connection shows no
// write of its own (total changes), none of another connection (data version) and no schema
// change since the last import call committed.
struct FamilyRepository::PersonIdCache {
    struct Stamp {
        qint64 totalChanges = -1;
        qint64 dataVersion = -1;
        qint64 schemaVersion = -1;
        bool operator==(const Stamp&) const = default;
    };

    static Stamp stampOf(Session& s) {
        Stamp st;
        st.totalChanges = s.connection().totalChanges();
        st.dataVersion = s.select(QStringLiteral("PRAGMA data_version")).first().at(0).toInt();
        st.schemaVersion = s.select(QStringLiteral("PRAGMA schema_version")).first().at(0).toInt();
        return st;
    }

    // The ids as the database holds them now, read again unless still known.
    QSet<QString>& current(Session& s) {
        // Rescans when never loaded, when invalidated by a failed import, or when any stamp value
        // has moved. For example, a savePerson on this connection raises totalChanges, so the next
        // import rescans.
        if (!valid || stampOf(s) != stamp) {
            ids.clear();
            for (const ResultRow& row :
                 s.select(QStringLiteral("SELECT national_id FROM Person"))) {
                ids.insert(row.at(0).toText());
            }
            valid = true;
        }
        // Returned by reference, so importBundles' inserts add to the cache in place, and
        // importFamilyBundlesBatch stamps it after the commit.
        return ids;
    }

    // Set to false by importFamilyBundlesBatch on any failure, since ids may then hold inserts
    // that were never committed.
    bool valid = false;
    Stamp stamp;
    QSet<QString> ids;
};

namespace {

template <class T>
QFuture<T> ruleFailure(const QString& message) {
    return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(RuleError(message)));
}

// Expects an id that has already been digit-folded.
void _validateNationalId(const QString& foldedId) {
    if (!isNationalId(foldedId)) {
        throw RuleError(kInvalidNationalId);
    }
}

// Absent, empty and whitespace-only values all give nullopt; anything else comes back trimmed, so
// " A " gives "A".
std::optional<QString> _emptyToNull(const std::optional<QString>& text) {
    if (!text) {
        return std::nullopt;
    }
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::optional<QString> foldedPhone(const QString& phone) {
    // Digits are folded before the blank check, so a phone made only of spaces becomes null.
    return _emptyToNull(normalizeDigits(phone));
}

qint64 countOf(Session& s, const QString& sql, const QVector<SqlValue>& args) {
    // Reads column c, which is why every count query aliases COUNT(*) AS c. No rows gives 0.
    const ResultSet rows = s.select(sql, args);
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("c")).toInt();
}

std::optional<qint64> firstId(Session& s, const QString& sql, const QVector<SqlValue>& args) {
    // Reads column id of the first row only, which is why lookups alias their key, as in family_id
    // AS id.
    const ResultSet rows = s.select(sql, args);
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first().value(QStringLiteral("id")).toInt();
}

// Older data may hold two heads in a family: the one with the lowest id counts.
std::optional<qint64> firstHeadPersonId(Session& s, qint64 familyId) {
    return firstId(s,
                   QStringLiteral("SELECT id FROM Person WHERE family_id = ? AND is_head = 1 "
                                  "ORDER BY id LIMIT 1"),
                   {familyId});
}

// Throws kHeadIdInUse if another family already has this head id, or if any person other than the
// edited family's own head person holds it. With no familyId (a new family), any family or person
// holding the id fails.
void _ensureHeadIdUnique(Session& s, const QString& id, std::optional<qint64> familyId) {
    const qint64 families =
        familyId
            ? countOf(
                  s,
                  QStringLiteral("SELECT COUNT(*) AS c FROM Family WHERE head_id = ? AND id <> ?"),
                  {id, *familyId})
            : countOf(s, QStringLiteral("SELECT COUNT(*) AS c FROM Family WHERE head_id = ?"),
                      {id});
    if (families > 0) {
        throw RuleError(kHeadIdInUse);
    }
    // Only the family's own head person may keep the id; its other members may not, or the
    // family would end with two persons of one id.
    const std::optional<qint64> ownHead = familyId ? firstHeadPersonId(s, *familyId) : std::nullopt;
    const qint64 persons =
        ownHead
            ? countOf(s,
                      QStringLiteral(
                          "SELECT COUNT(*) AS c FROM Person WHERE national_id = ? AND id <> ?"),
                      {id, *ownHead})
            : countOf(s, QStringLiteral("SELECT COUNT(*) AS c FROM Person WHERE national_id = ?"),
                      {id});
    if (persons > 0) {
        throw RuleError(kHeadIdInUse);
    }
}

// leaveOutPersonId is the person being edited, so saving a person again with its own id passes.
void _ensurePersonIdUnique(Session& s, const QString& id, std::optional<qint64> leaveOutPersonId) {
    const qint64 persons =
        leaveOutPersonId
            ? countOf(s,
                      QStringLiteral(
                          "SELECT COUNT(*) AS c FROM Person WHERE national_id = ? AND id <> ?"),
                      {id, *leaveOutPersonId})
            : countOf(s, QStringLiteral("SELECT COUNT(*) AS c FROM Person WHERE national_id = ?"),
                      {id});
    if (persons > 0) {
        throw RuleError(kNationalIdInUse);
    }
}

bool _familyHasHead(Session& s, qint64 familyId) {
    // Counts every head row, so older data with two heads still reads as having one.
    return countOf(s,
                   QStringLiteral(
                       "SELECT COUNT(*) AS c FROM Person WHERE family_id = ? AND is_head = 1"),
                   {familyId}) > 0;
}

// Sets every optional column, and blank values become null. The import path then strips out the
// columns that its sheet does not map.
void setOptionalFamilyColumns(FamiliesCompanion& c, const FamilyDraft& d) {
    c.phone = foldedPhone(d.phone);
    c.altPhone = foldedPhone(d.altPhone);
    c.housingStatus = _emptyToNull(d.housingStatus);
    c.accommodationStatus = _emptyToNull(d.accommodationStatus);
    c.workStatus = _emptyToNull(d.workStatus);
    c.typeWork = _emptyToNull(d.typeWork);
    c.campName = _emptyToNull(d.campName);
    c.representativeName = _emptyToNull(d.representativeName);
    c.preDisplacementAddress = _emptyToNull(d.preDisplacementAddress);
    c.postDisplacementAddress = _emptyToNull(d.postDisplacementAddress);
    c.notes = _emptyToNull(d.notes);
}

FamiliesCompanion _buildFamilyInsertCompanion(const FamilyDraft& draft, bool hasDetailedPersons,
                                              qint64 membersCount, const QString& foldedHeadId) {
    // The head name is trimmed here; foldedHeadId arrives already folded and checked.
    FamiliesCompanion c = FamiliesCompanion::insert(draft.headName.trimmed(), foldedHeadId);
    setOptionalFamilyColumns(c, draft);
    c.membersCount = membersCount;
    c.hasDetailedPersons = hasDetailedPersons;
    return c;
}

// Codes are compared after this, so " abc " and "ABC" both give "ABC".
QString normalizedCode(const QString& code) {
    return code.trimmed().toUpper();
}

// Keeps duplicates, unlike linkCodes: {"a", " ", "A"} gives "A,A", and a list of only blanks gives
// null.
std::optional<QString> joinedCodes(const QStringList& codes) {
    QStringList kept;
    for (const QString& code : codes) {
        const QString n = normalizedCode(code);
        if (!n.isEmpty()) {
            kept << n;
        }
    }
    if (kept.isEmpty()) {
        return std::nullopt;
    }
    return kept.join(QLatin1Char(','));
}

// The link tables key on (person, code): each code once, blanks never.
QStringList linkCodes(const QStringList& codes) {
    QStringList out;
    for (const QString& code : codes) {
        const QString n = normalizedCode(code);
        // {"a", " ", "A"} gives just {"A"}.
        if (!n.isEmpty() && !out.contains(n)) {
            out << n;
        }
    }
    return out;
}

// A head's relation is always kHeadRelation, and only a head keeps a marital status. Each has-flag
// follows whether its raw code list is non-empty, while the matching text column is built by
// joinedCodes.
PersonsCompanion personValues(const PersonDraft& d, qint64 familyId, const QString& foldedId) {
    PersonsCompanion c = PersonsCompanion::insert(familyId, d.name.trimmed(), foldedId);
    c.birthDate = _emptyToNull(d.birthDate);
    c.gender = _emptyToNull(d.gender);
    c.relationToHead =
        d.isHead ? std::optional<QString>(kHeadRelation) : _emptyToNull(d.relationToHead);
    c.maritalStatus = d.isHead ? _emptyToNull(d.maritalStatus) : std::nullopt;
    c.isHead = d.isHead;
    c.isPregnant = d.isPregnant;
    c.isLactating = d.isLactating;
    c.hasChronicDisease = !d.chronicDiseaseCodes.isEmpty();
    c.chronicDiseaseType = joinedCodes(d.chronicDiseaseCodes);
    c.hasDisability = !d.disabilityCodes.isEmpty();
    c.disabilityType = joinedCodes(d.disabilityCodes);
    c.hasWarInjury = !d.warInjuryCodes.isEmpty();
    c.warInjuryType = joinedCodes(d.warInjuryCodes);
    c.notes = _emptyToNull(d.notes);
    return c;
}

// Replaces rather than diffs: all three link tables are cleared for the person, then refilled from
// the deduplicated codes.
void _replacePersonHealthCodes(Session& s, const AppDatabase& db, qint64 personId,
                               const QStringList& diseaseCodes, const QStringList& disabilityCodes,
                               const QStringList& warInjuryCodes) {
    const QString byPerson = QStringLiteral("person_id = ?");
    s.deleteWhere(db.personDiseases(), byPerson, {personId});
    s.deleteWhere(db.personDisabilities(), byPerson, {personId});
    s.deleteWhere(db.personWarInjuries(), byPerson, {personId});
    for (const QString& code : linkCodes(diseaseCodes)) {
        s.insert(db.personDiseases(), PersonDiseasesCompanion::insert(personId, code));
    }
    for (const QString& code : linkCodes(disabilityCodes)) {
        s.insert(db.personDisabilities(), PersonDisabilitiesCompanion::insert(personId, code));
    }
    for (const QString& code : linkCodes(warInjuryCodes)) {
        s.insert(db.personWarInjuries(), PersonWarInjuriesCompanion::insert(personId, code));
    }
}

// Recomputes the family's member count, detailed-persons flag, head name and head id from its
// Person rows. The head is the lowest-id row marked is_head. Failing that, it is the just-edited
// person if that person is in this family; failing that, the lowest-id member, who is then
// promoted.
void _syncFamilyHeadAndMembers(Session& s, const AppDatabase& db, qint64 familyId,
                               std::optional<qint64> editedPersonId = std::nullopt) {
    const ResultSet members = s.select(
        QStringLiteral(
            "SELECT id, name, national_id, is_head FROM Person WHERE family_id = ? ORDER BY id"),
        {familyId});
    const QString idColumn = QStringLiteral("id");
    const QString isHeadColumn = QStringLiteral("is_head");
    const ResultRow* head = nullptr;
    for (const ResultRow& m : members) {
        if (m.value(isHeadColumn).toBool()) {
            // Points into members, which is never changed after the select, so the pointer stays
            // valid.
            head = &m;
            break;
        }
    }
    // Reached when the family has lost its head, for example after the head was demoted in favour
    // of nobody, or was moved out.
    if (!head && editedPersonId) {
        for (const ResultRow& m : members) {
            if (m.value(idColumn).toInt() == *editedPersonId) {
                head = &m;
                break;
            }
        }
    }
    // No head and no edited member among the rows, as after deleting the head: the lowest-id
    // member becomes the head.
    if (!head && !members.isEmpty()) {
        head = &members.first();
    }

    FamiliesCompanion family;
    // Counts every Person row, the head included: a head and a spouse give 2.
    family.membersCount = qint64(members.size());
    family.hasDetailedPersons = !members.isEmpty();
    // Without members the head fields stay: only one family could hold an empty head id.
    if (head) {
        const QString headId = head->value(QStringLiteral("national_id")).toText();
        // The person who becomes head may not carry another family's head id. This throw fails the
        // whole save.
        if (countOf(
                s, QStringLiteral("SELECT COUNT(*) AS c FROM Family WHERE head_id = ? AND id <> ?"),
                {headId, familyId}) > 0) {
            throw RuleError(kHeadIdInUse);
        }
        // Promotion also sets the relation to kHeadRelation.
        if (!head->value(isHeadColumn).toBool()) {
            PersonsCompanion promote;
            promote.relationToHead = kHeadRelation;
            promote.isHead = true;
            s.update(db.persons(), promote, QStringLiteral("id = ?"),
                     {head->value(idColumn).toInt()});
        }
        family.headName = head->value(QStringLiteral("name")).toText();
        family.headId = headId;
    }
    // Also runs when there are no members, writing a count of 0 and false for hasDetailedPersons.
    s.update(db.families(), family, QStringLiteral("id = ?"), {familyId});
}

// savePerson's steps after the nine-digit rule, inside the caller's transaction.
void savePersonRows(Session& s, const AppDatabase& db, const PersonDraft& draft,
                    const QString& foldedId, qint64 familyId,
                    std::optional<qint64> editingPersonId) {
    _ensurePersonIdUnique(s, foldedId, editingPersonId);
    // A family without a head accepts a new person only as its head. Edits are let through, and
    // the sync that follows then picks a head.
    if (!_familyHasHead(s, familyId) && !draft.isHead && !editingPersonId) {
        throw RuleError(kFirstMemberMustBeHead);
    }
    if (draft.isHead) {
        // Clears every current head of the family, older data possibly holding two, so the saved
        // person ends up as the only head.
        PersonsCompanion demote;
        demote.isHead = false;
        s.update(db.persons(), demote, QStringLiteral("family_id = ? AND is_head = 1"), {familyId});
    }
    const PersonsCompanion values = personValues(draft, familyId, foldedId);
    qint64 personId = 0;
    std::optional<qint64> formerFamilyId;
    if (editingPersonId) {
        personId = *editingPersonId;
        // Read before the update, which may change family_id to familyId.
        formerFamilyId = firstId(
            s, QStringLiteral("SELECT family_id AS id FROM Person WHERE id = ?"), {personId});
        s.update(db.persons(), values, QStringLiteral("id = ?"), {personId});
    } else {
        personId = s.insert(db.persons(), values);
    }
    _replacePersonHealthCodes(s, db, personId, draft.chronicDiseaseCodes, draft.disabilityCodes,
                              draft.warInjuryCodes);
    // personId is passed so that, if no head remains, the edited person is the one chosen.
    _syncFamilyHeadAndMembers(s, db, familyId, personId);
    // A member moved to another family leaves its former family's count and head behind.
    if (formerFamilyId && *formerFamilyId != familyId) {
        _syncFamilyHeadAndMembers(s, db, *formerFamilyId);
    }
}

// updateFamily's steps after the nine-digit rule, inside the caller's transaction.
void updateFamilyRows(Session& s, const AppDatabase& db, const FamilyDraft& draft,
                      const QString& foldedId, qint64 familyId) {
    // Overwrites every optional column, with blanks written as null. membersCount is written only
    // when the draft has one. The head name and id are copied onto the head person, if there is
    // one.
    _ensureHeadIdUnique(s, foldedId, familyId);
    FamiliesCompanion family;
    family.headName = draft.headName.trimmed();
    family.headId = foldedId;
    setOptionalFamilyColumns(family, draft);
    if (draft.membersCount) {
        family.membersCount = *draft.membersCount;
    }
    s.update(db.families(), family, QStringLiteral("id = ?"), {familyId});
    // A family with no head person gets only its Family row changed.
    if (const std::optional<qint64> head = firstHeadPersonId(s, familyId)) {
        PersonsCompanion person;
        person.name = draft.headName.trimmed();
        person.nationalId = foldedId;
        person.relationToHead = kHeadRelation;
        s.update(db.persons(), person, QStringLiteral("id = ?"), {*head});
    }
}

// Runs fn so that its failure undoes only its own writes and is dropped. A failure that ended
// the whole transaction (the engine rolled it back) is passed on.
template <class F>
void dropFailureOf(Session& s, F&& fn) {
    // A savepoint nested inside the caller's transaction: rolling back to it undoes fn's writes
    // and keeps everything written before it.
    s.execute(QStringLiteral("SAVEPOINT drop_failure"));
    std::exception_ptr failure;
    try {
        fn();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            // If the rollback itself fails, the transaction is already gone, so the original
            // failure is rethrown in place of the rollback error.
            s.execute(QStringLiteral("ROLLBACK TO drop_failure"));
        } catch (...) {
            std::rethrow_exception(failure);
        }
    }
    // Reached both after success and after a successful rollback; releasing ends the savepoint, so
    // fn's writes stay only when fn succeeded.
    s.execute(QStringLiteral("RELEASE drop_failure"));
}

// The family columns an import row writes only when its sheet has a column for them and its
// cell there is not blank: what the sheet does not say leaves what the family holds, so an import
// never clears a stored value.
struct ImportedFamilyColumn {
    ImportField field;
    // A pointer to member, so a single loop can strip out any of the listed columns.
    Val<QString> FamiliesCompanion::*column;
};

const ImportedFamilyColumn kImportedFamilyColumns[] = {
    {ImportField::phone, &FamiliesCompanion::phone},
    {ImportField::altPhone, &FamiliesCompanion::altPhone},
    {ImportField::housingStatus, &FamiliesCompanion::housingStatus},
    {ImportField::accommodationStatus, &FamiliesCompanion::accommodationStatus},
    {ImportField::workStatus, &FamiliesCompanion::workStatus},
    {ImportField::typeWork, &FamiliesCompanion::typeWork},
    {ImportField::campName, &FamiliesCompanion::campName},
    {ImportField::representativeName, &FamiliesCompanion::representativeName},
    {ImportField::preAddress, &FamiliesCompanion::preDisplacementAddress},
    {ImportField::postAddress, &FamiliesCompanion::postDisplacementAddress},
    {ImportField::familyNotes, &FamiliesCompanion::notes},
};

// updateFamily's rule and writes, limited to the values the sheet gives (head name and id always).
void updateFamilyRowsFromImport(Session& s, const AppDatabase& db, const FamilyDraft& draft,
                                const QString& foldedId, qint64 familyId,
                                const QSet<ImportField>& mappedFields) {
    // The same uniqueness rule as the form's update. setOptionalFamilyColumns fills every column,
    // and the loop then marks as absent each column whose field is unmapped or whose value came
    // out null, so the update leaves that column as stored.
    _ensureHeadIdUnique(s, foldedId, familyId);
    FamiliesCompanion family;
    setOptionalFamilyColumns(family, draft);
    for (const ImportedFamilyColumn& c : kImportedFamilyColumns) {
        if (!mappedFields.contains(c.field) || (family.*c.column).isNull()) {
            family.*c.column = Val<QString>::absent();
        }
    }
    family.headName = draft.headName.trimmed();
    family.headId = foldedId;
    // The count follows the same rule: it is written only when mapped and present.
    if (draft.membersCount && mappedFields.contains(ImportField::membersCount)) {
        family.membersCount = *draft.membersCount;
    }
    s.update(db.families(), family, QStringLiteral("id = ?"), {familyId});
    if (const std::optional<qint64> head = firstHeadPersonId(s, familyId)) {
        PersonsCompanion person;
        person.name = draft.headName.trimmed();
        person.nationalId = foldedId;
        person.relationToHead = kHeadRelation;
        // Gender and marital status are written only when mapped and not blank.
        const std::optional<QString> gender = _emptyToNull(draft.headGender);
        if (gender && mappedFields.contains(ImportField::headGender)) {
            person.gender = *gender;
        }
        const std::optional<QString> maritalStatus = _emptyToNull(draft.headMaritalStatus);
        if (maritalStatus && mappedFields.contains(ImportField::headMaritalStatus)) {
            person.maritalStatus = *maritalStatus;
        }
        s.update(db.persons(), person, QStringLiteral("id = ?"), {*head});
    }
}

// Matches the sheet's spouse to an existing non-head member by national id and, if one is found,
// rewrites only that member's name and relation. If none is found, the spouse is added only when
// the family has no non-head members, and a failure of that add is dropped instead of failing the
// family update.
void updateSpouseFromImport(Session& s, const AppDatabase& db, const PersonDraft& spouse,
                            qint64 familyId) {
    // Folded but not yet validated, so an invalid id simply finds no row.
    const QString spouseId = normalizeDigits(spouse.nationalId);
    const std::optional<qint64> found =
        firstId(s,
                QStringLiteral("SELECT id FROM Person WHERE family_id = ? AND is_head = 0 AND "
                               "national_id = ? ORDER BY id LIMIT 1"),
                {familyId, spouseId});
    if (found) {
        // The sheet carries only a name and an id: what else the member holds stays.
        _validateNationalId(spouseId);
        _ensurePersonIdUnique(s, spouseId, *found);
        PersonsCompanion c;
        c.name = spouse.name.trimmed();
        c.relationToHead = _emptyToNull(spouse.relationToHead);
        s.update(db.persons(), c, QStringLiteral("id = ?"), {*found});
        return;
    }
    const bool hasOtherMembers =
        countOf(
            s,
            QStringLiteral("SELECT COUNT(*) AS c FROM Person WHERE family_id = ? AND is_head = 0"),
            {familyId}) > 0;
    // Other members are present and none has this id, so nothing is added.
    if (hasOtherMembers) {
        return;
    }
    // Inside a savepoint, so an invalid or duplicate spouse id, or any other failure of the add,
    // undoes only the add and the family update still commits.
    dropFailureOf(s, [&] {
        _validateNationalId(spouseId);
        savePersonRows(s, db, spouse, spouseId, familyId, std::nullopt);
    });
}

// The values of `ids` that `selectSql` (one "%1" for the placeholders) finds, in one statement
// per chunk; the placeholder count is rounded up to a power of two so the statements are few.
QSet<QString> foundAmong(Session& s, const QString& selectSql, const QStringList& ids) {
    // Pads each chunk up to a power of two by repeating the chunk's last id, which changes nothing
    // in an IN list. For example, 300 ids make one statement of width 512 with the last id
    // repeated 212 times, and 700 ids make one of 512 followed by 188 padded to 256.
    constexpr int kChunk = 512;
    QSet<QString> found;
    for (int start = 0; start < ids.size(); start += kChunk) {
        // n is at least 1 inside the loop, so n - 1 is a valid index.
        const int n = std::min<int>(kChunk, ids.size() - start);
        int width = 1;
        while (width < n) {
            width *= 2;
        }
        QVector<SqlValue> args;
        args.reserve(width);
        for (int i = 0; i < width; ++i) {
            args << ids[start + std::min(i, n - 1)];
        }
        QStringList marks(width, QStringLiteral("?"));
        const ResultSet rows = s.select(selectSql.arg(marks.join(QLatin1String(", "))), args);
        for (const ResultRow& row : rows) {
            found.insert(row.at(0).toText());
        }
    }
    return found;
}

// Inserts each bundle's family, head person and optional spouse in order. Ids are checked against
// the database and against rows inserted earlier in this same call. Any rule breach throws out of
// the caller's transaction, taking the whole batch with it.
void importBundles(Session& s, const AppDatabase& db, const QVector<ImportFamilyBundle>& bundles,
                   QSet<QString>& personIdsInUse) {
    QVector<QString> headIds;
    QVector<QString> spouseIds;
    QStringList lookedUp;
    headIds.reserve(bundles.size());
    spouseIds.reserve(bundles.size());
    // Folds every id once up front. Only valid ids are looked up, and invalid ones fail in the
    // loop below.
    for (const ImportFamilyBundle& b : bundles) {
        headIds << normalizeDigits(b.family.headId);
        spouseIds << (b.spouse ? normalizeDigits(b.spouse->nationalId) : QString());
        for (const QString* id : {&headIds.last(), &spouseIds.last()}) {
            if (isNationalId(*id)) {
                lookedUp << *id;
            }
        }
    }
    // Both sets follow this call's own inserts, so they stay what the database holds.
    QSet<QString> headIdsInUse =
        foundAmong(s, QStringLiteral("SELECT head_id FROM Family WHERE head_id IN (%1)"), lookedUp);

    for (int i = 0; i < bundles.size(); ++i) {
        const FamilyDraft& draft = bundles[i].family;
        const std::optional<PersonDraft>& spouse = bundles[i].spouse;
        const QString& headId = headIds[i];
        _validateNationalId(headId);
        // A head id already held by any family or any person, in the database or earlier in this
        // batch, fails the batch; two rows sharing one head id fail on the second.
        if (headIdsInUse.contains(headId) || personIdsInUse.contains(headId)) {
            throw RuleError(kHeadIdInUse);
        }
        // A missing count defaults to 2 with a spouse and to 1 without.
        const qint64 membersCount = draft.membersCount.value_or(spouse ? 2 : 1);
        const qint64 familyId =
            s.insert(db.families(), _buildFamilyInsertCompanion(draft, true, membersCount, headId));
        PersonsCompanion head =
            PersonsCompanion::insert(familyId, draft.headName.trimmed(), headId);
        head.relationToHead = kHeadRelation;
        head.isHead = true;
        head.gender = _emptyToNull(draft.headGender);
        head.maritalStatus = _emptyToNull(draft.headMaritalStatus);
        s.insert(db.persons(), head);
        // Recorded at once, so a later bundle that reuses the id fails.
        headIdsInUse.insert(headId);
        personIdsInUse.insert(headId);

        if (spouse) {
            const QString& spouseId = spouseIds[i];
            _validateNationalId(spouseId);
            // Checked against persons only, and that includes the head just inserted, so a spouse
            // with the head's own id fails.
            if (personIdsInUse.contains(spouseId)) {
                throw RuleError(kNationalIdInUse);
            }
            PersonsCompanion row =
                PersonsCompanion::insert(familyId, spouse->name.trimmed(), spouseId);
            // Taken as given, without the blank-to-null step used elsewhere.
            row.relationToHead = spouse->relationToHead;
            row.isHead = false;
            s.insert(db.persons(), row);
            personIdsInUse.insert(spouseId);
        }
    }
}

}  // namespace

FamilyRepository::FamilyRepository(std::shared_ptr<AppDatabase> db)
    : db_(std::move(db)), personIds_(std::make_shared<PersonIdCache>()) {}

QFuture<std::optional<Family>> FamilyRepository::getFamily(qint64 id) const {
    AppDatabase* db = db_.get();
    return db->connection().run<std::optional<Family>>([db,
                                                        id](Session& s) -> std::optional<Family> {
        // Runs without a transaction; gives nullopt when no family has the id.
        const ResultSet rows = s.select(QStringLiteral("SELECT * FROM Family WHERE id = ?"), {id});
        if (rows.isEmpty()) {
            return std::nullopt;
        }
        return db->families().map(rows.first());
    });
}

// Creates only the family row, with no head person, zero members and hasDetailedPersons false.
QFuture<qint64> FamilyRepository::createFamilyOnly(const FamilyDraft& draft) const {
    const QString headId = normalizeDigits(draft.headId);
    // Checked before any database work, so a bad id fails with an already-failed future.
    if (!isNationalId(headId)) {
        return ruleFailure<qint64>(kInvalidNationalId);
    }
    AppDatabase* db = db_.get();
    return db->connection().transaction<qint64>([db, draft, headId](Session& s) {
        _ensureHeadIdUnique(s, headId, std::nullopt);
        return s.insert(db->families(), _buildFamilyInsertCompanion(draft, false, 0, headId));
    });
}

QFuture<void> FamilyRepository::updateFamily(const FamilyDraft& draft, qint64 familyId) const {
    const QString headId = normalizeDigits(draft.headId);
    if (!isNationalId(headId)) {
        return ruleFailure<void>(kInvalidNationalId);
    }
    AppDatabase* db = db_.get();
    return db->connection().transaction<void>([db, draft, headId, familyId](Session& s) {
        updateFamilyRows(s, *db, draft, headId, familyId);
    });
}

// Returns the number of rows deleted, 0 for an unknown id. Only the Family row is deleted here.
QFuture<int> FamilyRepository::deleteFamily(qint64 id) const {
    AppDatabase* db = db_.get();
    return db->connection().run<int>([db, id](Session& s) {
        return s.deleteWhere(db->families(), QStringLiteral("id = ?"), {id});
    });
}

// Answers false for an invalid id and for any failure, so a database error also reads as not
// unique.
QFuture<bool> FamilyRepository::isHeadIdUnique(const QString& headId,
                                               std::optional<qint64> familyId) const {
    const QString folded = normalizeDigits(headId);
    if (!isNationalId(folded)) {
        return QtFuture::makeReadyFuture(false);
    }
    return db_->connection()
        .run<bool>([folded, familyId](Session& s) {
            try {
                // The same check that create and update use, with its throw turned into false.
                _ensureHeadIdUnique(s, folded, familyId);
                return true;
            } catch (...) {
                return false;
            }
        })
        .onFailed([] { return false; });
}

QFuture<void> FamilyRepository::savePerson(const PersonDraft& draft, qint64 familyId,
                                           std::optional<qint64> editingPersonId) const {
    const QString nationalId = normalizeDigits(draft.nationalId);
    if (!isNationalId(nationalId)) {
        return ruleFailure<void>(kInvalidNationalId);
    }
    AppDatabase* db = db_.get();
    return db->connection().transaction<void>(
        [db, draft, nationalId, familyId, editingPersonId](Session& s) {
            savePersonRows(s, *db, draft, nationalId, familyId, editingPersonId);
        });
}

QFuture<void> FamilyRepository::deletePerson(qint64 id) const {
    AppDatabase* db = db_.get();
    // Deleting an unknown id does nothing. Otherwise the family's count and head are recomputed,
    // and a member is promoted if the head was the one deleted.
    return db->connection().transaction<void>([db, id](Session& s) {
        const std::optional<qint64> familyId =
            firstId(s, QStringLiteral("SELECT family_id AS id FROM Person WHERE id = ?"), {id});
        if (!familyId) {
            return;
        }
        s.deleteWhere(db->persons(), QStringLiteral("id = ?"), {id});
        _syncFamilyHeadAndMembers(s, *db, *familyId);
    });
}

vasync::Stream<QVector<Person>> FamilyRepository::watchFamilyPersons(qint64 familyId) const {
    AppDatabase* db = db_.get();
    // Re-run whenever Person changes, with heads listed first and then members by id.
    return db->connection().watch<QVector<Person>>(
        {QStringLiteral("Person")}, [db, familyId](Session& s) {
            return db->persons().mapAll(
                s.select(QStringLiteral("SELECT * FROM Person WHERE family_id = ? "
                                        "ORDER BY is_head DESC, id ASC"),
                         {familyId}));
        });
}

QFuture<PersonHealthCodes> FamilyRepository::getPersonHealthCodes(qint64 personId) const {
    return db_->connection().run<PersonHealthCodes>([personId](Session& s) {
        auto codes = [&](const QString& sql) {
            QStringList out;
            for (const ResultRow& row : s.select(sql, {personId})) {
                // Normalized on read as well, so the codes compare with what the form produces.
                out << normalizedCode(row.at(0).toText());
            }
            return out;
        };
        PersonHealthCodes result;
        result.chronicDiseaseCodes =
            codes(QStringLiteral("SELECT disease_code FROM person_disease WHERE person_id = ?"));
        result.disabilityCodes = codes(
            QStringLiteral("SELECT disability_code FROM person_disability WHERE person_id = ?"));
        result.warInjuryCodes = codes(
            QStringLiteral("SELECT war_injury_code FROM person_war_injury WHERE person_id = ?"));
        return result;
    });
}

QFuture<QSet<QString>> FamilyRepository::fetchExistingHeadIds() const {
    return db_->connection().run<QSet<QString>>([](Session& s) {
        QSet<QString> ids;
        // Ids are returned as stored, without digit folding.
        for (const ResultRow& row : s.select(QStringLiteral("SELECT head_id AS id FROM Family"))) {
            ids.insert(row.value(QStringLiteral("id")).toText());
        }
        return ids;
    });
}

QFuture<QHash<QString, qint64>> FamilyRepository::fetchHeadIdToFamilyIdMap() const {
    return db_->connection().run<QHash<QString, qint64>>([](Session& s) {
        QHash<QString, qint64> map;
        const QString idColumn = QStringLiteral("id");
        const QString headIdColumn = QStringLiteral("headId");
        for (const ResultRow& row :
             s.select(QStringLiteral("SELECT id, head_id AS headId FROM Family"))) {
            // Keys are folded again, so a head id stored with other digits still maps. If two
            // families' ids fold to the same value, the one read last wins.
            map.insert(normalizeDigits(row.value(headIdColumn).toText()),
                       row.value(idColumn).toInt());
        }
        return map;
    });
}

QFuture<void> FamilyRepository::importFamilyBundlesBatch(
    const QVector<ImportFamilyBundle>& bundles) const {
    // An empty batch returns at once and does not touch the cache.
    if (bundles.isEmpty()) {
        return QtFuture::makeReadyFuture();
    }
    AppDatabase* db = db_.get();
    // The transaction is opened inside run, so the cache is read within it and stamped only after
    // it commits.
    return db->connection().run<void>([db, bundles, cache = personIds_](Session& s) {
        try {
            s.transaction([&] { importBundles(s, *db, bundles, cache->current(s)); });
            // Stamped after the commit, so this batch's own writes, which raised totalChanges, do
            // not force a rescan next time; its inserts are already in ids.
            cache->stamp = PersonIdCache::stampOf(s);
        } catch (...) {
            // On failure, ids may hold rows that were never committed, so the next call rescans.
            cache->valid = false;
            throw;
        }
    });
}

QFuture<void> FamilyRepository::updateFamilyFromImport(
    const ImportFamilyBundle& bundle, qint64 familyId,
    const QSet<ImportField>& mappedFields) const {
    const QString headId = normalizeDigits(bundle.family.headId);
    if (!isNationalId(headId)) {
        return ruleFailure<void>(kInvalidNationalId);
    }
    AppDatabase* db = db_.get();
    return db->connection().transaction<void>(
        [db, bundle, headId, familyId, mappedFields](Session& s) {
            updateFamilyRowsFromImport(s, *db, bundle.family, headId, familyId, mappedFields);
            // The spouse is touched only when the sheet maps both the spouse name and the spouse
            // id columns.
            if (bundle.spouse && mappedFields.contains(ImportField::spouseName) &&
                mappedFields.contains(ImportField::spouseId)) {
                updateSpouseFromImport(s, *db, *bundle.spouse, familyId);
            }
        });
}
