#pragma once

#include <QString>

#include "src/data/local/db/app_database.h"
#include "src/features/family/application/family_repository.h"
#include "tests/support/async_wait.h"

namespace testsupport {

// Creates the family and its head, a member of the family's head name and id; returns its id.
inline qint64 familyWithHead(FamilyRepository& repository, const FamilyDraft& family) {
    const qint64 familyId = await(repository.createFamilyOnly(family));
    PersonDraft head;
    head.name = family.headName;
    head.nationalId = family.headId;
    head.isHead = true;
    await(repository.savePerson(head, familyId));
    return familyId;
}

inline qint64 familyWithHead(FamilyRepository& repository, const QString& name,
                             const QString& id) {
    FamilyDraft family;
    family.headName = name;
    family.headId = id;
    return familyWithHead(repository, family);
}

// How many rows the register's table holds.
inline qint64 rowCount(AppDatabase& db, const QString& table) {
    return await(db.connection().select(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)))
        .first()
        .at(0)
        .toInt();
}

}  // namespace testsupport
