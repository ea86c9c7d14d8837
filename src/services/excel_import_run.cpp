/*
 * Runs the Excel import's asynchronous flows on the calling thread's event loop. Each flow is an
 * AsyncRun: it owns a promise, serves as the context of its own continuations, and schedules its
 * own deletion once it succeeds or fails. The public methods create a run, start it and return its
 * future. PreparationRun decodes the workbook on a worker and then scans for data rows. DryRun and
 * ImportRun each start a PreparationRun, read the existing head ids and the map from head id to
 * family, and plan every kept row with planRow; the dry run counts the outcomes, and the import
 * writes them.
 */
#include "src/services/excel_import_service.h"

#include <QCoreApplication>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <utility>

#include "platform/async/failure.h"
#include "platform/async/when_finished.h"
#include "src/core/errors/failure_explanation.h"
#include "src/core/errors/rule_error.h"
#include "src/services/excel_import_messages.h"
#include "src/services/import_row_plan.h"

namespace {

// New families are held until 20 are pending, then written in one repository call.
constexpr int kBatchSize = 20;
// Scanning reports and yields when a kept row lies a multiple of 200 rows below the header, or is
// the last row.
constexpr int kScanReportEvery = 200;
// The import reports and yields after every 50th processed row and after the last.
constexpr int kImportReportEvery = 50;
// A dry run with at least this many data rows is marked large.
constexpr int kLargeImportRows = 3000;

// A unit of work that ends in a future: the object is the context of its own continuations and
// deletes itself once the future has finished. Left running when the application object goes,
// it goes with it, and its future ends cancelled.
template <class T>
class AsyncRun : public QObject {
  public:
    // The run is parented to the application only on the application's thread, because a parent
    // must live in the same thread as its child. The promise starts at once, so the future shows
    // as running.
    AsyncRun() {
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) {
            setParent(app);
        }
        promise_.start();
    }

    QFuture<T> future() { return promise_.future(); }

  protected:
    void succeed(T value) {
        // done_ lets only the first of succeed and fail settle the promise; later calls do
        // nothing. deleteLater lets the current continuation return before the object goes.
        if (std::exchange(done_, true)) {
            return;
        }
        promise_.addResult(std::move(value));
        promise_.finish();
        deleteLater();
    }

    void fail(const std::exception_ptr& failure) {
        if (std::exchange(done_, true)) {
            return;
        }
        promise_.setException(failure);
        promise_.finish();
        deleteLater();
    }

    template <class F>
    void guarded(F&& fn) {
        // Any exception from fn fails the run instead of escaping into the event loop.
        try {
            fn();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // Lets the event loop turn once (a screen redraws, a stop lands) before going on.
    template <class F>
    void yieldThen(F fn) {
        // The timer is tied to this object, so the step does not run once the run has been
        // deleted.
        QTimer::singleShot(0, this, [this, fn = std::move(fn)]() mutable { guarded(fn); });
    }

    template <class U, class F>
    void continueWith(const QFuture<U>& future, F fn) {
        // fn receives the finished future; anything it throws, including from resultOf, fails the
        // run.
        vasync::whenFinished(future, this, [this, fn = std::move(fn)](QFuture<U> done) mutable {
            guarded([&] { fn(done); });
        });
    }

  private:
    QPromise<T> promise_;
    bool done_ = false;
};

// The finished future's result; its failure rethrown, a cancelled one as a failure.
template <class U>
U resultOf(QFuture<U>& done) {
    done.waitForFinished();
    // A cancelled future, or one that finished without a result, throws a Failure. A failed future
    // rethrows its stored exception.
    if (done.isCanceled() || done.resultCount() == 0) {
        throw vasync::Failure(QStringLiteral("The operation was cancelled."));
    }
    return done.result();
}

inline void resultOf(QFuture<void>& done) {
    done.waitForFinished();
    if (done.isCanceled()) {
        throw vasync::Failure(QStringLiteral("The operation was cancelled."));
    }
}

template <class Run>
auto started(Run* run) {
    // The future is taken before start(), because start may already settle the run and schedule
    // its deletion.
    auto future = run->future();
    run->start();
    return future;
}

}  // namespace

// --- preparation

// Sanitises and decodes the picked bytes on a worker (unless the picked file has done so
// already), then scans the sheet below the header row for data rows.
class ExcelImportService::PreparationRun : public AsyncRun<PreparedImportContext> {
  public:
    PreparationRun(const ExcelColumnMapping& mapping, const PickedExcelFile& file,
                   int headerRowIndex, const QString& sheetName,
                   ExcelImportProgressCallback onProgress)
        : file_(file),
          headerRowIndex_(headerRowIndex),
          sheetName_(sheetName),
          onProgress_(std::move(onProgress)) {
        context_.mapping = mapping;
    }

