/*
 * Test fixture that runs the whole app in a window, with its file-dialog provider replaced by a
 * scripted one, and opens one route for each test. A test calls open before anything else, because
 * every helper that reads the container needs the app started. The helpers find visible dialogs by
 * object name and read label and message-bar text. They also write input files into a temporary
 * folder and add or count Family rows through the app's own providers, so each test can check what
 * a screen wrote.
 */
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <memory>

#include "platform/files/file_dialogs.h"
#include "src/core/widgets/message_bar.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "tests/app/app_harness.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/widget_driver.h"
#include "tests/support/xlsx_test_package.h"

namespace testsupport {

// The app in a window over a fresh register, its file dialogs scripted, opened on one screen.
class ImportExportScreenTest : public ::testing::Test {
  protected:
    void open(const QString& location) {
        app_.start();
        // Registered after start and before go, so the screen opened by go reaches the scripted
        // dialogs; dialogs_ stays a second owner, so a test scripts answers on the same object the
        // app uses.
        app_.container().setState(fileDialogsProvider,
                                  std::shared_ptr<vfiles::FileDialogs>(dialogs_));
        app_.go(location);
    }

    QWidget* page() { return app_.page(); }

    // The shown dialog of that name over the window, once it is there.
    QDialog* dialogNamed(const QString& name, int timeoutMs = 10000) {
        QDialog* found = nullptr;
        waitUntil(
            [&] {
                // Reset on each poll, so a dialog found earlier and since hidden is not returned;
                // when several match, the last one in the top-level list wins.
                found = nullptr;
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* dialog = qobject_cast<QDialog*>(top);
                    if (dialog && dialog->isVisible() && dialog->objectName() == name) {
                        found = dialog;
                    }
                }
                return found != nullptr;
            },
            timeoutMs);
        // Stays null when the wait times out, because the last poll found nothing.
        return found;
    }
    // Checks once, without waiting, and is true only when no visible top-level dialog carries the
    // name.
    bool noDialogShown(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QDialog*>(top) && top->isVisible() && top->objectName() == name) {
                return false;
            }
        }
        return true;
    }
    static QString labelText(const QWidget* root, const QString& name) {
        auto* label = findNamed<QLabel>(root, name);
        return label && !label->isHidden() ? label->text() : QStringLiteral("<none>");
    }

    QString messageIn(const QWidget* widget) {
        // Empty when the widget has no current message bar, so an empty result also means no
        // message was shown.
        MessageBar* bar = MessageBar::current(widget);
        return bar ? bar->text() : QString();
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        // The path is returned either way; a failed open is only recorded as a test failure.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Builds a one-sheet workbook in memory from the rows, the first row being the headers in the
    // tests here, and writes it beside the other test files.
    QString workbook(const QString& name, const QVector<XlsxTestRow>& rows,
                     const QString& sheet = QStringLiteral("الأسر")) {
        return writeFile(name, XlsxTestPackage().sheet(sheet, rows).bytes());
    }

    // Counts rows straight from the Family table and blocks on the query's future through await,
    // so the count reflects what earlier awaited writes stored.
    qint64 familyCount() {
        return await(app_.container()
                         .read(appDatabaseProvider)
                         ->connection()
                         .select(QStringLiteral("SELECT COUNT(*) FROM \"Family\"")))
            .first()
            .at(0)
            .toInt();
    }
    void addFamily(const QString& name, const QString& headId) {
        // Only the head's name and id are set; every other field of the draft keeps its default.
        FamilyDraft family;
        family.headName = name;
        family.headId = headId;
        await(app_.container().read(familyRepositoryProvider)->createFamilyOnly(family));
    }

    // Declared first, so it is destroyed after app_ and dialogs_, and files written there outlive
    // the app's teardown.
    QTemporaryDir dir_;
    AppHarness app_;
    std::shared_ptr<ScriptedFileDialogs> dialogs_ = std::make_shared<ScriptedFileDialogs>();
};

}  // namespace testsupport
