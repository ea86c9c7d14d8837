/*
 * Kills an import midway in a child process and checks the database it leaves behind. The test
 * writes a 3000-family workbook and, for each kill point, starts IMPORT_RUN_CHILD on its own
 * database file. It reads the child's progress lines until one reaches that point, then kills the
 * child. Finally it opens the file with raw SQLite to check integrity and foreign keys, and that
 * only whole batches of 20 families were kept, each with its own spouse.
 */
#include <sqlite3.h>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/services/import_run/import_run_fixture.h"

namespace {

// Opens the file as a new process would after a crash: the engine rolls back what the killed
// one left half written.
class RawDatabase {
  public:
    explicit RawDatabase(const QString& path) {
        // Opens read-write without the create flag, so the file the child left is inspected as it
        // is.
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // Returns the first column of the first row, <no row> when the query gives no row, and the
    // engine's error text when the SQL fails to prepare.
    QString text(const char* sql) const {
        sqlite3_stmt* stmt = nullptr;
        QString value = QStringLiteral("<no row>");
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            return QString::fromUtf8(sqlite3_errmsg(db_));
        }
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        return value;
    }
    // A text that isn't a number, such as an error message, reads as 0.
    int number(const char* sql) const { return text(sql).toInt(); }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace

TEST(ImportKilled, MidwayLeavesASoundFileWithWholeBatchesOnly) {
    QTemporaryDir dir;
    QVector<testsupport::XlsxTestRow> rows{
        sheetRow({QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                  QStringLiteral("اسم الزوجة"), QStringLiteral("هوية الزوجة")})};
    for (int i = 0; i < 3000; ++i) {
        // Each spouse id is the head id plus 100000000, for example 400000005 and 500000005; the
        // last query relies on this.
        rows << sheetRow({QStringLiteral("رب %1").arg(i), QString::number(400000000 + i),
                          QStringLiteral("زوجة %1").arg(i), QString::number(500000000 + i)});
    }
    const QString workbook = dir.filePath(QStringLiteral("book.xlsx"));
    {
        QFile file(workbook);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testsupport::XlsxTestPackage().sheet(QStringLiteral("الأسر"), rows).bytes());
    }

    for (const int killAt : {150, 700, 1300}) {
        const QString database = dir.filePath(QStringLiteral("killed-%1.sqlite").arg(killAt));
        QProcess child;
        child.start(QStringLiteral(IMPORT_RUN_CHILD), {database, workbook});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray out;
        bool reached = false;
        // The loop ends when a count reaches killAt, or when no output arrives for 20 seconds.
        while (!reached && child.waitForReadyRead(20000)) {
            out += child.readAllStandardOutput();
            // The whole output is split again after every read, so a progress line cut across two
            // reads is seen once it is complete.
            for (const QByteArray& line : out.split('\n')) {
                // mid(9) skips the nine characters of "progress " and leaves the count.
                if (line.startsWith("progress ") && line.mid(9).toInt() >= killAt) {
                    reached = true;
                }
            }
        }
        ASSERT_TRUE(reached) << out.toStdString();
        child.kill();  // SIGKILL
        ASSERT_TRUE(child.waitForFinished(20000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        const RawDatabase raw(database);
        EXPECT_EQ(raw.text("PRAGMA integrity_check"), QStringLiteral("ok")) << killAt;
        // foreign_key_check lists each violation as a row, so no row means there are none.
        EXPECT_EQ(raw.text("PRAGMA foreign_key_check"), QStringLiteral("<no row>")) << killAt;
        const int families = raw.number("SELECT COUNT(*) FROM Family");
        // The committed families may trail the reported progress by at most 50. They must be fewer
        // than 3000, since the run never finished, and a multiple of 20, so only whole batches
        // were kept.
        EXPECT_GE(families, killAt - 50) << killAt;
        EXPECT_LT(families, 3000) << killAt;
        EXPECT_EQ(families % 20, 0) << families;
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM Person"), 2 * families);
        // Counts the families that lack exactly one non-head person whose id is the head id plus
        // 100000000; zero means each family kept its own spouse.
        EXPECT_EQ(raw.number("SELECT COUNT(*) FROM Family f WHERE (SELECT COUNT(*) FROM Person p "
                             "WHERE p.family_id = f.id AND p.is_head = 0 AND p.national_id = "
                             "CAST(f.head_id + 100000000 AS TEXT)) <> 1"),
                  0);
    }
}