    // Reports decoding and decodes on a worker. A decode failure is rethrown here so guarded fails
    // the run. The run yields once before scanning on this thread.
    void start() {
        guarded([this] {
            report(ExcelImportPhase::decoding, 0, 0, 0);
            continueWith(decodeOnWorker(), [this](QFuture<Decoded> done) {
                Decoded decoded = resultOf(done);
                if (decoded.failure) {
                    std::rethrow_exception(decoded.failure);
                }
                yieldThen([this, workbook = std::move(decoded.workbook)] { scanFrom(workbook); });
            });
        });
    }

  private:
    // Holds either the decoded workbook or the exception thrown on the worker.
    struct Decoded {
        std::shared_ptr<const vxlsx::XlsxWorkbook> workbook;
        std::exception_ptr failure;
    };

    // A picked file's bytes are sanitised already and its workbook decoded at most once; other
    // bytes go through the sanitiser first. The worker hands failures back as they are
    // (QtConcurrent would wrap ours).
    QFuture<Decoded> decodeOnWorker() const {
        // The file is captured by value, so the worker reads its own copy and not the run's
        // member.
        return QtConcurrent::run([file = file_]() -> Decoded {
            try {
                if (file.cache && file.cache->sanitised) {
                    return Decoded{_decodeWorkbook(file), {}};
                }
                return Decoded{_decodePreparedWorkbook(_sanitiseForImport(file.bytes)), {}};
            } catch (...) {
                return Decoded{{}, std::current_exception()};
            }
        });
    }

    // Takes the first sheet with the given name. A missing sheet or a null workbook throws the
    // sheet-missing error. Labels come from the header row, and scanning starts on the row after
    // it.
    void scanFrom(const std::shared_ptr<const vxlsx::XlsxWorkbook>& workbook) {
        int sheetIndex = -1;
        for (int i = 0; workbook && i < workbook->sheets.size(); ++i) {
            if (workbook->sheets.at(i).name == sheetName_) {
                sheetIndex = i;
                break;
            }
        }
        if (sheetIndex < 0) {
            throw RuleError(excelimport::kSheetMissing);
        }
        context_.reader = std::shared_ptr<ExcelSheetRowReader>(_rowReader(workbook, sheetIndex));
        context_.headerLabels = _buildHeaderLabels(context_.reader->rowAt(headerRowIndex_));
        nextRow_ = headerRowIndex_ + 1;
        scanRows();
    }

    void scanRows() {
        ExcelSheetRowReader& reader = *context_.reader;
        const int rowCount = reader.rowCount();
        // total counts every row below the header, kept or not: 100 rows with the header at index
        // 4 give 95.
        const int total = std::max(0, rowCount - headerRowIndex_ - 1);
        while (nextRow_ < rowCount) {
            const int index = nextRow_++;
            const ExcelRow row = reader.rowAt(index);
            // Rows with no visible text, or without importable family data under the mapping, are
            // not kept and never report progress.
            if (!hasText(row) || rowLacksImportableFamilyData(row, context_.mapping)) {
                continue;
            }
            context_.nonEmptyRows << index;
            const int distance = index - headerRowIndex_;
            // Progress is the distance below the header, so with the header at 4, kept row 204
            // reports 200. A skipped row on a multiple of 200 is passed over. Without a callback
            // the loop never yields. After a yield, scanning resumes at nextRow_, which has
            // already moved past this row.
            if (onProgress_ && (distance % kScanReportEvery == 0 || index == rowCount - 1)) {
                report(ExcelImportPhase::scanning, distance, total, index + 1);
                yieldThen([this] { scanRows(); });
                return;
            }
        }
        // context_ is moved out, so it must not be used after this point.
        succeed(std::move(context_));
    }

