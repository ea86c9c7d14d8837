/*
 * Tests the column export screen reached from settings, inside the full app, over two families
 * added in SetUp. Each test picks columns by tick box or preset, presses export, confirms the name
 * dialog, and lets the scripted save dialog answer with a path, hold open, or cancel. The screen
 * stays busy until the save ends and then reports on its message bar. Written workbooks are read
 * back to compare their header row, and a last test checks that saves aimed at the app's own
 * files, by any route, are refused and leave those files unchanged.
 */
#include "src/features/import_export/presentation/settings_export_screen.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <unistd.h>

#include "platform/xlsx/xlsx_reader.h"
#include "src/core/widgets/excel_name_dialog.h"
#include "src/core/services/app_settings.h"
#include "src/data/local/db/app_database.h"
#include "src/services/excel_export_service.h"
#include "src/core/utils/bidi_text.h"
#include "tests/features/import_export/import_export_screen_fixture.h"
#include "tests/support/reading_order.h"

namespace {

using testsupport::clickNamed;
using testsupport::findNamed;
using testsupport::waitUntil;

class ExportScreenTest : public testsupport::ImportExportScreenTest {
  protected:
    void SetUp() override {
        // The families are added on the home route, before the export screen is pushed, so the
        // screen opens over two rows; settle lets the push finish.
        open(QStringLiteral("/home"));
        addFamily(QStringLiteral("أحمد محمود"), QStringLiteral("400000001"));
        addFamily(QStringLiteral("خديجة سالم"), QStringLiteral("400000002"));
        app_.router()->push(QStringLiteral("/settings-export"));
        testsupport::AppHarness::settle();
    }

    SettingsExportScreen* screen() { return qobject_cast<SettingsExportScreen*>(page()); }
    // Tick boxes are named by column index, in the same order as familyColumnHeaders.
    QCheckBox* column(int i) {
        return findNamed<QCheckBox>(screen(), QStringLiteral("exportColumn_%1").arg(i));
    }
    // Matched by type rather than object name; polls for up to five seconds and returns the last
    // visible match it saw.
    ExcelNameDialog* nameDialog() {
        ExcelNameDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<ExcelNameDialog*>(top); d && d->isVisible()) {
                    found = d;
                }
            }
            return found != nullptr;
        }, 5000);
        return found;
    }
    // Reads the first sheet's row numbered 1, giving an empty string for each empty cell, so the
    // list keeps one entry per cell position.
    QStringList headerRow(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const vxlsx::XlsxWorkbook book = vxlsx::readXlsxWorkbook(file.readAll());
        QStringList headers;
        for (const auto& cell : book.sheets.value(0).row(1)) {
            headers << (cell ? cell->text : QString());
        }
        return headers;
    }
};

TEST_F(ExportScreenTest, FamilyFieldsOnlyPlusTheSpousesNameExportsTwentyColumns) {
    ASSERT_NE(screen(), nullptr);
    const QStringList& headers = ExcelExportService::familyColumnHeaders();
    // By default every family column is ticked and labelled with its header, index by index.
    for (int i = 0; i < ExcelExportService::kFamilyColumnCount; ++i) {
        ASSERT_NE(column(i), nullptr);
        EXPECT_TRUE(column(i)->isChecked()) << i;
        EXPECT_EQ(column(i)->text(), headers.at(i));
    }
    // The family preset ticks its fields, and one click adds column 21, the spouse's name, for 20
    // ticks in all.
    clickNamed(screen(), QStringLiteral("exportPresetFamily"));
    testsupport::click(column(21));
    EXPECT_EQ(screen()->mask().count(true), 20);

    const QString path = dir_.filePath(QStringLiteral("families.xlsx"));
    // The scripted reply for the next save dialog; it is only asked for after the name dialog is
    // confirmed.
    dialogs_->answer(path);
    clickNamed(screen(), QStringLiteral("exportColumnsExport"));
    ExcelNameDialog* name = nameDialog();
    ASSERT_NE(name, nullptr);
    // The screen is already busy while the name dialog waits, not only during the write.
    EXPECT_TRUE(screen()->isBusy());
    testsupport::click(name->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !screen()->isBusy(); }));
    // The path sits in a left-to-right isolate, so it keeps its own order inside the Arabic
    // sentence, as the next check confirms from the shown line.
    EXPECT_EQ(messageIn(screen()), QStringLiteral("تم حفظ الملف: ") + ltrIsolate(path));
    EXPECT_TRUE(testsupport::ShownLine(messageIn(screen())).readsLeftToRight(path));
    EXPECT_EQ(dialogs_->requests().last().title, QStringLiteral("حفظ تصدير العائلات"));

    // Indexes 0 to 18 are the family preset's 19 headers, then index 21 follows in sheet order: 19
    // + 1 = 20, matching the mask count.
    QStringList expected = headers.mid(0, 19);
    expected << headers.at(21);
    EXPECT_EQ(headerRow(path), expected);
}

