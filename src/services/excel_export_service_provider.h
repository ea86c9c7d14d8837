/*
 * Builds the shared export service from the app database, the profile preferences, the export
 * clock, and a pair of save dialogs made of the file-name prompt and the file dialogs, all taken
 * from the provider register.
 */
#pragma once

#include <memory>

#include "platform/files/file_dialogs.h"
#include "platform/providers/providers.h"
#include "src/core/services/preferences_providers.h"
#include "src/data/local/db/database_providers.h"
#include "src/services/excel_clock.h"
#include "src/services/excel_export_service.h"
#include "src/services/excel_file_name_prompt.h"

inline const vprov::Provider<std::shared_ptr<ExcelExportService>> excelExportServiceProvider(
    "excelExportServiceProvider", [](vprov::Ref& ref) {
        /* The preferences store is taken with read, while the database, prompt, file dialogs and
           clock are taken with watch. */
        return std::make_shared<ExcelExportService>(
            ref.watch(appDatabaseProvider), AppProfilePrefs(ref.read(preferencesStoreProvider)),
            ExcelSaveDialogs{ref.watch(excelFileNamePromptProvider),
                             ref.watch(fileDialogsProvider)},
            ref.watch(excelClockProvider));
    });