    static bool hasText(const ExcelRow& row) {
        // Unlike hasCells, a row counts only if some cell has text left after trimming.
        return std::any_of(row.begin(), row.end(), [](const std::optional<vxlsx::XlsxCell>& cell) {
            return !_cellText(cell).trimmed().isEmpty();
        });
    }

    void report(ExcelImportPhase phase, int done, int total, int currentRow) const {
        if (onProgress_) {
            onProgress_(ExcelImportProgress{phase, done, total, currentRow});
        }
    }

    PickedExcelFile file_;
    int headerRowIndex_;
    QString sheetName_;
    ExcelImportProgressCallback onProgress_;
    PreparedImportContext context_;
    int nextRow_ = 0;
};

QFuture<ExcelImportService::PreparedImportContext> ExcelImportService::_prepareImportContext(
    const ExcelColumnMapping& mapping, const PickedExcelFile& file, int headerRowIndex,
    const QString& sheetName, ExcelImportProgressCallback onProgress) const {
    return started(
        new PreparationRun(mapping, file, headerRowIndex, sheetName, std::move(onProgress)));
}

// --- dry run

class ExcelImportService::DryRun : public AsyncRun<ExcelImportDryRunSummary> {
  public:
    // Counts what an import would do, using the same preparation and planning but writing nothing.
    DryRun(std::shared_ptr<FamilyRepository> repository, const ExcelColumnMapping& mapping,
           const PickedExcelFile& file, int headerRowIndex, ExcelImportMode mode,
           const QString& sheetName)
        : repository_(std::move(repository)),
          mapping_(mapping),
          file_(file),
          headerRowIndex_(headerRowIndex),
          mode_(mode),
          sheetName_(sheetName) {}

    void start() {
        guarded([this] {
            // Nothing is written in a dry run, so the two reads need not wait for the sheet: the
            // database answers them while the worker decodes.
            const QFuture<QSet<QString>> ids = repository_->fetchExistingHeadIds();
            const QFuture<QHash<QString, qint64>> map = repository_->fetchHeadIdToFamilyIdMap();
            continueWith(
                started(new PreparationRun(mapping_, file_, headerRowIndex_, sheetName_, {})),
                [this, ids, map](QFuture<PreparedImportContext> done) {
                    // The results are taken in order: the context, then the ids, then the map. A
                    // failure or cancellation in any of them throws inside guarded and fails the
                    // dry run.
                    context_ = resultOf(done);
                    continueWith(ids, [this, map](QFuture<QSet<QString>> idsDone) {
                        existingHeadIds_ = resultOf(idsDone);
                        continueWith(map, [this](QFuture<QHash<QString, qint64>> mapDone) {
                            headIdToFamilyId_ = resultOf(mapDone);
                            succeed(planAll());
                        });
                    });
                });
        });
    }

  private:
    // Plans each kept row against the prefetched ids, sharing one seen set across all rows as the
    // import does. dataRows is the number of kept rows.
    ExcelImportDryRunSummary planAll() {
        ExcelImportDryRunSummary summary;
        QSet<QString> seen;
        for (const int rowIndex : std::as_const(context_.nonEmptyRows)) {
            const RowPlan plan =
                planRow(existingHeadIds_, headIdToFamilyId_, context_.headerLabels,
                        context_.mapping, mode_, context_.reader->rowAt(rowIndex), rowIndex, seen);
            switch (plan.action) {
                case ImportRowAction::create:
                    ++summary.toCreate;
                    break;
                case ImportRowAction::update:
                    ++summary.toUpdate;
                    break;
                case ImportRowAction::skipCorrupt:
                    ++summary.skippedCorrupt;
                    break;
                case ImportRowAction::skipError:
                    ++summary.errors;
                    break;
                case ImportRowAction::skipDuplicateInFile:
                    ++summary.duplicatesInFile;
                    break;
                case ImportRowAction::skipByMode:
                    ++summary.skippedByMode;
                    break;
            }
        }
        summary.dataRows = context_.nonEmptyRows.size();
        summary.large = summary.dataRows >= kLargeImportRows;
        return summary;
    }

