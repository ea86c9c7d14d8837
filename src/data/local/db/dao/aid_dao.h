#pragma once

#include <QFuture>
#include <QVector>

#include "platform/async/stream.h"
#include "src/data/local/db/companions.h"
#include "src/data/local/db/records.h"

class AppDatabase;

// Aid types, over the database's `aidTypes` table object.
class AidDao {
  public:
    explicit AidDao(AppDatabase& db) : db_(db) {}
    AppDatabase& database() const { return db_; }

    // Every aid type by name (plain comparison); re-runs after any write to "aid_types".
    vasync::Stream<QVector<AidType>> watchAllAidTypes();

    // The id of the row with the entry's name and creation date: a new row, or the existing
    // one with only its fee fields (those the entry holds) written.
    QFuture<qint64> upsertAidType(AidTypesCompanion entry);

  private:
    AppDatabase& db_;
};
