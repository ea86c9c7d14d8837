#pragma once

#include <QString>
#include <QTemporaryDir>

#include "platform/sqlite/database.h"

namespace testsupport {

// A fresh temporary folder for one database file, removed with the fixture.
struct SqliteFixture {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("test.sqlite")); }
};

// Options that open the file at `path` and create the table `t (id, v)` in a new one.
inline vsql::DatabaseOptions plainOptions(const QString& path) {
    vsql::DatabaseOptions o;
    o.resolvePath = [path] {
        return path;
    };
    o.onCreate = [](vsql::Session& s) {
        s.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
    };
    return o;
}

}  // namespace testsupport
