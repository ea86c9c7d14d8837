#pragma once

class AppDatabase;

// Family reads of the aid screen, over the database's `families` table object.
class FamilyDao {
  public:
    explicit FamilyDao(AppDatabase& db) : db_(db) {}
    AppDatabase& database() const { return db_; }

  private:
    AppDatabase& db_;
};
