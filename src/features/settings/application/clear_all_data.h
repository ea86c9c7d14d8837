#pragma once

#include <QFuture>
#include <QStringList>

class AppDatabase;

// The tables that deleting all data empties, children first: every table of the register but
// the three health-code lists, which only the opening steps seed (emptied, no health code
// could be saved until the next start).
QStringList clearedRegisterTables(const AppDatabase& db);

// Deletes every row of those tables in one transaction, one table after the other; on any
// failure nothing is deleted. Every live query reading them runs again.
QFuture<void> clearAllRegisterData(AppDatabase& db);