// With every column cleared, export refuses before any dialog opens, so no save request is
// recorded.
TEST_F(ExportScreenTest, NothingTickedShowsTheRefusalAndOpensNoDialog) {
    clickNamed(screen(), QStringLiteral("exportPresetNone"));
    clickNamed(screen(), QStringLiteral("exportColumnsExport"));
    ASSERT_TRUE(waitUntil([&] { return !screen()->isBusy() && !messageIn(screen()).isEmpty(); }));
    EXPECT_EQ(messageIn(screen()), QStringLiteral("Exception: اختر عمودًا واحدًا على الأقل للتصدير."));
    EXPECT_TRUE(dialogs_->requests().isEmpty());
    EXPECT_EQ(screen()->mask().count(true), 0) << "the ticks stay as they were";
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<ExcelNameDialog*>(top) && top->isVisible());
    }
}

// While a save dialog is open, the export button, presets and tick boxes are disabled, and further
// presses start nothing.
TEST_F(ExportScreenTest, ASecondTapWhileTheExportRunsDoesNothing) {
    clickNamed(screen(), QStringLiteral("exportPresetMembers"));
    EXPECT_EQ(screen()->mask().count(true), 12);
    // hold keeps the next save dialog open until release, so the export can be caught partway
    // through.
    dialogs_->hold();
    auto* button = findNamed<QPushButton>(screen(), QStringLiteral("exportColumnsExport"));
    ASSERT_NE(button, nullptr);
    testsupport::click(button);
    ExcelNameDialog* name = nameDialog();
    ASSERT_NE(name, nullptr);
    testsupport::click(name->confirmButton());
    // One dialog held open means the name dialog was confirmed and the save dialog is waiting.
    ASSERT_TRUE(waitUntil([&] { return dialogs_->openDialogs() == 1; }));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("جاري التصدير..."));
    EXPECT_FALSE(findNamed<QWidget>(screen(), QStringLiteral("exportPresetAll"))->isEnabled());
    EXPECT_FALSE(column(0)->isEnabled());
    // Two more presses by different routes while disabled; the request count below shows that
    // neither started a second export.
    testsupport::click(button);
    button->click();
    testsupport::AppHarness::settle();
    EXPECT_EQ(dialogs_->requests().size(), 1);

    // Releasing with no path is a cancelled save: the screen leaves busy, shows the cancel message
    // and enables the button again.
    ASSERT_TRUE(dialogs_->release(std::nullopt));
    ASSERT_TRUE(waitUntil([&] { return !screen()->isBusy(); }));
    EXPECT_EQ(messageIn(screen()), QStringLiteral("تم إلغاء التصدير."));
    EXPECT_TRUE(button->isEnabled());
}

