#pragma once

#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/files/file_dialogs.h"
#include "platform/xlsx/xlsx_reader.h"
#include "src/features/family/application/family_repository.h"
#include "src/features/family/application/import_family_bundle.h"
#include "src/features/family/application/import_field.h"
#include "src/services/excel_clock.h"
#include "src/services/excel_sheet_row_reader.h"

// Each field's 0-based column; a field without a column is absent.
using ExcelColumnMapping = QMap<ImportField, int>;

// A chosen workbook, its bytes as they stand after sanitising. Copies share what was worked out
// once for these bytes (the decoded workbook), so each preview does not decode them again.
struct PickedExcelFile {
    QByteArray bytes;

    struct Cache;
    std::shared_ptr<Cache> cache;
};

// What pickExcelFile worked out for its bytes. `sanitised`: the bytes came out of the sanitiser
// and passed the file and entry limits as chosen, so they are neither checked against those
// limits nor sanitised again. The workbook is decoded at most once (by whichever of preview or the
// run gets there first, on any thread); read it through ExcelImportService::_decodeWorkbook.
struct PickedExcelFile::Cache {
    bool sanitised = false;
    QMutex mutex;
    std::shared_ptr<const vxlsx::XlsxWorkbook> workbook;  // guarded by mutex
};

struct ExcelSheetPreview {
    QStringList sheetNames;
    QString selectedSheetName;
    int headerRowIndex = 0;
    QStringList headerLabels;  // untrimmed, one per column of the sheet
    ExcelColumnMapping suggestedMapping;
};

enum class ExcelImportMode { insertOnly, updateOnly, upsert };
enum class ExcelImportPhase { preparing, decoding, scanning, importing };

struct ExcelImportProgress {
    ExcelImportPhase phase = ExcelImportPhase::preparing;
    int done = 0;
    int total = 0;
    int currentRow = 0;  // 1-based spreadsheet row
};

struct ExcelImportDryRunSummary {
    int dataRows = 0;
    int toCreate = 0;
    int toUpdate = 0;
    int skippedCorrupt = 0;
    int errors = 0;
    int duplicatesInFile = 0;
    int skippedByMode = 0;
    bool large = false;

    bool operator==(const ExcelImportDryRunSummary&) const = default;
};

struct ExcelImportErrorRow {
    int rowNumber = 0;  // 1-based spreadsheet row
    QString reason;
    QStringList cells;

    bool operator==(const ExcelImportErrorRow&) const = default;
};

struct ExcelImportReport {
    int rowsRead = 0;
    int created = 0;
    int updated = 0;
    int skippedEmptyHeadId = 0;
    int skippedInvalidHeadId = 0;
    int skippedDuplicatesInFile = 0;
    int skippedCorrupt = 0;
    int skippedByMode = 0;
    bool cancelled = false;
    // The import stopped, as a stop would, because the disk or the file-size limit was full;
    // cancelled is set too. Only what was committed before is in the register.
    bool stoppedDiskFull = false;
    QVector<ExcelImportErrorRow> errorRows;
    QStringList headerLabels;
};

// The stop of one import: set by the screen, read before each row on the same thread.
class ImportCancellation {
  public:
    void requestCancel() { _cancelled.store(true); }
    bool isCancelled() const { return _cancelled.load(); }

  private:
    std::atomic<bool> _cancelled{false};
};

using ExcelImportProgressCallback = std::function<void(const ExcelImportProgress&)>;

// The family import from workbooks, and the two small workbooks of the import screen (the
// template and the rejected rows). Reading writes nothing; only the import writes, through the
// repository.
class ExcelImportService {
  public:
    ExcelImportService(std::shared_ptr<FamilyRepository> repository,
                       std::shared_ptr<vfiles::FileDialogs> fileDialogs, ExcelClock clock);

    // --- intake and preview
    QFuture<std::optional<PickedExcelFile>> pickExcelFile() const;
    // headerRowIndex 0 detects the header row; any other is used as given.
    ExcelSheetPreview preview(const PickedExcelFile& file, int headerRowIndex = 0,
                              const std::optional<QString>& selectedSheetName = std::nullopt) const;

