#pragma once

#include <QFuture>
#include <QString>
#include <QVector>

class AppDatabase;

// The scope of a distribution: which families an aid type on a date is meant for.
class AidTargetDao {
  public:
    explicit AidTargetDao(AppDatabase& db) : db_(db) {}
    AppDatabase& database() const { return db_; }

    // Replaces the scope of the aid type and date by the given families that exist (each once,
    // first occurrence first), followed by every family already marked received or paid for
    // that distribution, so that no mark falls out of the lists; when none of the given
    // families exists the scope is emptied. Gives the number of families of the new scope.
    // One transaction: on failure the old scope stays.
    QFuture<int> setScope(qint64 aidTypeId, QString date, QVector<qint64> familyIds);

    // Trimmed, and cut to its first 10 characters when longer.
    static QString clampDate10(const QString& date);

  private:
    AppDatabase& db_;
};
