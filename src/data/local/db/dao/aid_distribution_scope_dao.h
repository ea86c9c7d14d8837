#pragma once

#include <QFuture>
#include <QString>
#include <QVector>

#include "platform/async/stream.h"
#include "src/data/local/models/aid_scope_filter.h"
#include "src/data/local/models/scoped_family_aid_status.h"

class AppDatabase;

// The families of a distribution's scope with their received and paid marks, and the marks.
class AidDistributionScopeDao {
  public:
    explicit AidDistributionScopeDao(AppDatabase& db) : _db(db) {}
    AppDatabase& database() const { return _db; }

    // Inserts the family's mark row for the aid type and date unless it exists.
    QFuture<void> ensureRowExists(QString date, qint64 aidTypeId, qint64 familyId);
    QFuture<void> markReceived(QString date, qint64 aidTypeId, qint64 familyId, bool value);
    QFuture<void> markPaid(QString date, qint64 aidTypeId, qint64 familyId, bool value);

    // Bulk marks, one transaction: each family in the given order, skipping those already
    // marked (and, for a receipt with `requirePaid`, those not paid). A failing family and the
    // rest stay unchanged while the families before it are committed; the future then fails
    // with that failure. The result is the number of families marked.
    QFuture<int> markReceivedForAll(QString date, qint64 aidTypeId, QVector<qint64> familyIds,
                                    bool requirePaid);
    QFuture<int> markPaidForAll(QString date, qint64 aidTypeId, QVector<qint64> familyIds);
    // Clears the paid mark unless the family is marked received, checked in the same unit;
    // false when it was received and nothing changed.
    QFuture<bool> cancelPaymentUnlessReceived(QString date, qint64 aidTypeId, qint64 familyId);

    // The scope's families by head name (every family when the scope has no row), narrowed by
    // the filter.
    vasync::Stream<QVector<ScopedFamilyAidStatus>> watchScopedFamilies(QString date,
                                                                       qint64 aidTypeId,
                                                                       AidScopeFilter filter);
    // Paid marks of the aid type and date, in the scope or not.
    vasync::Stream<qint64> watchPaidCountInScope(QString date, qint64 aidTypeId);

  private:
    static QString _date10(const QString& date);
    QFuture<void> _mark(QString date, qint64 aidTypeId, qint64 familyId, bool received, bool value);

    AppDatabase& _db;
};
