#pragma once

#include <QFuture>

#include "src/services/excel_import_service.h"

class QWidget;

// The dry run's counts before an import: true only when the user starts the import (never
// while there is nothing to create or update).
QFuture<bool> askToStartImport(QWidget* screen, ExcelImportMode mode,
                               const ExcelImportDryRunSummary& summary);

// What an import came to: true when the user asks to export its error rows.
QFuture<bool> showImportOutcome(QWidget* screen, const ExcelSheetPreview& preview,
                                const ExcelImportReport& report);
