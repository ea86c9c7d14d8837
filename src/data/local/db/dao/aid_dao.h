#pragma once

class AppDatabase;

// Aid types, over the database's `aidTypes` table object.
class AidDao {
  public:
    explicit AidDao(AppDatabase& db) : db_(db) {}
    AppDatabase& database() const { return db_; }

  private:
    AppDatabase& db_;
};