    std::shared_ptr<FamilyRepository> repository_;
    ExcelColumnMapping mapping_;
    PickedExcelFile file_;
    int headerRowIndex_;
    ExcelImportMode mode_;
    QString sheetName_;
    PreparedImportContext context_;
    QSet<QString> existingHeadIds_;
    QHash<QString, qint64> headIdToFamilyId_;
};

QFuture<ExcelImportDryRunSummary> ExcelImportService::dryRunImport(
    const ExcelColumnMapping& mapping, const PickedExcelFile& file, int headerRowIndex,
    ExcelImportMode mode, const QString& sheetName) const {
    return started(new DryRun(_repository, mapping, file, headerRowIndex, mode, sheetName));
}

// --- import

// Plans the rows in order on this thread and writes as it goes: new families in batches, each
// existing one on its own. Every write is waited for before the next row, so what a stop leaves
// behind is whole batches and whole updates.
class ExcelImportService::ImportRun : public AsyncRun<ExcelImportReport> {
  public:
    ImportRun(std::shared_ptr<FamilyRepository> repository,
              std::shared_ptr<ImportCancellation> cancellation, const ExcelColumnMapping& mapping,
              const PickedExcelFile& file, int headerRowIndex, ExcelImportMode mode,
              ExcelImportProgressCallback onProgress, const QString& sheetName)
        : repository_(std::move(repository)),
          cancellation_(std::move(cancellation)),
          mapping_(mapping),
          file_(file),
          headerRowIndex_(headerRowIndex),
          mode_(mode),
          onProgress_(std::move(onProgress)),
          sheetName_(sheetName) {
        // Only fields mapped to a column of 0 or more are collected, and this set is passed to
        // every update call.
        for (auto it = mapping.constBegin(); it != mapping.constEnd(); ++it) {
            if (it.value() >= 0) {
                mappedFields_.insert(it.key());
            }
        }
    }

    void start() {
        guarded([this] {
            // Reports the preparing phase, then yields once so it can be shown before decoding
            // begins.
            report(ExcelImportPhase::preparing, 0, 0, 0);
            yieldThen([this] { prepare(); });
        });
    }

  private:
    // A planned new family kept with its sheet row and cells, so that one refused at a flush can
    // still become an error row.
    struct PendingCreate {
        ImportFamilyBundle bundle;
        int rowIndex = 0;
        QStringList cells;
    };
    using Batch = std::shared_ptr<const QVector<PendingCreate>>;

    void prepare() {
        // The import's own callback is passed on, so scanning progress reaches the caller.
        continueWith(
            started(new PreparationRun(mapping_, file_, headerRowIndex_, sheetName_, onProgress_)),
            [this](QFuture<PreparedImportContext> done) {
                context_ = resultOf(done);
                total_ = context_.nonEmptyRows.size();
                report(ExcelImportPhase::importing, 0, total_, headerRowIndex_ + 1);
                yieldThen([this] { readExisting(); });
            });
    }

    void readExisting() {
        // The ids and the map are read one after the other, once preparation has finished.
        continueWith(repository_->fetchExistingHeadIds(), [this](QFuture<QSet<QString>> ids) {
            existingHeadIds_ = resultOf(ids);
            continueWith(repository_->fetchHeadIdToFamilyIdMap(),
                         [this](QFuture<QHash<QString, qint64>> map) {
                             headIdToFamilyId_ = resultOf(map);
                             processRows();
                         });
        });
    }

