/*
 * Test cases insert Family and Person rows straight into the repository fixture's database. They
 * call the service built by service() and pass the returned workbook bytes to dump, which writes
 * them to a temporary file and runs a Python reader over it. grid and cell then turn that reader's
 * JSON into positions and values to compare. The scripted prompt and file dialogs are shared
 * between every service built here and the prompt()/files() accessors. Answers queued through the
 * accessors are therefore what the service sees, and requests it makes can be read back.
 */
#pragma once

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "platform/prefs/preferences_store.h"
#include "src/core/services/app_profile_prefs.h"
#include "src/services/excel_export_service.h"
#include "tests/features/family/application/repository_fixture.h"
#include "tests/services/export/scripted_file_name_prompt.h"
#include "tests/support/scripted_file_dialogs.h"

// The export service over a real database file and a real preferences file, with scripted
// dialogs and a fixed clock (2026-01-05 09:07), and a reader's view of the workbooks it writes.
class ExportTest : public RepositoryTest {
  protected:
    // prefsDir_ is declared before store_, so the directory exists when its path is taken.
    // Reordering the fields would break this.
    ExportTest()
        : store_(std::make_shared<vprefs::PreferencesStore>(
              prefsDir_.filePath(QStringLiteral("prefs.json")))),
          prompt_(std::make_shared<ScriptedFileNamePrompt>()),
          files_(std::make_shared<testsupport::ScriptedFileDialogs>()) {
        // These three profile values appear in every family row, at columns 2 to 4 in familyRow1.
        AppProfilePrefs(store_).saveProfile(QStringLiteral("مخيم الأمل"),
                                            QStringLiteral("مندوب أول"),
                                            QStringLiteral("جوال المندوب"));
    }

