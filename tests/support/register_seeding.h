#pragma once

#include <QString>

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

}  // namespace testsupport
