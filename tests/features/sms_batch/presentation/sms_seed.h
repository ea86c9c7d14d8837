#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "src/data/local/db/companions.h"
#include "src/data/local/db/app_database.h"
#include "src/data/local/db/schema.h"
#include "tests/support/async_wait.h"

namespace testsupport {

struct SeedFamily {
    QString headName;
    std::optional<QString> phone;
    std::optional<QString> altPhone = std::nullopt;
};

// Families in one transaction, with national ids 100000001, 100000002, ... in the order given.
inline void seedFamilies(AppDatabase& db, const QList<SeedFamily>& families, int firstId = 1) {
    await(db.connection().transaction<void>([&](vsql::Session& s) {
        int n = firstId;
        for (const SeedFamily& f : families) {
            FamiliesCompanion row =
                FamiliesCompanion::insert(f.headName, QString::number(100000000 + n++));
            row.phone = f.phone;
            row.altPhone = f.altPhone;
            s.insert(db.families(), row);
        }
    }));
}

// U+2066..U+2069 left out: the text as a reader sees it.
inline QString withoutIsolates(QString text) {
    text.remove(QChar(0x2066)).remove(QChar(0x2067)).remove(QChar(0x2068)).remove(QChar(0x2069));
    return text;
}

}  // namespace testsupport
