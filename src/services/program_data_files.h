#pragma once

#include <QString>
#include <QStringList>

// The files the program keeps its data in: the database with its journal, WAL and shared-memory
// companions, the preferences, and "velmora.conf" in each configuration folder.
QStringList programDataFiles();

// Whether `path` names one of the program's data files, as the system resolves it: through
// links and "..", and, for a file that does not exist yet, through its folder.
bool isProgramDataFile(const QString& path);
