/*
 * Checks how SqliteError sorts engine failures into kinds. Lab opens a Connection on a temporary
 * file with foreign keys on, a Head table holding one row named 'a', and a Member table that
 * refers to Head. Each Case causes one real failure on a fresh Lab and expects the thrown
 * SqliteError to report the listed kind. A second test builds SqliteError straight from codes, and
 * a last one checks that Connection::totalChanges counts only this connection's writes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "platform/sqlite/connection.h"
#include "platform/sqlite/sqlite_error.h"

using vsql::Connection;
using vsql::SqliteError;
using Kind = vsql::SqliteError::Kind;

namespace {

// A connection on a file with one table of unique names and one of rows that refer to them.
class Lab {
  public:
    Lab() {
        db_ = Connection::open(path());
        db_->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        db_->execute(QStringLiteral(
            "CREATE TABLE Head (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, notes TEXT)"));
        db_->execute(
            QStringLiteral("CREATE TABLE Member (id INTEGER PRIMARY KEY, head_id INTEGER NOT NULL "
                           "REFERENCES Head(id))"));
        // Row 1 named 'a' is what the uniqueName case collides with and what pageLimitReached
        // updates.
        db_->execute(QStringLiteral("INSERT INTO Head (id, name) VALUES (1, 'a')"));
    }

    QString path() const { return dir_.filePath(QStringLiteral("kinds.sqlite")); }
    Connection& db() { return *db_; }

    // A second connection that holds the write lock until the lab ends.
    void holdTheFile() {
        // BEGIN EXCLUSIVE takes the write lock at once, so any write from db() then meets a locked
        // file.
        sqlite3_open(path().toUtf8().constData(), &other_);
        sqlite3_exec(other_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    }

    // Closing other_ ends its open transaction and releases the lock before the folder is removed.
    ~Lab() {
        if (other_ != nullptr) {
            sqlite3_close(other_);
        }
    }

  private:
    QTemporaryDir dir_;
    std::unique_ptr<Connection> db_;
    sqlite3* other_ = nullptr;
};

struct Case {
    const char* name;
    std::function<void(Lab&)> attempt;
    Kind kind;
};

// gtest calls this overload to print a case by its name instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Every attempt must throw a SqliteError. The last two expect Other, for failures that fall in
// none of the specific kinds.
const Case kCases[] = {
    {"uniqueName",
     [](Lab& lab) { lab.db().execute(QStringLiteral("INSERT INTO Head (name) VALUES ('a')")); },
     Kind::Constraint},
    {"missingName",
     [](Lab& lab) { lab.db().execute(QStringLiteral("INSERT INTO Head (name) VALUES (NULL)")); },
     Kind::Constraint},
    {"headThatIsNotThere",
     [](Lab& lab) { lab.db().execute(QStringLiteral("INSERT INTO Member (head_id) VALUES (9)")); },
     Kind::MissingReference},
    {"queryOnlyConnection",
     [](Lab& lab) {
         // With query_only on, the insert below is refused as a write on a read-only connection.
         lab.db().execute(QStringLiteral("PRAGMA query_only = ON"));
         lab.db().execute(QStringLiteral("INSERT INTO Head (name) VALUES ('b')"));
     },
     Kind::ReadOnly},
    {"pageLimitReached",
     [](Lab& lab) {
         // The limit cannot go below the file's pages: it stops the file where it is.
         lab.db().execute(QStringLiteral("PRAGMA max_page_count = 1"));
         // A 100000-character text cannot fit in the pages the file already has, so the update
         // fails for lack of room.
         lab.db().execute(QStringLiteral("UPDATE Head SET notes = ? WHERE id = 1"),
                          {vsql::SqlValue(QString(100000, QLatin1Char('x')))});
     },
     Kind::DiskFull},
    {"heldByAnotherConnection",
     [](Lab& lab) {
         lab.holdTheFile();
         // A zero busy timeout makes the insert fail at once instead of waiting for the other
         // connection's lock.
         lab.db().execute(QStringLiteral("PRAGMA busy_timeout = 0"));
         lab.db().execute(QStringLiteral("INSERT INTO Head (name) VALUES ('b')"));
     },
     Kind::Busy},
    {"notADatabase",
     [](Lab& lab) {
         // The file sits beside the lab's file and is filled with bytes that are not a database,
         // so the select on it is expected to fail as Damaged.
         const QString path = lab.path() + QStringLiteral(".noise");
         QFile file(path);
         file.open(QIODevice::WriteOnly);
         file.write(QByteArray(8192, 'z'));
         file.close();
         Connection::open(path)->select(QStringLiteral("SELECT * FROM sqlite_master"));
     },
     Kind::Damaged},
    {"noSuchTable",
     [](Lab& lab) { lab.db().execute(QStringLiteral("DELETE FROM Nowhere")); }, Kind::Other},
    {"syntax", [](Lab& lab) { lab.db().execute(QStringLiteral("SELEC 1")); }, Kind::Other},
};

class RealSqliteFailures : public ::testing::TestWithParam<Case> {};

TEST_P(RealSqliteFailures, HaveTheirKind) {
    Lab lab;
    try {
        GetParam().attempt(lab);
        // Reached only if the attempt returned normally. A throw of any type other than
        // SqliteError also fails the test, because it escapes the catch.
        FAIL() << "the attempt did not fail";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.kind(), GetParam().kind) << e.text().toStdString();
    }
}

// The name generator names each instance after its case's name.
INSTANTIATE_TEST_SUITE_P(, RealSqliteFailures, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Codes that are dear to make for real: a write the system refused, a lock inside one
// connection, a damaged page.
TEST(SqliteErrorKind, OfCodesNotMadeForReal) {
    const struct {
        int code;
        Kind kind;
    } cases[] = {
        {SQLITE_IOERR_WRITE, Kind::DiskFull},
        {SQLITE_FULL, Kind::DiskFull},
        {SQLITE_IOERR, Kind::Other},
        {SQLITE_IOERR_READ, Kind::Other},
        {SQLITE_READONLY_DBMOVED, Kind::ReadOnly},
        {SQLITE_LOCKED, Kind::Busy},
        {SQLITE_BUSY_SNAPSHOT, Kind::Busy},
        {SQLITE_CORRUPT, Kind::Damaged},
        {SQLITE_CONSTRAINT_CHECK, Kind::Constraint},
        {SQLITE_CONSTRAINT_PRIMARYKEY, Kind::Constraint},
        {SQLITE_MISUSE, Kind::Other},
        {SQLITE_OK, Kind::Other},
    };
    for (const auto& c : cases) {
        // The text is empty, so only the code decides the kind. Extended codes sort on their own:
        // SQLITE_IOERR_WRITE counts as DiskFull while plain SQLITE_IOERR is Other.
        EXPECT_EQ(SqliteError(c.code, QString()).kind(), c.kind) << c.code;
    }
}

// Two inserted rows plus an update of all three rows make five changes. The select adds none, and
// a delete by another connection leaves the count unchanged.
TEST(ConnectionTotalChanges, CountsEveryWriteOfTheConnectionOnly) {
    Lab lab;
    const qint64 before = lab.db().totalChanges();
    lab.db().select(QStringLiteral("SELECT * FROM Head"));
    EXPECT_EQ(lab.db().totalChanges(), before);
    lab.db().execute(QStringLiteral("INSERT INTO Head (name) VALUES ('b'), ('c')"));
    lab.db().execute(QStringLiteral("UPDATE Head SET notes = 'n'"));
    EXPECT_EQ(lab.db().totalChanges(), before + 5);

    sqlite3* other = nullptr;
    sqlite3_open(lab.path().toUtf8().constData(), &other);
    sqlite3_exec(other, "DELETE FROM Head WHERE name = 'c'", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(lab.db().totalChanges(), before + 5);
}

}  // namespace
