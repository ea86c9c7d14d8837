/*
 * Registers, under its own name, the provider that builds one shared ExcelImportService. It passes
 * the family repository, the file dialogs and the clock to the constructor, each read through
 * ref.watch.
 */
#pragma once

#include <memory>

#include "platform/files/file_dialogs.h"
#include "platform/providers/providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/services/excel_clock.h"
#include "src/services/excel_import_service.h"

// A new repository, other dialogs or another clock give a new service.
inline const vprov::Provider<std::shared_ptr<ExcelImportService>> excelImportServiceProvider(
    "excelImportServiceProvider", [](vprov::Ref& ref) {
        return std::make_shared<ExcelImportService>(ref.watch(familyRepositoryProvider),
                                                    ref.watch(fileDialogsProvider),
                                                    ref.watch(excelClockProvider));
    });
