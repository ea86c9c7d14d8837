#pragma once

#include <QFuture>
#include <QVector>

#include "src/data/local/db/records.h"

class AppDatabase;

// Family reads of the aid screen, over the database's `families` table object.
class FamilyDao {
  public:
    explicit FamilyDao(AppDatabase& db) : db_(db) {}
    AppDatabase& database() const { return db_; }

    // Every family, highest id first; read once.
    QFuture<QVector<Family>> getAllFamilies();

  private:
    AppDatabase& db_;
};
