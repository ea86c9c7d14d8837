/*
 * Produces real, repeatable failures for the error-display tests. Lab owns a temporary folder, an
 * AppDatabase opened on a file in it when first needed, an optional raw sqlite3 connection to the
 * same file, and an optional process-wide file-size limit. scenes() lists each failure as a name,
 * the expected FailureKind, an attempt that prepares a Lab and returns the future of the failing
 * operation, and the technical text expected once directories are cut. Tests call attempt, wait on
 * the future, then call liftFileSizeLimit before writing anything else; the destructor lifts the
 * limit again before it closes the database and rolls back and closes the raw connection.
 */
#pragma once

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include "platform/prefs/preferences_store.h"
#include "src/core/errors/failure_explanation.h"
#include "src/data/local/db/app_database.h"
#include "src/data/local/db/companions.h"
#include "tests/support/async_wait.h"

namespace realfailures {

// Everything one failure needs: a folder of its own, the app's database over a file in it, a
// second raw connection as another copy of the program would hold, a file-size limit. All of
// it is undone when the lab goes, the limit first.
class Lab {
  public:
    Lab() = default;
    Lab(const Lab&) = delete;
    Lab& operator=(const Lab&) = delete;
    ~Lab() {
        // The limit goes first so that closing the database, and anything written after, is not
        // cut short by it.
        liftFileSizeLimit();
        if (db_) {
            try {
                testsupport::await(db_->close());
            } catch (...) {
                // A database that never opened has nothing to close.
            }
        }
        if (other_) {
            // ROLLBACK ends any transaction the raw connection still holds, such as
            // heldByAnotherCopy's exclusive one, before that connection is closed; its result is
            // ignored.
            sqlite3_exec(other_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close_v2(other_);
        }
    }

    // The next use of db() opens the file anew.
    void reopen() {
        // Closes the app's connection and drops it, so the next db() call reads the file as it is
        // on disk then.
        testsupport::await(db().close());
        db_.reset();
    }

    QString folder() const { return dir_.path(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString databasePath() const { return path(QString::fromLatin1(AppDatabase::kFileName)); }

    AppDatabase& db() {
        if (!db_) {
            const QString file = databasePath();
            // The path is captured by value, so the provider does not depend on the Lab's
            // temporaries.
            db_ = std::make_unique<AppDatabase>([file] { return file; });
        }
        return *db_;
    }

    void exec(const QString& sql) {
        testsupport::await(
            db().connection().run<void>([sql](vsql::Session& s) { s.execute(sql); }));
    }

    qint64 addFamily(const QString& headId) {
        // The lambda can use db_ directly because db() has already created it before run() is
        // called.
        return testsupport::await(db().connection().run<qint64>([this, headId](vsql::Session& s) {
            return s.insert(db_->families(),
                            FamiliesCompanion::insert(QStringLiteral("سالم"), headId));
        }));
    }

    QFuture<void> tryAddFamily(const QString& headId) {
        return db().connection().run<void>([this, headId](vsql::Session& s) {
            s.insert(db_->families(), FamiliesCompanion::insert(QStringLiteral("سالم"), headId));
        });
    }

    QFuture<void> tryAddPerson(qint64 familyId) {
        return db().connection().run<void>([this, familyId](vsql::Session& s) {
            s.insert(db_->persons(), PersonsCompanion::insert(familyId, QStringLiteral("علي"),
                                                              QStringLiteral("123456789")));
        });
    }

    // Grows the file by some fifty pages.
    QFuture<void> tryWriteLongNotes() {
        return db().connection().run<void>([](vsql::Session& s) {
            s.execute(QStringLiteral("UPDATE Family SET notes = ?"),
                      {vsql::SqlValue(QString(200000, QLatin1Char('x')))});
        });
    }

    // A raw connection to the same file, standing in for another copy of the program.
    sqlite3* other() {
        if (!other_) {
            // The file is opened for reading and writing without SQLITE_OPEN_CREATE, so it must
            // already exist; each scene that calls other() adds a family first.
            sqlite3_open_v2(databasePath().toUtf8().constData(), &other_, SQLITE_OPEN_READWRITE,
                            nullptr);
        }
        return other_;
    }

    // From now on no file of this process grows past `bytes`; a write beyond fails with EFBIG
    // instead of raising SIGXFSZ.
    void limitFileSize(rlim_t bytes) {
        // Saves the current limit, and the filled optional also marks a limit as set for
        // liftFileSizeLimit.
        getrlimit(RLIMIT_FSIZE, &savedLimit_.emplace());
        previousHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = *savedLimit_;
        // Only the soft limit changes; the hard limit stays as it was, so the saved limit can be
        // put back.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    void liftFileSizeLimit() {
        // Does nothing when no limit is set, so a test's own call followed by the destructor's
        // call is harmless.
        if (savedLimit_) {
            setrlimit(RLIMIT_FSIZE, &*savedLimit_);
            signal(SIGXFSZ, previousHandler_);
            savedLimit_.reset();
        }
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<AppDatabase> db_;
    sqlite3* other_ = nullptr;
    std::optional<rlimit> savedLimit_;
    sighandler_t previousHandler_ = SIG_DFL;
};

// Runs body at once and turns a throw into an exceptional future, or a normal return into a ready
// one, so synchronous code fits Scene::attempt.
inline QFuture<void> failedWith(const std::function<void()>& body) {
    try {
        body();
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
    return QtFuture::makeReadyFuture();
}

inline QByteArray randomBytes(int size) {
    // The buffer starts uninitialised, and every byte is then overwritten with a value from 0 to
    // 255.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) {
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    }
    return bytes;
}

// One failure a user can act on, made for real: `attempt` sets the lab up and starts the write
// (or read) that fails; `technical` is the failure's text once its directories are cut.
struct Scene {
    const char* name;
    FailureKind kind;
    std::function<QFuture<void>(Lab&)> attempt;
    QString technical;
};

// Lets gtest print a scene by its name instead of dumping its bytes.
inline void PrintTo(const Scene& scene, std::ostream* os) {
    *os << scene.name;
}

inline QVector<Scene> scenes() {
    return {
        {"readOnlyDatabase", FailureKind::ReadOnly,
         [](Lab& lab) {
             // query_only makes the app's connection refuse every write that follows.
             lab.exec(QStringLiteral("PRAGMA query_only = ON"));
             return lab.tryAddFamily(QStringLiteral("100200300"));
         },
         QStringLiteral("SqliteException(8): attempt to write a readonly database")},
        {"randomBytesAsDatabase", FailureKind::Damaged,
         [](Lab& lab) {
             // The file is filled with 8192 random bytes before anything opens it, so the first
             // db() call meets noise instead of a database.
             QFile file(lab.databasePath());
             file.open(QIODevice::WriteOnly);
             file.write(randomBytes(8192));
             file.close();
             return lab.tryAddFamily(QStringLiteral("100200300"));
         },
         QStringLiteral("SqliteException(26): file is not a database")},
        {"damagedPages", FailureKind::Damaged,
         [](Lab& lab) {
             for (int i = 0; i < 50; ++i) {
                 // Fifty rows with ids 100200300 to 100200349 (two-digit, zero-padded index) give
                 // the table content before its page is overwritten.
                 lab.addFamily(QStringLiteral("1002003%1").arg(i, 2, 10, QLatin1Char('0')));
             }
             const qint64 root =
                 testsupport::await(
                     lab.db().connection().select(QStringLiteral(
                         "SELECT rootpage FROM sqlite_master WHERE name = 'Family'")))
                     .first()
                     .at(0)
                     .toInt();
             // The app's connection is closed before the file is edited, so the next db() call
             // reads the edited bytes.
             lab.reopen();
             // The family table's first page becomes noise; the schema stays readable.
             QFile file(lab.databasePath());
             file.open(QIODevice::ReadWrite);
             constexpr qint64 kPageSize = 4096;
             // rootpage counts from 1, so page n starts at byte (n-1)*4096; for example, root 2
             // starts at byte 4096.
             file.seek((root - 1) * kPageSize);
             file.write(randomBytes(static_cast<int>(kPageSize)));
             file.close();
             // Reading every row in order makes SQLite walk the overwritten page.
             return lab.db().connection().run<void>([](vsql::Session& s) {
                 s.select(QStringLiteral("SELECT * FROM Family ORDER BY head_name"));
             });
         },
         QStringLiteral("SqliteException(11): database disk image is malformed")},
        {"pageLimitReached", FailureKind::DiskFull,
         [](Lab& lab) {
             lab.addFamily(QStringLiteral("100200300"));
             // The limit cannot go below the file's pages: it stops the file where it is.
             lab.exec(QStringLiteral("PRAGMA max_page_count = 1"));
             return lab.tryWriteLongNotes();
         },
         QStringLiteral("SqliteException(13): database or disk is full")},
        {"fileSizeLimitReached", FailureKind::DiskFull,
         [](Lab& lab) {
             lab.addFamily(QStringLiteral("100200300"));
             // The limit is set at the file's present size, so any growth of the database fails.
             lab.limitFileSize(static_cast<rlim_t>(QFileInfo(lab.databasePath()).size()));
             return lab.tryWriteLongNotes();
         },
         QStringLiteral("SqliteException(778): disk I/O error")},
        {"heldByAnotherCopy", FailureKind::Busy,
         [](Lab& lab) {
             lab.addFamily(QStringLiteral("100200300"));
             // A 50 ms busy timeout makes the locked write give up quickly instead of waiting.
             lab.exec(QStringLiteral("PRAGMA busy_timeout = 50"));
             // The other connection holds an exclusive lock until the Lab rolls it back in its
             // destructor.
             sqlite3_exec(lab.other(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
             return lab.tryAddFamily(QStringLiteral("100200301"));
         },
         QStringLiteral("SqliteException(5): database is locked")},
        {"familyDeletedMeanwhile", FailureKind::RowChanged,
         [](Lab& lab) {
             const qint64 family = lab.addFamily(QStringLiteral("100200300"));
             const QByteArray remove =
                 "DELETE FROM Family WHERE id = " + QByteArray::number(family);
             // The family is deleted through the other connection, so the insert that follows
             // names a family that no longer exists and fails its foreign key check.
             sqlite3_exec(lab.other(), remove.constData(), nullptr, nullptr, nullptr);
             return lab.tryAddPerson(family);
         },
         QStringLiteral("SqliteException(787): FOREIGN KEY constraint failed")},
        {"preferencesFolderIsAFile", FailureKind::PreferencesNotWritable,
         [](Lab& lab) {
             QFile blocker(lab.path(QStringLiteral("settings")));
             blocker.open(QIODevice::WriteOnly);
             blocker.close();
             // The store is built and written inside failedWith, so its throw becomes the future's
             // exception; failedWith runs the body at once, so capturing lab by reference is
             // enough.
             return failedWith([&] {
                 vprefs::PreferencesStore store(lab.path(QStringLiteral("settings/prefs.json")));
                 store.setString(QStringLiteral("campName"), QStringLiteral("مخيم"));
             });
         },
         QStringLiteral("Could not write the preferences file prefs.json: cannot create the "
                        "folder settings")},
    };
}

}  // namespace realfailures
