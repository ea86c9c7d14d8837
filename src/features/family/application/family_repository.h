#pragma once

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "src/data/local/db/app_database.h"
#include "src/features/family/application/family_draft.h"
#include "src/features/family/application/import_family_bundle.h"
#include "src/features/family/application/import_field.h"
#include "src/features/family/application/person_draft.h"
#include "src/features/family/application/person_health_codes.h"

// The messages of the family and person rules, as the screens show them.
namespace familyrules {
inline const QString kInvalidNationalId = QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام.");
inline const QString kHeadIdInUse = QStringLiteral("رقم هوية رب الأسرة مستخدم مسبقًا.");
inline const QString kNationalIdInUse = QStringLiteral("رقم الهوية مستخدم مسبقًا.");
inline const QString kFirstMemberMustBeHead = QStringLiteral("أول فرد يجب أن يكون رب الأسرة.");
inline const QString kHeadRelation = QStringLiteral("رب الأسرة");
}  // namespace familyrules

// The only writer of families, persons and their health-code rows: every rule on them lives
// here. Each operation is one unit of work on the database worker, and the checks that guard a
// write run in the same transaction as the write. Rule failures are RuleError.
class FamilyRepository {
  public:
    // The database's lifetime (and closing) belongs to whoever made it.
    explicit FamilyRepository(std::shared_ptr<AppDatabase> db);

    AppDatabase& database() const { return *db_; }

    QFuture<std::optional<Family>> getFamily(qint64 id) const;
    // The new family's id; no person is created.
    QFuture<qint64> createFamilyOnly(const FamilyDraft& draft) const;
    QFuture<void> updateFamily(const FamilyDraft& draft, qint64 familyId) const;
    // The rows deleted; persons, their codes and the family's aid rows go with it.
    QFuture<int> deleteFamily(qint64 id) const;
    // Never fails: any failure answers false.
    QFuture<bool> isHeadIdUnique(const QString& headId,
                                 std::optional<qint64> familyId = std::nullopt) const;

    // Adds a member, or rewrites the member `editingPersonId`, then brings its family's head
    // fields and member count in step.
    QFuture<void> savePerson(const PersonDraft& draft, qint64 familyId,
                             std::optional<qint64> editingPersonId = std::nullopt) const;
    // An unknown id changes nothing.
    QFuture<void> deletePerson(qint64 id) const;
    // Live: head first, then by id.
    vasync::Stream<QVector<Person>> watchFamilyPersons(qint64 familyId) const;
    QFuture<PersonHealthCodes> getPersonHealthCodes(qint64 personId) const;

    // The head ids as stored.
    QFuture<QSet<QString>> fetchExistingHeadIds() const;
    // Folded head id to family id.
    QFuture<QHash<QString, qint64>> fetchHeadIdToFamilyIdMap() const;
    // All bundles in one transaction, or none of them.
    QFuture<void> importFamilyBundlesBatch(const QVector<ImportFamilyBundle>& bundles) const;
    // The family, its head and, where it fits, its spouse, in one transaction. mappedFields: the
    // import's fields that the sheet has a column for; only those whose value is not blank are
    // written (a blank cell is "not given", never "clear"), the head's name and id always.
    QFuture<void> updateFamilyFromImport(const ImportFamilyBundle& bundle, qint64 familyId,
                                         const QSet<ImportField>& mappedFields) const;

  private:
    struct PersonIdCache;

    std::shared_ptr<AppDatabase> db_;
    // Worker-thread only: the persons' ids as the last import call left them.
    std::shared_ptr<PersonIdCache> personIds_;
};
