#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include "platform/async/stream.h"
#include "platform/sqlite/session.h"

class AppDatabase;

// How many health codes of each kind one person carries.
struct PersonHealthCounts {
    qint64 chronic = 0;
    qint64 disability = 0;
    qint64 warInjury = 0;

    bool operator==(const PersonHealthCounts&) const = default;
};

// One aid distribution row of a family, with its aid type's name ("—" when the type is gone).
struct AidHistoryItem {
    QString aidName;
    QString aidDate;
    bool received = false;
    bool paid = false;

    bool operator==(const AidHistoryItem&) const = default;
};

// The reads of one family's details beyond its own rows: its members' health-code counts and
// its aid history, once or live.
class FamilyDetailsQueries {
  public:
    explicit FamilyDetailsQueries(AppDatabase& db) : db_(db) {}

    // The tables whose writes re-run each live read.
    static const QSet<QString>& healthCountsReadSet();
    static const QSet<QString>& aidHistoryReadSet();

    // Keyed by person id, one entry for every member of the family.
    static QHash<qint64, PersonHealthCounts> healthCounts(vsql::Session& s, qint64 familyId);
    // Newest date first, then by aid name ignoring case.
    static QVector<AidHistoryItem> aidHistory(vsql::Session& s, qint64 familyId);

    vasync::Stream<QHash<qint64, PersonHealthCounts>> watchHealthCounts(qint64 familyId) const;
    vasync::Stream<QVector<AidHistoryItem>> watchAidHistory(qint64 familyId) const;

  private:
    AppDatabase& db_;
};