    // --- dry run and import
    QFuture<ExcelImportDryRunSummary> dryRunImport(const ExcelColumnMapping& mapping,
                                                   const PickedExcelFile& file, int headerRowIndex,
                                                   ExcelImportMode mode,
                                                   const QString& sheetName) const;
    QFuture<ExcelImportReport> importFile(std::shared_ptr<ImportCancellation> cancellation,
                                          const ExcelColumnMapping& mapping,
                                          const PickedExcelFile& file, int headerRowIndex,
                                          ExcelImportMode mode,
                                          ExcelImportProgressCallback onProgress,
                                          const QString& sheetName) const;

    // --- template and rejected rows
    QByteArray buildImportTemplateFileBytes() const;
    QFuture<std::optional<QString>> saveImportTemplateWithPicker() const;
    QByteArray exportImportErrorsToBytes(const ExcelImportReport& report) const;
    QFuture<std::optional<QString>> saveImportErrorsWithPicker(const ExcelImportReport& report) const;

    // Our own "file too large" test: a file above this many bytes is refused before it is read.
    static constexpr qint64 kMaxFileBytes = 20971520;

  private:
    // --- intake (excel_import_service.cpp)
    static void _validateFile(const QByteArray& bytes);
    // sanitizeXlsxBytesForImport, with an entry past the read caps reported as the import's
    // huge-entry message, on whichever path the bytes are sanitised.
    static QByteArray _sanitiseForImport(const QByteArray& bytes);
    static std::shared_ptr<const vxlsx::XlsxWorkbook> _decodeWorkbook(const PickedExcelFile& file);
    static std::shared_ptr<const vxlsx::XlsxWorkbook> _decodePreparedWorkbook(
        const QByteArray& sanitisedBytes);
    static std::unique_ptr<ExcelSheetRowReader> _rowReader(
        std::shared_ptr<const vxlsx::XlsxWorkbook> workbook, int sheetIndex);

    // --- header detection and mapping (excel_import_header_mapping.cpp)
    struct DetectedHeader {
        int headerRowIndex = 0;
        ExcelColumnMapping mapping;
    };
    static QString _cellText(const std::optional<vxlsx::XlsxCell>& cell);
    static QString _formatNumericCell(double value);
    static bool _matchesHeaderKey(const QString& key, const QStringList& synonyms);
    static bool _isLikelySerialColumn(const QString& key);
    static bool _isAltPhoneHeader(const QString& key);
    static std::optional<int> _findBestHeaderCandidateRow(ExcelSheetRowReader& reader);
    static std::optional<DetectedHeader> _detectHeader(ExcelSheetRowReader& reader);
    // keyColumns: each distinct header key of a row with its first column, in order of first
    // appearance.
    static int _findHeaderCol(const QVector<QPair<QString, int>>& keyColumns,
                              const QStringList& candidates);
    static int _pickNearest(const QVector<int>& columns, int target);
    static std::optional<int> _bestHeadIdColumn(const QStringList& texts);
    static std::optional<int> _bestSpouseNameColumn(const QStringList& texts,
                                                    std::optional<int> headIdColumn);
    static std::optional<int> _bestSpouseIdColumn(const QStringList& texts,
                                                  std::optional<int> headIdColumn,
                                                  std::optional<int> spouseNameColumn);
    static ExcelColumnMapping _suggestMapping(const QStringList& labels);
    static QStringList _buildHeaderLabels(const ExcelRow& headerRow);
    static std::optional<int> _findColumnByHeaderKeys(const QStringList& labels,
                                                      const QStringList& keys);

    // --- preparation, dry run and import (excel_import_run.cpp)
    struct PreparedImportContext {
        QStringList headerLabels;
        ExcelColumnMapping mapping;
        QVector<int> nonEmptyRows;
        std::shared_ptr<ExcelSheetRowReader> reader;
    };
    QFuture<PreparedImportContext> _prepareImportContext(
        const ExcelColumnMapping& mapping, const PickedExcelFile& file, int headerRowIndex,
        const QString& sheetName, ExcelImportProgressCallback onProgress = {}) const;
    // The runs behind the three asynchronous operations: each lives until its future finishes
    // and is the context of its own continuations.
    class PreparationRun;
    class DryRun;
    class ImportRun;

    // The row plan (import_row_plan.cpp) reads a row's cells as the header mapping does.
    friend struct ImportRowCells;

    std::shared_ptr<FamilyRepository> _repository;
    std::shared_ptr<vfiles::FileDialogs> _fileDialogs;
    ExcelClock _clock;
};
