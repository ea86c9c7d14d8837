/*
 * Gives tests a real AppDatabase on a file in a temporary folder, recording each SQL text it runs.
 * reopen closes and rebuilds the database on the same path, as a later launch would. run blocks
 * until a unit of work finishes. The insert and count helpers are built on run.
 */
#pragma once

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "src/data/local/db/app_database.h"
#include "src/data/local/db/companions.h"
#include "tests/support/async_wait.h"

// A real database file in a temporary folder, with every statement's text recorded.
class DbFixture {
  public:
    DbFixture() { reopen(); }

    // Closing is awaited before the old instance is destroyed, so the old and new databases never
    // overlap on the file.
    void reopen() {
        if (db_) {
            testsupport::await(db_->close());
        }
        db_.reset();
        const QString path = dir_.filePath(QStringLiteral("korvane.sqlite"));
        // The statement callback may be called off the test thread, so appends go through the
        // mutex.
        db_ = std::make_unique<AppDatabase>([path] { return path; },
                                            [this](const QString& sql) {
                                                QMutexLocker lock(&mutex_);
                                                statements_ << sql;
                                            });
    }

    AppDatabase& db() { return *db_; }
    QString path() const { return dir_.filePath(QStringLiteral("korvane.sqlite")); }

    QStringList takeStatements() {
        QMutexLocker lock(&mutex_);
        // Returns everything recorded so far and leaves the list empty for the next phase.
        return std::exchange(statements_, {});
    }

    template <class T>
    T run(std::function<T(vsql::Session&)> unit) {
        return testsupport::await(db_->connection().run<T>(std::move(unit)));
    }

    qint64 insertFamily(const QString& headName, const QString& headId) {
        return run<qint64>([&](vsql::Session& s) {
            return s.insert(db_->families(), FamiliesCompanion::insert(headName, headId));
        });
    }

    qint64 insertPerson(qint64 familyId, const QString& name, const QString& nationalId) {
        return run<qint64>([&](vsql::Session& s) {
            return s.insert(db_->persons(), PersonsCompanion::insert(familyId, name, nationalId));
        });
    }

    qint64 count(const QString& table) {
        return run<qint64>([&](vsql::Session& s) {
            // The table name is quoted but inserted as given.
            return s.select(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))
                .first()
                .at(0)
                .toInt();
        });
    }

  private:
    // Members are destroyed in reverse order: db_ and its callback, which uses mutex_, go before
    // mutex_, and the folder is removed last.
    QTemporaryDir dir_;
    QMutex mutex_;
    QStringList statements_;
    std::unique_ptr<AppDatabase> db_;
};
