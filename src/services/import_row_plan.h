#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "src/features/family/application/import_family_bundle.h"
#include "src/services/excel_import_service.h"

enum class ImportRowAction {
    create,
    update,
    skipCorrupt,
    skipError,
    skipDuplicateInFile,
    skipByMode
};

// What the import does with one data row: the bundle to create or to update with, or the
// reason it is skipped.
struct RowPlan {
    ImportRowAction action = ImportRowAction::skipError;
    int rowIndex = 0;  // 0-based
    std::optional<ImportFamilyBundle> bundle;
    std::optional<qint64> existingFamilyId;  // only for update
    std::optional<QString> message;
    QStringList cells;

    bool operator==(const RowPlan&) const = default;
};

// existingHeadIds as stored, headIdToFamilyId by folded head id; seenHeadIds collects the head
// ids of this file's rows planned so far, and gains this row's.
RowPlan planRow(const QSet<QString>& existingHeadIds,
                const QHash<QString, qint64>& headIdToFamilyId, const QStringList& headerLabels,
                const ExcelColumnMapping& mapping, ExcelImportMode mode, const ExcelRow& row,
                int rowIndex, QSet<QString>& seenHeadIds);

// A row without a head, a spouse, a phone or a spouse's id to import: notes and blank lines
// below the families, left out of the data rows.
bool rowLacksImportableFamilyData(const ExcelRow& row, const ExcelColumnMapping& mapping);

// The plan's row among the rejected ones, when it carries a reason.
void recordPlanError(const RowPlan& plan, QVector<ExcelImportErrorRow>& errorRows);

// The skip reasons that the import's report counts apart.
bool isEmptyHeadIdReason(const QString& reason);
bool isInvalidHeadIdReason(const QString& reason);

// The headers under which a row's head id is looked for when the mapped column has none.
const QStringList& headIdFallbackKeys();