    // Plans rows in order until one needs a write or a progress yield; resumeAfter or rowDone
    // continues the loop later. Cancellation is checked before each row. It ends the run without
    // writing pending creates, with the report marked cancelled.
    void processRows() {
        while (processed_ < total_) {
            if (cancellation_ && cancellation_->isCancelled()) {
                report_.cancelled = true;
                finishReport();
                return;
            }
            const int rowIndex = context_.nonEmptyRows.at(processed_);
            RowPlan plan = planRow(existingHeadIds_, headIdToFamilyId_, context_.headerLabels,
                                   context_.mapping, mode_, context_.reader->rowAt(rowIndex),
                                   rowIndex, seenHeadIds_);
            switch (plan.action) {
                case ImportRowAction::create:
                    // The bundle is moved out of the plan. The 20th pending create flushes the
                    // batch, and the loop resumes once the write is done.
                    pending_ << PendingCreate{std::move(*plan.bundle), rowIndex,
                                              std::move(plan.cells)};
                    if (pending_.size() == kBatchSize) {
                        flush([this, rowIndex] { resumeAfter(rowIndex); });
                        return;
                    }
                    break;
                case ImportRowAction::update:
                    // Pending creates are not flushed first, so this update can reach the
                    // repository before creates planned from earlier rows.
                    update(std::move(plan));
                    return;
                case ImportRowAction::skipCorrupt:
                    ++report_.skippedCorrupt;
                    break;
                case ImportRowAction::skipError:
                    // The plan's message decides which counter grows; a message matching neither
                    // test is only recorded as an error row.
                    if (isEmptyHeadIdReason(plan.message.value_or(QString()))) {
                        ++report_.skippedEmptyHeadId;
                    } else if (isInvalidHeadIdReason(plan.message.value_or(QString()))) {
                        ++report_.skippedInvalidHeadId;
                    }
                    recordPlanError(plan, report_.errorRows);
                    break;
                case ImportRowAction::skipDuplicateInFile:
                    ++report_.skippedDuplicatesInFile;
                    recordPlanError(plan, report_.errorRows);
                    break;
                case ImportRowAction::skipByMode:
                    ++report_.skippedByMode;
                    break;
            }
            if (!rowDone(rowIndex)) {
                return;
            }
        }
        // After the last row, any remaining creates are flushed before the report is finished.
        flush([this] { finishReport(); });
    }

    // Counts the row as processed; false when it reported progress and the loop resumes after
    // the event loop has turned.
    bool rowDone(int rowIndex) {
        ++processed_;
        // With a total of 120, progress is reported at 50, 100 and 120.
        if (processed_ % kImportReportEvery == 0 || processed_ == total_) {
            report(ExcelImportPhase::importing, processed_, total_, rowIndex + 1);
            yieldThen([this] { processRows(); });
            return false;
        }
        return true;
    }

    // Called once a write has finished: counts the row, then continues directly unless rowDone has
    // already scheduled the resume.
    void resumeAfter(int rowIndex) {
        if (rowDone(rowIndex)) {
            processRows();
        }
    }

    void update(RowPlan plan) {
        // Uses the plan's bundle and existing family id, which an update plan must both carry.
        const QFuture<void> written = repository_->updateFamilyFromImport(
            *plan.bundle, *plan.existingFamilyId, mappedFields_);
        // The plan is moved into the continuation, so its row and cells are still there for an
        // error row. A failure other than a full disk becomes an error row, and the import goes
        // on.
        continueWith(written, [this, plan = std::move(plan)](QFuture<void> done) {
            if (const std::exception_ptr failure = failureOf(done)) {
                if (stopsTheImport(failure)) {
                    return;
                }
                report_.errorRows << ExcelImportErrorRow{
                    plan.rowIndex + 1, vasync::failureMessage(failure), plan.cells};
            } else {
                ++report_.updated;
            }
            resumeAfter(plan.rowIndex);
        });
    }

    // Writes every pending create in one call, then runs then. With nothing pending, then runs at
    // once. pending_ is swapped empty before the write, so rows planned later start a new batch.
    void flush(std::function<void()> then) {
        if (pending_.isEmpty()) {
            then();
            return;
        }
        Batch batch = std::make_shared<const QVector<PendingCreate>>(std::exchange(pending_, {}));
        QVector<ImportFamilyBundle> bundles;
        bundles.reserve(batch->size());
        for (const PendingCreate& p : *batch) {
            bundles << p.bundle;
        }
        continueWith(repository_->importFamilyBundlesBatch(bundles),
                     [this, batch, then = std::move(then)](QFuture<void> done) mutable {
                         if (const std::exception_ptr failure = failureOf(done)) {
                             if (stopsTheImport(failure)) {
                                 return;
                             }
                             replay(batch, 0, std::move(then));
                             return;
                         }
                         // created grows by the whole batch only when the batch call succeeds.
                         report_.created += batch->size();
                         then();
                     });
    }

