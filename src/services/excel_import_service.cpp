/*
 * Lets the user pick a workbook, checks and sanitises its bytes, and decodes it on demand to
 * preview its sheet names, header row and suggested column mapping. pickExcelFile runs the file
 * dialog, reads the chosen file, checks its size and its zip entries' recorded sizes, sanitises
 * it, and marks the shared cache as sanitised. _decodeWorkbook decodes such bytes once under the
 * cache's mutex. Bytes without that mark are checked and sanitised again on every call. translated
 * turns reader failures into the import's RuleError messages.
 */
#include "src/services/excel_import_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPromise>
#include <utility>

#include "platform/async/when_finished.h"
#include "platform/xlsx/utf8_text.h"
#include "platform/xlsx/zip_package.h"
#include "src/core/errors/rule_error.h"
#include "src/services/excel_import_messages.h"
#include "src/services/xlsx_import_sanitizer.h"

namespace {

// Cap on a file entry's size as recorded in the package; _validateFile refuses any entry above it
// without inflating anything.
constexpr qint64 kMaxEntryBytes = 83886080;

// Marked noreturn so the catch-all in translated needs no return statement after it.
[[noreturn]] void failCannotRead(const QString& reason) {
    throw RuleError(excelimport::kCannotReadPrefix + reason);
}

// The chosen file's bytes: its size is checked before anything is read, and no more than one
// byte past the limit is ever read (the file may grow between the two).
QByteArray readChosenFile(const QString& path) {
    const QFileInfo info(path);
    // A missing file is not caught here; it gets past this check and fails at open with the
    // device's error text.
    if (info.size() > ExcelImportService::kMaxFileBytes) {
        throw RuleError(excelimport::kFileTooLarge);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failCannotRead(file.errorString());
    }
    QByteArray bytes = file.read(ExcelImportService::kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        failCannotRead(file.errorString());
    }
    if (bytes.size() > ExcelImportService::kMaxFileBytes) {
        throw RuleError(excelimport::kFileTooLarge);
    }
    return bytes;
}

// Failures of reading a workbook as the import reports them: content the reader rejects is a
// damaged workbook, an entry that inflates past the caps a huge entry; the import's own messages
// and the package's and decoder's failures pass as they are; anything else cannot be read.
template <class F>
auto translated(F&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const vxlsx::XlsxFormatError&) {
        throw RuleError(excelimport::kDamagedWorkbook);
    } catch (const vxlsx::ZipLimitError& e) {
        throw RuleError(excelimport::hugeEntry(e.entryName()));
    } catch (const RuleError&) {
        throw;
    } catch (const vxlsx::ZipError&) {
        throw;
    } catch (const vxlsx::XmlEncodingError&) {
        throw;
    } catch (...) {
        // Any other exception becomes the cannot-read message, carrying the exception's own text.
        failCannotRead(vasync::failureText(std::current_exception()));
    }
}

// The size limits are checked on every sheet before the workbook is returned, so a cached workbook
// has always passed them.
std::shared_ptr<const vxlsx::XlsxWorkbook> decodeChecked(const QByteArray& sanitisedBytes) {
    auto workbook =
        std::make_shared<const vxlsx::XlsxWorkbook>(vxlsx::readXlsxWorkbook(sanitisedBytes));
    for (const auto& sheet : workbook->sheets) {
        assertImportSheetWithinLimits(sheet.columnCount(), sheet.rowCount());
    }
    return workbook;
}

}  // namespace

ExcelImportService::ExcelImportService(std::shared_ptr<FamilyRepository> repository,
                                       std::shared_ptr<vfiles::FileDialogs> fileDialogs,
                                       ExcelClock clock)
    : _repository(std::move(repository)),
      _fileDialogs(std::move(fileDialogs)),
      _clock(std::move(clock)) {}