    // The aliasing constructor with an empty owner gives a pointer that never deletes the
    // database, so a service must not outlive the fixture.
    ExcelExportService service() {
        // The fixture owns the database; the service only borrows it.
        return ExcelExportService(
            std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &db()),
            AppProfilePrefs(store_), dialogs(), clock());
    }
    ExcelSaveDialogs dialogs() { return {prompt_, files_}; }
    static ExcelClock clock() {
        // A fixed time keeps titles and suggested names stable. Names are cut to the minute, so
        // the 30 seconds never show, as in "09-07".
        return [] {
            return QDateTime(QDate(2026, 1, 5), QTime(9, 7, 30));
        };
    }

    ScriptedFileNamePrompt& prompt() { return *prompt_; }
    testsupport::ScriptedFileDialogs& files() { return *files_; }
    // This is true only when neither dialog has received any request since the fixture was built.
    bool sawNoDialog() const {
        return prompt_->requests().isEmpty() && files_->requests().isEmpty();
    }

    QString outPath(const QString& name) const { return outDir_.filePath(name); }

    // What openpyxl reads from the workbook (tests/services/export/dump_workbook.py).
    QJsonObject dump(const QByteArray& bytes) {
        // A counter gives each dump its own file, so earlier dumps are not overwritten. The dumps
        // sit in outDir_, which some tests list, so filter them out when checking that folder.
        const QString path = outDir_.filePath(QStringLiteral("dump-%1.xlsx").arg(++dumps_));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        QProcess python;
        // The interpreter path is fixed. The script path comes from a compile definition.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(VELMORA_DUMP_WORKBOOK_SCRIPT), path});
        // A timeout or a nonzero exit is recorded as a failure, but the output is still parsed.
        // Output that is not JSON gives an empty object.
        EXPECT_TRUE(python.waitForFinished(60000));
        const QByteArray out = python.readAllStandardOutput();
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(out).object();
    }

  public:
    // A sheet's cells as a grid of values: "" for a missing or blank cell, numbers as numbers.
    static QVector<QVector<QVariant>> grid(const QJsonObject& sheet) {
        // Each row is padded to maxColumn with empty strings, so any position can be indexed even
        // where the reader reported no cell.
        QVector<QVector<QVariant>> rows(sheet.value(QStringLiteral("maxRow")).toInt());
        const int columns = sheet.value(QStringLiteral("maxColumn")).toInt();
        for (auto& row : rows) {
            row = QVector<QVariant>(columns, QString());
        }
        for (const QJsonValue& v : sheet.value(QStringLiteral("cells")).toArray()) {
            const QJsonObject cell = v.toObject();
            const QJsonValue value = cell.value(QStringLiteral("value"));
            // A null value leaves the empty-string placeholder in place.
            if (value.isNull()) {
                continue;
            }
            // The reader's row and column numbers start at 1. For example, L6 is row 6, column 12,
            // and lands at rows[5][11].
            rows[cell.value(QStringLiteral("row")).toInt() - 1]
                [cell.value(QStringLiteral("column")).toInt() - 1] = value.toVariant();
        }
        return rows;
    }

    // This is a linear search by reference. An unknown reference gives an empty object, whose
    // fields then read as defaults.
    static QJsonObject cell(const QJsonObject& sheet, const QString& ref) {
        for (const QJsonValue& v : sheet.value(QStringLiteral("cells")).toArray()) {
            if (v.toObject().value(QStringLiteral("ref")).toString() == ref) {
                return v.toObject();
            }
        }
        return {};
    }

  protected:
    // Families and persons written as rows, so each export case sees exactly these values.
    qint64 insertFamily(qint64 id, const QString& headId, const QString& headName,
                        const QVariantMap& more = {}) {
        QStringList columns = {QStringLiteral("id"), QStringLiteral("head_name"),
                               QStringLiteral("head_id")};
        QVector<vsql::SqlValue> values = {id, headName, headId};
        // Extra columns follow the map's key order, and each value is appended in the same pass,
        // so every column stays paired with its value.
        for (auto it = more.begin(); it != more.end(); ++it) {
            columns << it.key();
            values << sqlValue(it.value());
        }
        // There is one "?" per column. With one extra "notes" the statement becomes
        // "(id,head_name,head_id,notes) VALUES (?,?,?,?)".
        exec(QStringLiteral("INSERT INTO Family (%1) VALUES (%2)")
                 .arg(columns.join(QLatin1Char(',')),
                      QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
             values);
        return id;
    }

    void insertPerson(qint64 id, qint64 familyId, const QString& name, const QString& nationalId,
                      bool isHead, const QVariantMap& more = {}) {
        QStringList columns = {QStringLiteral("id"), QStringLiteral("family_id"),
                               QStringLiteral("name"), QStringLiteral("national_id"),
                               QStringLiteral("is_head")};
        // is_head is stored as the integer 1 or 0.
        QVector<vsql::SqlValue> values = {id, familyId, name, nationalId, qint64(isHead ? 1 : 0)};
        for (auto it = more.begin(); it != more.end(); ++it) {
            columns << it.key();
            values << sqlValue(it.value());
        }
        exec(QStringLiteral("INSERT INTO Person (%1) VALUES (%2)")
                 .arg(columns.join(QLatin1Char(',')),
                      QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
             values);
    }

  private:
    // Ints and bools are stored as integers, doubles as reals, and everything else as text. A
    // members_count of 4 is therefore an integer column value, and the export writes it as a
    // number cell.
    static vsql::SqlValue sqlValue(const QVariant& v) {
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
            v.typeId() == QMetaType::Bool) {
            return v.toLongLong();
        }
        if (v.typeId() == QMetaType::Double) {
            return v.toDouble();
        }
        return v.toString();
    }

    QTemporaryDir prefsDir_;
    QTemporaryDir outDir_;
    int dumps_ = 0;
    std::shared_ptr<vprefs::PreferencesStore> store_;
    std::shared_ptr<ScriptedFileNamePrompt> prompt_;
    std::shared_ptr<testsupport::ScriptedFileDialogs> files_;
};