// The save dialog pointed at the program's own files, directly or by another way to the same
// file: each save is refused with its sentence and every one of those files stays as it was.
TEST_F(ExportScreenTest, ASaveOverTheProgramsOwnFilesIsRefusedAndWritesNothing) {
    // The program's own files: the database in the app data folder with its journal, WAL and
    // shared-memory companions, the preferences store and the user settings file.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString database = QDir(data).filePath(QString::fromUtf8(AppDatabase::kFileName));
    const QString prefs = vprefs::PreferencesStore::defaultFilePath();
    const QString conf = AppSettings::userFilePath();
    // A preference and a settings file are written first, so both exist on disk before the
    // assertions below.
    app_.store()->setString(QStringLiteral("app_profile_prefs.camp_name"), QStringLiteral("مخيم"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(conf).path()));
    {
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[update]\nbase_url=https://updates.example.org\n");
    }
    ASSERT_TRUE(QFileInfo::exists(database));
    ASSERT_TRUE(QFileInfo::exists(prefs));
    const QStringList own = {database,
                             database + QStringLiteral("-journal"),
                             database + QStringLiteral("-wal"),
                             database + QStringLiteral("-shm"),
                             prefs,
                             conf};
    // Each own file is fingerprinted by its SHA-1, or "<absent>" when it cannot be opened, so any
    // change to a file, or creation of a missing companion, changes the joined string.
    const auto contents = [&] {
        QStringList out;
        for (const QString& path : own) {
            QFile file(path);
            out << (file.open(QIODevice::ReadOnly)
                        ? QString::fromLatin1(
                              QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                  .toHex())
                        : QStringLiteral("<absent>"));
        }
        return out.join(QLatin1Char(' ')).toStdString();
    };
    const std::string before = contents();

    // Other ways to the same files: links (one to a file not there yet), "..", a linked folder
    // followed by "..", and a second name of the database.
    ASSERT_TRUE(QDir(data).mkpath(QStringLiteral("sub/deeper")));
    const QString viaLink = dir_.filePath(QStringLiteral("link.xlsx"));
    const QString viaLinkToAbsent = dir_.filePath(QStringLiteral("journal.xlsx"));
    const QString linkedFolder = dir_.filePath(QStringLiteral("folder"));
    const QString hardLink = dir_.filePath(QStringLiteral("second-name.xlsx"));
    // symlink and link return 0 on success. A hard link can fail, for instance across filesystems,
    // so it is added to the targets only when it was made.
    ASSERT_EQ(::symlink(database.toLocal8Bit().constData(), viaLink.toLocal8Bit().constData()), 0);
    ASSERT_EQ(::symlink((database + QStringLiteral("-journal")).toLocal8Bit().constData(),
                        viaLinkToAbsent.toLocal8Bit().constData()),
              0);
    ASSERT_EQ(::symlink(QDir(data).filePath(QStringLiteral("sub/deeper")).toLocal8Bit().constData(),
                        linkedFolder.toLocal8Bit().constData()),
              0);
    const bool hardLinked =
        ::link(database.toLocal8Bit().constData(), hardLink.toLocal8Bit().constData()) == 0;
    QStringList targets = own;
    // A link to the database and a link to the journal, which does not exist yet. Then a ".."
    // route inside the data folder, and two routes starting in the linked folder: followed
    // physically, "../.." from data's sub/deeper lands in the data folder, while read as text it
    // would leave the temporary folder.
    targets << viaLink << viaLinkToAbsent
            << QDir(data).filePath(QStringLiteral("sub/../") + QString::fromUtf8(AppDatabase::kFileName))
            << linkedFolder + QStringLiteral("/../../") + QFileInfo(prefs).fileName()
            << linkedFolder + QStringLiteral("/../../") + QFileInfo(database).fileName() +
                   QStringLiteral("-wal");
    if (hardLinked) {
        targets << hardLink;
    }
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        dialogs_->answer(target);
        clickNamed(screen(), QStringLiteral("exportColumnsExport"));
        ExcelNameDialog* name = nameDialog();
        ASSERT_NE(name, nullptr);
        testsupport::click(name->confirmButton());
        ASSERT_TRUE(waitUntil([&] { return !screen()->isBusy(); }));
        EXPECT_EQ(messageIn(screen()), QStringLiteral("لا يمكن الحفظ فوق ملفات بيانات البرنامج."));
        // After each refusal every own file is byte-identical, and no absent companion has been
        // created.
        EXPECT_EQ(contents(), before);
    }
    // The dangling link still points nowhere, so no write created the journal through it.
    EXPECT_FALSE(QFileInfo::exists(viaLinkToAbsent));
    // Both families are still there, so no refused save damaged the database.
    EXPECT_EQ(familyCount(), 2);

    // A file of the user's beside them is saved as ever.
    const QString mine = QDir(data).filePath(QStringLiteral("sub/families.xlsx"));
    dialogs_->answer(mine);
    clickNamed(screen(), QStringLiteral("exportColumnsExport"));
    ExcelNameDialog* name = nameDialog();
    ASSERT_NE(name, nullptr);
    testsupport::click(name->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return !screen()->isBusy(); }));
    // A file of the user's in the data folder's own subfolder is saved, so the refusal goes by
    // exact file, not by folder.
    EXPECT_EQ(messageIn(screen()), QStringLiteral("تم حفظ الملف: ") + ltrIsolate(mine));
}

}  // namespace
