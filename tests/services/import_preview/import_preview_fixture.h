/*
 * Fixture for preview tests: it builds the Excel import service over the repository fixture's
 * database, writes workbook bytes into a temporary folder and picks them through scripted file
 * dialogs. Tests either pick a path and call preview themselves, or use previewRows, which goes
 * from rows to bytes, file, pick and preview in one call.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFuture>
#include <QString>
#include <QTemporaryDir>
#include <QVector>
#include <memory>
#include <optional>

#include "src/services/excel_import_service.h"
#include "tests/features/family/application/repository_fixture.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/xlsx_test_package.h"

// The import service over a real database, with workbooks written to real files and picked
// through the open dialog.
class ImportPreviewTest : public RepositoryTest {
  protected:
    // The service shares the fixture's repository without owning it.
    ExcelImportService service() {
        // The aliasing constructor with an empty owner gives a pointer that deletes nothing, so
        // repo() must outlive the service. Each call makes a new service over the same dialogs.
        return ExcelImportService(
            std::shared_ptr<FamilyRepository>(std::shared_ptr<void>(), &repo()), dialogs_,
            [] { return QDateTime::currentDateTime(); });
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files_.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT, because ASSERT needs a void function. A failed write is
        // reported and the path is still returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    std::optional<PickedExcelFile> pick(const QString& path) {
        // The answer must be scripted before the pick, which then awaits the dialog's result.
        dialogs_->answer(path);
        return await(service().pickExcelFile());
    }

    // Picks the bytes from a file and previews them.
    ExcelSheetPreview previewBytes(const QByteArray& bytes, int headerRowIndex = 0,
                                   const std::optional<QString>& sheet = std::nullopt) {
        const auto file = pick(writeFile(QStringLiteral("book.xlsx"), bytes));
        EXPECT_TRUE(file.has_value());
        // A failed pick has already been reported above; the empty PickedExcelFile lets the
        // preview still run.
        return service().preview(file.value_or(PickedExcelFile{}), headerRowIndex, sheet);
    }

    ExcelSheetPreview previewRows(const QVector<testsupport::XlsxTestRow>& rows,
                                  int headerRowIndex = 0) {
        return previewBytes(
            testsupport::XlsxTestPackage().sheet(QStringLiteral("الأسر"), rows).bytes(),
            headerRowIndex);
    }

    // Shared by every service the fixture makes, so an answer scripted here reaches the next pick.
    std::shared_ptr<testsupport::ScriptedFileDialogs> dialogs_ =
        std::make_shared<testsupport::ScriptedFileDialogs>();
    // Removed together with its files when the fixture is destroyed.
    QTemporaryDir files_;
};

inline testsupport::XlsxTestRow textRow(const QStringList& texts) {
    testsupport::XlsxTestRow row;
    for (const QString& text : texts) {
        // Empty texts become cells with no value, which the detection cases use for gaps.
        row << (text.isEmpty() ? testsupport::XlsxTestCell() : testsupport::XlsxTestCell(text));
    }
    return row;
}
