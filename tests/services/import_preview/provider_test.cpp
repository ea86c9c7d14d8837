/*
 * Checks that the container hands out one import service while its inputs stay the same, and a new
 * one once the file dialogs state is replaced or the database provider is invalidated. A cancelled
 * pick returns no file and logs one dialog request, which shows the service uses the dialogs set
 * in the container.
 */
#include <gtest/gtest.h>
#include <QFile>

#include "src/services/excel_import_service_provider.h"
#include "tests/support/async_wait.h"
#include "tests/support/scripted_file_dialogs.h"

TEST(ExcelImportServiceProvider, OneServiceUntilItsDialogsOrDatabaseChange) {
    // Removing the database file first makes the service start from a fresh database rather than
    // one an earlier run left.
    QFile::remove(applicationDatabasePath());
    vprov::ProviderContainer container;
    auto dialogs = std::make_shared<testsupport::ScriptedFileDialogs>();
    container.setState(fileDialogsProvider, std::shared_ptr<vfiles::FileDialogs>(dialogs));

    const auto service = container.read(excelImportServiceProvider);
    ASSERT_TRUE(service);
    EXPECT_EQ(container.read(excelImportServiceProvider), service);

    dialogs->cancel();
    EXPECT_FALSE(testsupport::await(service->pickExcelFile()).has_value());
    EXPECT_EQ(dialogs->requests().size(), 1);

    container.setState(
        fileDialogsProvider,
        std::shared_ptr<vfiles::FileDialogs>(std::make_shared<testsupport::ScriptedFileDialogs>()));
    const auto next = container.read(excelImportServiceProvider);
    EXPECT_NE(next, service);
    container.invalidate(appDatabaseProvider);
    EXPECT_NE(container.read(excelImportServiceProvider), next);
    container.dispose();
}