QFuture<std::optional<PickedExcelFile>> ExcelImportService::pickExcelFile() const {
    auto promise = std::make_shared<QPromise<std::optional<PickedExcelFile>>>();
    QFuture<std::optional<PickedExcelFile>> picked = promise->future();
    // Started before the dialog is opened; if opening throws, the future is finished at once with
    // that exception.
    promise->start();
    QFuture<std::optional<QString>> chosen;
    try {
        chosen = _fileDialogs->openXlsx();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return picked;
    }
    vasync::whenFinished(
        chosen, QCoreApplication::instance(), [promise](QFuture<std::optional<QString>> done) {
            try {
                done.waitForFinished();
                const std::optional<QString> path =
                    done.resultCount() > 0 ? done.result() : std::nullopt;
                // No result or an empty path counts as a cancelled dialog: the future gets
                // nullopt, not an error.
                if (!path || path->isEmpty()) {
                    promise->addResult(std::nullopt);
                } else {
                    const QByteArray bytes = readChosenFile(*path);
                    // The limits apply to the bytes as chosen, before sanitising can change them.
                    _validateFile(bytes);
                    PickedExcelFile file;
                    file.bytes = _sanitiseForImport(bytes);
                    file.cache = std::make_shared<PickedExcelFile::Cache>();
                    // With this flag set, _decodeWorkbook trusts the bytes and skips checking and
                    // sanitising them again.
                    file.cache->sanitised = true;
                    promise->addResult(std::move(file));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            // Reached on success and on failure, so the returned future always finishes.
            promise->finish();
        });
    return picked;
}

void ExcelImportService::_validateFile(const QByteArray& bytes) {
    if (bytes.size() > kMaxFileBytes) {
        throw RuleError(excelimport::kFileTooLarge);
    }
    const vxlsx::ZipPackage package(bytes);
    for (const auto& entry : package.entries()) {
        if (entry.isFile && entry.recordedSize > kMaxEntryBytes) {
            throw RuleError(excelimport::hugeEntry(entry.name));
        }
    }
}

QByteArray ExcelImportService::_sanitiseForImport(const QByteArray& bytes) {
    return translated([&] { return sanitizeXlsxBytesForImport(bytes); });
}

std::shared_ptr<const vxlsx::XlsxWorkbook> ExcelImportService::_decodeWorkbook(
    const PickedExcelFile& file) {
    // A file whose cache is missing or not flagged is checked and sanitised on each call, and its
    // workbook is never cached.
    if (!file.cache || !file.cache->sanitised) {
        _validateFile(file.bytes);
        return translated([&] { return decodeChecked(sanitizeXlsxBytesForImport(file.bytes)); });
    }
    // The lock is held while decoding, so callers that arrive together decode once; the others
    // wait and then share the same workbook.
    QMutexLocker lock(&file.cache->mutex);
    if (!file.cache->workbook) {
        file.cache->workbook = _decodePreparedWorkbook(file.bytes);
    }
    return file.cache->workbook;
}

std::shared_ptr<const vxlsx::XlsxWorkbook> ExcelImportService::_decodePreparedWorkbook(
    const QByteArray& sanitisedBytes) {
    return translated([&] { return decodeChecked(sanitisedBytes); });
}

std::unique_ptr<ExcelSheetRowReader> ExcelImportService::_rowReader(
    std::shared_ptr<const vxlsx::XlsxWorkbook> workbook, int sheetIndex) {
    return std::make_unique<ExcelSheetRowReader>(std::move(workbook), sheetIndex);
}

ExcelSheetPreview ExcelImportService::preview(
    const PickedExcelFile& file, int headerRowIndex,
    const std::optional<QString>& selectedSheetName) const {
    const auto workbook = _decodeWorkbook(file);
    QStringList sheetNames;
    for (const auto& sheet : workbook->sheets) {
        sheetNames << sheet.name;
    }
    if (sheetNames.isEmpty()) {
        throw RuleError(excelimport::kNoSheets);
    }
    // An unknown or absent sheet name falls back to the first sheet; with duplicate names, indexOf
    // picks the first.
    const int chosen = selectedSheetName ? sheetNames.indexOf(*selectedSheetName) : -1;
    const int sheetIndex = chosen >= 0 ? chosen : 0;
    const auto reader = _rowReader(workbook, sheetIndex);

    std::optional<DetectedHeader> detected;
    int headerRow = headerRowIndex;
    // 0 means detect, so row 0 cannot be given explicitly. The detected header row is used first,
    // then the best candidate row, then 0; e.g. a header detected on row 3 gives headerRow 3.
    if (headerRowIndex == 0) {
        detected = _detectHeader(*reader);
        headerRow =
            detected ? detected->headerRowIndex : _findBestHeaderCandidateRow(*reader).value_or(0);
    }
    // A sheet with no rows has rowCount 0 and is refused here, even for row 0.
    if (headerRow < 0 || headerRow >= reader->rowCount()) {
        throw RuleError(excelimport::kNoHeaderRow);
    }

    QStringList labels;
    for (const auto& cell : reader->rowAt(headerRow)) {
        labels << _cellText(cell);
    }
    ExcelColumnMapping mapping = _suggestMapping(labels);
    // The detected mapping overrides the suggested one field by field; fields only in the
    // suggestion stay.
    if (detected) {
        for (auto it = detected->mapping.cbegin(); it != detected->mapping.cend(); ++it) {
            mapping.insert(it.key(), it.value());
        }
    }
    // The -1 default keeps a missing alt phone from matching. If phone and alt phone both map to
    // column 4, alt phone is dropped.
    if (mapping.contains(ImportField::phone) &&
        mapping.value(ImportField::altPhone, -1) == mapping.value(ImportField::phone)) {
        mapping.remove(ImportField::altPhone);
    }

    ExcelSheetPreview result;
    result.sheetNames = sheetNames;
    result.selectedSheetName = sheetNames.at(sheetIndex);
    result.headerRowIndex = headerRow;
    result.headerLabels = labels;
    result.suggestedMapping = mapping;
    return result;
}