    // A failed batch wrote nothing: its families go again one per call, so that one bad family
    // does not keep out the others. One that fails alone too becomes an error row.
    void replay(const Batch& batch, int index, std::function<void()> then) {
        if (index == batch->size()) {
            then();
            return;
        }
        const PendingCreate& one = batch->at(index);
        continueWith(repository_->importFamilyBundlesBatch({one.bundle}),
                     [this, batch, index, then = std::move(then)](QFuture<void> done) mutable {
                         // The entry is fetched again from the shared batch, since the earlier
                         // reference is not captured.
                         const PendingCreate& p = batch->at(index);
                         if (const std::exception_ptr failure = failureOf(done)) {
                             if (stopsTheImport(failure)) {
                                 return;
                             }
                             report_.errorRows << ExcelImportErrorRow{
                                 p.rowIndex + 1, vasync::failureMessage(failure), p.cells};
                         } else {
                             ++report_.created;
                         }
                         // Each family is written only after the previous one has finished, so the
                         // batch order is kept.
                         replay(batch, index + 1, std::move(then));
                     });
    }

    // A full disk (or file-size limit) fails every later write too: the import ends here as a
    // stop does, keeping the batches committed so far, instead of turning each remaining row
    // into an error row. True when it ended.
    bool stopsTheImport(const std::exception_ptr& failure) {
        if (failureKindOf(failure) != FailureKind::DiskFull) {
            return false;
        }
        // Unwritten pending creates are dropped, and finishReport settles the run.
        pending_.clear();
        report_.cancelled = true;
        report_.stoppedDiskFull = true;
        finishReport();
        return true;
    }

    // Returns the write's failure or cancellation as an exception pointer, or null on success.
    static std::exception_ptr failureOf(QFuture<void>& done) {
        try {
            resultOf(done);
        } catch (...) {
            return std::current_exception();
        }
        return {};
    }

    void finishReport() {
        // rowsRead is the number of kept data rows, not the sheet's row count.
        report_.rowsRead = total_;
        report_.headerLabels = context_.headerLabels;
        // Rows refused at a flush are recorded after the rows planned since: back in row order.
        std::stable_sort(report_.errorRows.begin(), report_.errorRows.end(),
                         [](const ExcelImportErrorRow& a, const ExcelImportErrorRow& b) {
                             return a.rowNumber < b.rowNumber;
                         });
        // report_ is moved out; the run deletes itself afterwards.
        succeed(std::move(report_));
    }

    void report(ExcelImportPhase phase, int done, int total, int currentRow) const {
        if (onProgress_) {
            onProgress_(ExcelImportProgress{phase, done, total, currentRow});
        }
    }

    std::shared_ptr<FamilyRepository> repository_;
    std::shared_ptr<ImportCancellation> cancellation_;
    ExcelColumnMapping mapping_;
    QSet<ImportField> mappedFields_;
    PickedExcelFile file_;
    int headerRowIndex_;
    ExcelImportMode mode_;
    ExcelImportProgressCallback onProgress_;
    QString sheetName_;

    PreparedImportContext context_;
    QSet<QString> existingHeadIds_;
    QHash<QString, qint64> headIdToFamilyId_;
    // Head ids seen so far in this import, shared by every planRow call.
    QSet<QString> seenHeadIds_;
    // Planned creates not yet written; emptied at each flush or at a disk-full stop.
    QVector<PendingCreate> pending_;
    int total_ = 0;
    // Counts rows finished so far, and is also the index in nonEmptyRows of the next row to plan.
    int processed_ = 0;
    ExcelImportReport report_;
};

QFuture<ExcelImportReport> ExcelImportService::importFile(
    std::shared_ptr<ImportCancellation> cancellation, const ExcelColumnMapping& mapping,
    const PickedExcelFile& file, int headerRowIndex, ExcelImportMode mode,
    ExcelImportProgressCallback onProgress, const QString& sheetName) const {
    // Each call starts a separate run, and that run checks the cancellation object before each
    // row.
    return started(new ImportRun(_repository, std::move(cancellation), mapping, file,
                                 headerRowIndex, mode, std::move(onProgress), sheetName));
}
