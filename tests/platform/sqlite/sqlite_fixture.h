#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <utility>

#include "platform/sqlite/database.h"

namespace testsupport {

// A fresh temporary folder for one database file, removed with the fixture.
struct SqliteFixture {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("test.sqlite")); }
};

// Options that open the file at `path`, running `onCreate` in a new one.
inline vsql::DatabaseOptions optionsAt(const QString& path,
                                       std::function<void(vsql::Session&)> onCreate) {
    vsql::DatabaseOptions o;
    o.resolvePath = [path] {
        return path;
    };
    o.onCreate = std::move(onCreate);
    return o;
}

// Options that open the file at `path` and create the table `t (id, v)` in a new one.
inline vsql::DatabaseOptions plainOptions(const QString& path) {
    return optionsAt(path, [](vsql::Session& s) {
        s.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
    });
}

}  // namespace testsupport
