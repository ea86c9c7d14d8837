#include "src/services/excel_import_service.h"

#include <QCoreApplication>
#include <QPromise>
#include <QRegularExpression>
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
#include "src/core/utils/digits.h"
#include "src/services/excel_import_messages.h"

namespace {

const QString kCorruptRow = QStringLiteral("صف تالف أو ملاحظة — تم تخطيه.");
const QString kHeadIdInNameColumn =
    QStringLiteral("رقم الهوية موجود في عمود «اسم رب الأسرة» — انقله إلى «رقم الهوية 2».");
const QString kHeadIdMissingBesideName =
    QStringLiteral("هوية رب الأسرة فارغة في «رقم الهوية 2» رغم وجود اسم — أضف الهوية أو صحّح الصف.");
const QString kHeadIdEmpty = QStringLiteral("هوية رب الأسرة فارغة.");
const QString kHeadIdInvalid = QStringLiteral("هوية رب الأسرة غير صالحة (يجب 9 أرقام).");
const QString kDuplicateInFile = QStringLiteral("تكرار نفس الهوية داخل الملف.");
const QString kExistsInInsertOnly = QStringLiteral("العائلة موجودة مسبقًا (وضع إضافة جديد فقط).");
const QString kMissingInUpdateOnly = QStringLiteral("العائلة غير موجودة (وضع تحديث فقط).");
const QString kHeadNameEmpty = QStringLiteral("اسم رب الأسرة فارغ.");
const QString kFamilyNotFound = QStringLiteral("تعذر العثور على العائلة للتحديث.");
const QString kSpouseRelation = QStringLiteral("زوج/زوجة");

constexpr int kBatchSize = 20;
constexpr int kScanReportEvery = 200;
constexpr int kImportReportEvery = 50;
constexpr int kLargeImportRows = 3000;

namespace field {
const QString headName = QStringLiteral("headName");
const QString headId = QStringLiteral("headId");
const QString phone = QStringLiteral("phone");
const QString altPhone = QStringLiteral("altPhone");
const QString housingStatus = QStringLiteral("housingStatus");
const QString accommodationStatus = QStringLiteral("accommodationStatus");
const QString workStatus = QStringLiteral("workStatus");
const QString typeWork = QStringLiteral("typeWork");
const QString campName = QStringLiteral("campName");
const QString preAddress = QStringLiteral("preAddress");
const QString postAddress = QStringLiteral("postAddress");
const QString familyNotes = QStringLiteral("familyNotes");
const QString spouseName = QStringLiteral("spouseName");
const QString spouseId = QStringLiteral("spouseId");
const QString headGender = QStringLiteral("headGender");
const QString headMaritalStatus = QStringLiteral("headMaritalStatus");
const QString membersCount = QStringLiteral("membersCount");
const QString representativeName = QStringLiteral("representativeName");
}  // namespace field

// The head-id synonyms of the mapping, with the id headers that a sheet without a usable head-id
// column may still have.
const QStringList& headIdFallbackKeys() {
    static const QStringList keys = {
        QStringLiteral("هويةربالاسره"),   QStringLiteral("هويهربالاسره"),
        QStringLiteral("رقمالهويه"),      QStringLiteral("رقمهويه"),
        QStringLiteral("رقمهويه2"),       QStringLiteral("هويه"),
        QStringLiteral("الهويه"),         QStringLiteral("headid"),
        QStringLiteral("nationalid"),     QStringLiteral("familyheadid"),
        QStringLiteral("headoffamilyid"), QStringLiteral("رقمهويه2"),
        QStringLiteral("رقمالهويه2"),     QStringLiteral("هويةربالاسره"),
        QStringLiteral("هويهربالاسره"),   QStringLiteral("رقمالهويه"),
        QStringLiteral("رقمهويه"),        QStringLiteral("هويه"),
        QStringLiteral("الهويه"),
    };
    return keys;
}

std::optional<QString> _emptyToNull(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

// Digits are folded before the rest is dropped, so "٧ أفراد" counts 7 like "7 أفراد".
std::optional<qint64> _parseMembersCount(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    const QString digits = toAsciiDigits(trimmed).remove(nonDigits);
    bool ok = false;
    const qint64 count = digits.toLongLong(&ok);
    if (!ok || count < 0) {
        return std::nullopt;
    }
    return count;
}

bool onlyPhoneCharacters(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(\A[0-9\s\-\+\(\)]+\z)"));
    return pattern.match(text).hasMatch();
}

bool isEmptyHeadIdReason(const QString& reason) {
    return reason == kHeadIdMissingBesideName || reason == kHeadIdEmpty;
}

// A unit of work that ends in a future: the object is the context of its own continuations and
// deletes itself once the future has finished. Left running when the application object goes,
// it goes with it, and its future ends cancelled.
template <class T>
class AsyncRun : public QObject {
  public:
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
        try {
            fn();
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // Lets the event loop turn once (a screen redraws, a stop lands) before going on.
    template <class F>
    void yieldThen(F fn) {
        QTimer::singleShot(0, this, [this, fn = std::move(fn)]() mutable { guarded(fn); });
    }

    template <class U, class F>
    void continueWith(const QFuture<U>& future, F fn) {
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
    auto future = run->future();
    run->start();
    return future;
}

}  // namespace

// --- row texts

QString ExcelImportService::_v(const ExcelRow& row, std::optional<int> column) {
    if (!column || *column < 0 || *column >= row.size()) {
        return {};
    }
    return _cellText(row.at(*column)).trimmed();
}

QString ExcelImportService::_v(const ExcelRow& row, const ExcelColumnMapping& mapping,
                               const QString& key) {
    const auto it = mapping.constFind(key);
    return it == mapping.constEnd() ? QString() : _v(row, *it);
}

QStringList ExcelImportService::_rowToStrings(const ExcelRow& row, int count) {
    const int size = std::max<int>(count, row.size());
    QStringList texts;
    texts.reserve(size);
    for (int i = 0; i < size; ++i) {
        texts << (i < row.size() ? _cellText(row.at(i)).trimmed() : QString());
    }
    return texts;
}

// --- row classification

bool ExcelImportService::rowLacksImportableFamilyData(const ExcelRow& row,
                                                      const ExcelColumnMapping& mapping) {
    if (!toAsciiDigits(_v(row, mapping, field::headId)).isEmpty() ||
        !_v(row, mapping, field::headName).isEmpty() ||
        !_v(row, mapping, field::spouseName).isEmpty() ||
        toAsciiDigits(_v(row, mapping, field::phone)).size() > 8 ||
        toAsciiDigits(_v(row, mapping, field::altPhone)).size() > 8) {
        return false;
    }
    return !isNationalId(toAsciiDigits(_v(row, mapping, field::spouseId)));
}

QString ExcelImportService::_readHeadId(const ExcelRow& row, const ExcelColumnMapping& mapping,
                                        const QStringList& headerLabels) {
    const QString mapped = toAsciiDigits(_v(row, mapping, field::headId));
    if (!mapped.isEmpty()) {
        return mapped;
    }
    // A column the mapping gives to another field is that field's, however it is headed: the
    // spouse's id column must never lend its id to the head.
    QStringList labels = headerLabels;
    for (auto it = mapping.constBegin(); it != mapping.constEnd(); ++it) {
        if (it.key() != field::headId && it.value() >= 0 && it.value() < labels.size()) {
            labels[it.value()].clear();
        }
    }
    const std::optional<int> column = _findColumnByHeaderKeys(labels, headIdFallbackKeys());
    return column ? toAsciiDigits(_v(row, *column)) : QString();
}

QString ExcelImportService::_missingHeadIdReason(const ExcelRow& row,
                                                 const ExcelColumnMapping& mapping) {
    const QString name = _v(row, mapping, field::headName);
    if (isNationalId(toAsciiDigits(name))) {
        return kHeadIdInNameColumn;
    }
    if (_looksLikePhoneToken(name)) {
        return kCorruptRow;
    }
    return name.isEmpty() ? kHeadIdEmpty : kHeadIdMissingBesideName;
}

bool ExcelImportService::_looksLikePhoneToken(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    if (trimmed.contains(QStringLiteral("📞")) || trimmed.contains(QStringLiteral("☎"))) {
        return true;
    }
    const QString folded = toAsciiDigits(trimmed);
    if ((folded.size() == 9 && folded.startsWith(QLatin1String("59"))) ||
        (folded.size() == 10 && folded.startsWith(QLatin1String("05")))) {
        return true;
    }
    return onlyPhoneCharacters(trimmed) && folded.size() >= 9;
}

bool ExcelImportService::_isCorruptDataRow(const ExcelRow& row, const ExcelColumnMapping& mapping,
                                           const QStringList& headerLabels) {
    if (!_readHeadId(row, mapping, headerLabels).isEmpty()) {
        return false;
    }
    const QString name = _v(row, mapping, field::headName);
    return !isNationalId(toAsciiDigits(name)) && _looksLikePhoneToken(name);
}

// --- planning

ExcelImportService::RowPlan ExcelImportService::_planRow(
    const QSet<QString>& existingHeadIds, const QHash<QString, qint64>& headIdToFamilyId,
    const QStringList& headerLabels, const ExcelColumnMapping& mapping, ExcelImportMode mode,
    const ExcelRow& row, int rowIndex, QSet<QString>& seenHeadIds) {
    RowPlan plan;
    plan.rowIndex = rowIndex;
    plan.cells = _rowToStrings(row, headerLabels.size());
    const auto skip = [&plan](ImportRowAction action, const QString& message) {
        plan.action = action;
        plan.message = message;
        return plan;
    };

    if (_isCorruptDataRow(row, mapping, headerLabels)) {
        return skip(ImportRowAction::skipCorrupt, kCorruptRow);
    }
    const QString headId = _readHeadId(row, mapping, headerLabels);
    if (headId.isEmpty()) {
        return skip(ImportRowAction::skipError, _missingHeadIdReason(row, mapping));
    }
    if (!isNationalId(headId)) {
        return skip(ImportRowAction::skipError, kHeadIdInvalid);
    }
    if (seenHeadIds.contains(headId)) {
        return skip(ImportRowAction::skipDuplicateInFile, kDuplicateInFile);
    }
    seenHeadIds.insert(headId);
    const bool exists = existingHeadIds.contains(headId);
    if (mode == ExcelImportMode::insertOnly && exists) {
        return skip(ImportRowAction::skipByMode, kExistsInInsertOnly);
    }
    if (mode == ExcelImportMode::updateOnly && !exists) {
        return skip(ImportRowAction::skipByMode, kMissingInUpdateOnly);
    }
    std::optional<ImportFamilyBundle> bundle = _bundleFromRow(row, mapping, headId);
    if (!bundle) {
        return skip(ImportRowAction::skipError, kHeadNameEmpty);
    }
    if (!exists) {
        plan.action = ImportRowAction::create;
        plan.bundle = std::move(bundle);
        return plan;
    }
    const auto familyId = headIdToFamilyId.constFind(headId);
    if (familyId == headIdToFamilyId.constEnd()) {
        return skip(ImportRowAction::skipError, kFamilyNotFound);
    }
    plan.action = ImportRowAction::update;
    plan.bundle = std::move(bundle);
    plan.existingFamilyId = *familyId;
    return plan;
}

std::optional<ImportFamilyBundle> ExcelImportService::_bundleFromRow(
    const ExcelRow& row, const ExcelColumnMapping& mapping, const QString& headId) {
    const auto v = [&](const QString& key) {
        return _v(row, mapping, key);
    };
    const QString headName = v(field::headName);
    if (headName.isEmpty()) {
        return std::nullopt;
    }
    ImportFamilyBundle bundle;
    const QString spouseName = v(field::spouseName);
    const QString spouseId = toAsciiDigits(v(field::spouseId));
    if (!spouseName.isEmpty() && !spouseId.isEmpty() && spouseId != headId &&
        isNationalId(spouseId)) {
        PersonDraft spouse;
        spouse.name = spouseName;
        spouse.nationalId = spouseId;
        spouse.relationToHead = kSpouseRelation;
        bundle.spouse = std::move(spouse);
    }
    FamilyDraft& family = bundle.family;
    family.headName = headName;
    family.headId = headId;
    // A phone the sheet stored as a number comes without its leading "0".
    family.phone = withMobileLeadingZero(toAsciiDigits(v(field::phone)));
    family.altPhone = withMobileLeadingZero(toAsciiDigits(v(field::altPhone)));
    family.housingStatus = v(field::housingStatus);
    family.accommodationStatus = v(field::accommodationStatus);
    family.workStatus = v(field::workStatus);
    family.typeWork = v(field::typeWork);
    family.preDisplacementAddress = v(field::preAddress);
    family.postDisplacementAddress = v(field::postAddress);
    family.notes = v(field::familyNotes);
    family.campName = _emptyToNull(v(field::campName));
    family.representativeName = _emptyToNull(v(field::representativeName));
    family.headGender = _emptyToNull(v(field::headGender));
    family.headMaritalStatus = _emptyToNull(v(field::headMaritalStatus));
    family.membersCount = _parseMembersCount(v(field::membersCount));
    return bundle;
}

void ExcelImportService::_recordPlanError(const RowPlan& plan,
                                          QVector<ExcelImportErrorRow>& errorRows) {
    if (!plan.message || plan.message->isEmpty()) {
        return;
    }
    errorRows << ExcelImportErrorRow{plan.rowIndex + 1, *plan.message, plan.cells};
}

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
    struct Decoded {
        std::shared_ptr<const vxlsx::XlsxWorkbook> workbook;
        std::exception_ptr failure;
    };

    // A picked file's bytes are sanitised already and its workbook decoded at most once; other
    // bytes go through the sanitiser first. The worker hands failures back as they are
    // (QtConcurrent would wrap ours).
    QFuture<Decoded> decodeOnWorker() const {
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
        const int total = std::max(0, rowCount - headerRowIndex_ - 1);
        while (nextRow_ < rowCount) {
            const int index = nextRow_++;
            const ExcelRow row = reader.rowAt(index);
            if (!hasText(row) || rowLacksImportableFamilyData(row, context_.mapping)) {
                continue;
            }
            context_.nonEmptyRows << index;
            const int distance = index - headerRowIndex_;
            if (onProgress_ && (distance % kScanReportEvery == 0 || index == rowCount - 1)) {
                report(ExcelImportPhase::scanning, distance, total, index + 1);
                yieldThen([this] { scanRows(); });
                return;
            }
        }
        succeed(std::move(context_));
    }

    static bool hasText(const ExcelRow& row) {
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
    ExcelImportDryRunSummary planAll() {
        ExcelImportDryRunSummary summary;
        QSet<QString> seen;
        for (const int rowIndex : std::as_const(context_.nonEmptyRows)) {
            const RowPlan plan =
                _planRow(existingHeadIds_, headIdToFamilyId_, context_.headerLabels,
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
        for (auto it = mapping.constBegin(); it != mapping.constEnd(); ++it) {
            if (it.value() >= 0) {
                mappedFields_.insert(it.key());
            }
        }
    }

    void start() {
        guarded([this] {
            report(ExcelImportPhase::preparing, 0, 0, 0);
            yieldThen([this] { prepare(); });
        });
    }

  private:
    struct PendingCreate {
        ImportFamilyBundle bundle;
        int rowIndex = 0;
        QStringList cells;
    };
    using Batch = std::shared_ptr<const QVector<PendingCreate>>;

    void prepare() {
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
        continueWith(repository_->fetchExistingHeadIds(), [this](QFuture<QSet<QString>> ids) {
            existingHeadIds_ = resultOf(ids);
            continueWith(repository_->fetchHeadIdToFamilyIdMap(),
                         [this](QFuture<QHash<QString, qint64>> map) {
                             headIdToFamilyId_ = resultOf(map);
                             processRows();
                         });
        });
    }

    void processRows() {
        while (processed_ < total_) {
            if (cancellation_ && cancellation_->isCancelled()) {
                report_.cancelled = true;
                finishReport();
                return;
            }
            const int rowIndex = context_.nonEmptyRows.at(processed_);
            RowPlan plan = _planRow(existingHeadIds_, headIdToFamilyId_, context_.headerLabels,
                                    context_.mapping, mode_, context_.reader->rowAt(rowIndex),
                                    rowIndex, seenHeadIds_);
            switch (plan.action) {
                case ImportRowAction::create:
                    pending_ << PendingCreate{std::move(*plan.bundle), rowIndex,
                                              std::move(plan.cells)};
                    if (pending_.size() == kBatchSize) {
                        flush([this, rowIndex] { resumeAfter(rowIndex); });
                        return;
                    }
                    break;
                case ImportRowAction::update:
                    update(std::move(plan));
                    return;
                case ImportRowAction::skipCorrupt:
                    ++report_.skippedCorrupt;
                    break;
                case ImportRowAction::skipError:
                    if (isEmptyHeadIdReason(plan.message.value_or(QString()))) {
                        ++report_.skippedEmptyHeadId;
                    } else if (plan.message == kHeadIdInvalid) {
                        ++report_.skippedInvalidHeadId;
                    }
                    _recordPlanError(plan, report_.errorRows);
                    break;
                case ImportRowAction::skipDuplicateInFile:
                    ++report_.skippedDuplicatesInFile;
                    _recordPlanError(plan, report_.errorRows);
                    break;
                case ImportRowAction::skipByMode:
                    ++report_.skippedByMode;
                    break;
            }
            if (!rowDone(rowIndex)) {
                return;
            }
        }
        flush([this] { finishReport(); });
    }

    // Counts the row as processed; false when it reported progress and the loop resumes after
    // the event loop has turned.
    bool rowDone(int rowIndex) {
        ++processed_;
        if (processed_ % kImportReportEvery == 0 || processed_ == total_) {
            report(ExcelImportPhase::importing, processed_, total_, rowIndex + 1);
            yieldThen([this] { processRows(); });
            return false;
        }
        return true;
    }

    void resumeAfter(int rowIndex) {
        if (rowDone(rowIndex)) {
            processRows();
        }
    }

    void update(RowPlan plan) {
        const QFuture<void> written = repository_->updateFamilyFromImport(
            *plan.bundle, *plan.existingFamilyId, mappedFields_);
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
        pending_.clear();
        report_.cancelled = true;
        report_.stoppedDiskFull = true;
        finishReport();
        return true;
    }

    static std::exception_ptr failureOf(QFuture<void>& done) {
        try {
            resultOf(done);
        } catch (...) {
            return std::current_exception();
        }
        return {};
    }

    void finishReport() {
        report_.rowsRead = total_;
        report_.headerLabels = context_.headerLabels;
        // Rows refused at a flush are recorded after the rows planned since: back in row order.
        std::stable_sort(report_.errorRows.begin(), report_.errorRows.end(),
                         [](const ExcelImportErrorRow& a, const ExcelImportErrorRow& b) {
                             return a.rowNumber < b.rowNumber;
                         });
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
    QSet<QString> mappedFields_;
    PickedExcelFile file_;
    int headerRowIndex_;
    ExcelImportMode mode_;
    ExcelImportProgressCallback onProgress_;
    QString sheetName_;

    PreparedImportContext context_;
    QSet<QString> existingHeadIds_;
    QHash<QString, qint64> headIdToFamilyId_;
    QSet<QString> seenHeadIds_;
    QVector<PendingCreate> pending_;
    int total_ = 0;
    int processed_ = 0;
    ExcelImportReport report_;
};

QFuture<ExcelImportReport> ExcelImportService::importFile(
    std::shared_ptr<ImportCancellation> cancellation, const ExcelColumnMapping& mapping,
    const PickedExcelFile& file, int headerRowIndex, ExcelImportMode mode,
    ExcelImportProgressCallback onProgress, const QString& sheetName) const {
    return started(new ImportRun(_repository, std::move(cancellation), mapping, file,
                                 headerRowIndex, mode, std::move(onProgress), sheetName));
}
