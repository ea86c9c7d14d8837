#include "src/features/import_export/presentation/settings_import_export_screen.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include "platform/xlsx/xlsx_reader.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/utils/bidi_text.h"
#include "tests/features/import_export/import_export_screen_fixture.h"
#include "tests/support/reading_order.h"

namespace {

using testsupport::clickNamed;
using testsupport::findNamed;
using testsupport::waitUntil;
using testsupport::XlsxTestCell;
using testsupport::XlsxTestRow;

const QString kHeadName = QStringLiteral("اسم رب الأسرة");
const QString kHeadId = QStringLiteral("رقم الهوية");
const QString kPhone = QStringLiteral("رقم الجوال");

// `count` new families from row 2 on; `spoil` may turn a row (0-based data index) into a bad one.
QVector<XlsxTestRow> familyRows(int count,
                                const std::function<void(int, XlsxTestRow&)>& spoil = {}) {
    // The header row comes first, so data index i lands on sheet row i + 2. Ids run up from
    // 400000100 and phones up from 0599100000, so every row is unique unless spoiled.
    QVector<XlsxTestRow> rows{{kHeadName, kHeadId, kPhone}};
    for (int i = 0; i < count; ++i) {
        XlsxTestRow row{QStringLiteral("أسرة رقم %1").arg(i),
                        QString::number(400000100 + i),
                        QStringLiteral("0599%1").arg(100000 + i)};
        // spoil sees the row before it is stored, so it can overwrite any of its cells.
        if (spoil) {
            spoil(i, row);
        }
        rows << row;
    }
    return rows;
}

class ImportScreenTest : public testsupport::ImportExportScreenTest {
  protected:
    // Opens straight on the import screen, with nothing in the database yet.
    void SetUp() override { open(QStringLiteral("/settings-import-export")); }

    SettingsImportExportScreen* screen() {
        return qobject_cast<SettingsImportExportScreen*>(page());
    }
    // The open dialog's reply is scripted before the click that asks for it.
    void startImport(const QString& path) {
        dialogs_->answer(path);
        clickNamed(screen(), QStringLiteral("importFileCard"));
    }
    // Through the mapping dialog as suggested, then the dry run's start.
    void confirmMappingAndStart() {
        QDialog* mapping = dialogNamed(QStringLiteral("importMappingDialog"));
        ASSERT_NE(mapping, nullptr);
        clickNamed(mapping, QStringLiteral("importMappingConfirm"));
        QDialog* dryRun = dialogNamed(QStringLiteral("importDryRunDialog"));
        ASSERT_NE(dryRun, nullptr);
        clickNamed(dryRun, QStringLiteral("importDryRunStart"));
    }
    // True once the screen leaves busy within waitUntil's default timeout.
    bool idle() {
        return waitUntil([&] { return !screen()->isBusy(); });
    }
};

TEST_F(ImportScreenTest, FortyFiveRowsThroughEveryDialogThenTheirErrorRowsSaved) {
    // Rows 12, 22 and 32 of the sheet are refused: an 8-digit id, a name without an id, and
    // the id of row 2 again.
    const QString path = workbook(QStringLiteral("families.xlsx"), familyRows(45, [](int i, XlsxTestRow& row) {
                                      // Index i is sheet row i + 2, so indexes 10, 20 and 30 give
                                      // rows 12, 22 and 32; 400000100 is index 0's own id.
                                      if (i == 10) {
                                          row[1] = QStringLiteral("12345678");
                                      } else if (i == 20) {
                                          // A default-built cell stands in for the missing id.
                                          static const XlsxTestCell gap;
                                          row[1] = gap;
                                      } else if (i == 30) {
                                          row[1] = QStringLiteral("400000100");
                                      }
                                  }));
    startImport(path);

    QDialog* mapping = dialogNamed(QStringLiteral("importMappingDialog"));
    ASSERT_NE(mapping, nullptr);
    // The screen is busy from the file pick on, while the mapping dialog is still open.
    EXPECT_TRUE(screen()->isBusy());
    EXPECT_EQ(mapping->windowModality(), Qt::WindowModal);
    EXPECT_LE(mapping->width(), 560);
    // The barrier stays under the dialog, its wider busy card does not stand beside it.
    const auto cardShown = [&] {
        testsupport::AppHarness::settle();
        return findNamed<QWidget>(screen(), QStringLiteral("importBusyCard"))->isVisibleTo(screen());
    };
    EXPECT_TRUE(findNamed<QWidget>(screen(), QStringLiteral("importBusyBarrier"))->isVisible());
    EXPECT_FALSE(cardShown()) << "beside the mapping dialog";
    // The header is detected in sheet row 1, and fields are mapped by matching headers; campName
    // has no column in this sheet, so its mapped line is hidden.
    EXPECT_EQ(labelText(mapping, QStringLiteral("importMappingHeaderRow")),
              QStringLiteral("تم اكتشاف صف العناوين تلقائيًا: 1"));
    auto* nameChip = findNamed<Chip>(mapping, QStringLiteral("importMappingChip_headName"));
    ASSERT_NE(nameChip, nullptr);
    EXPECT_EQ(nameChip->text(), QStringLiteral("اسم رب الأسرة ← اسم رب الأسرة"));
    EXPECT_EQ(labelText(mapping, QStringLiteral("importMappingMapped_headId")),
              QStringLiteral("المربوط: رقم الهوية"));
    EXPECT_EQ(labelText(mapping, QStringLiteral("importMappingMapped_campName")),
              QStringLiteral("<none>"));
    clickNamed(mapping, QStringLiteral("importMappingConfirm"));

    QDialog* dryRun = dialogNamed(QStringLiteral("importDryRunDialog"));
    ASSERT_NE(dryRun, nullptr);
    EXPECT_FALSE(cardShown()) << "beside the dry-run dialog";
    // 45 data rows: 42 to create and 3 skipped, the 3 split into 2 errors (a bad id and a missing
    // id) and 1 duplicate in the file, so 42 + 3 = 45.
    const std::pair<const char*, QString> dryRunLines[] = {
        {"importDryRunMode", QStringLiteral("وضع الاستيراد: إضافة + تحديث")},
        {"importDryRunRows", QStringLiteral("صفوف بيانات: 45")},
        {"importDryRunCreate", QStringLiteral("سيُستورد (جديد): 42")},
        {"importDryRunUpdate", QStringLiteral("سيُحدَّث: 0")},
        {"importDryRunSkipped", QStringLiteral("سيُتخطى (إجمالي): 3")},
        {"importDryRunErrors", QStringLiteral("  • أخطاء: 2")},
        {"importDryRunDuplicates", QStringLiteral("  • تكرار داخل الملف: 1")},
        {"importDryRunCorrupt", QStringLiteral("<none>")},
        {"importDryRunByMode", QStringLiteral("<none>")},
        {"importDryRunLarge", QStringLiteral("<none>")},
        {"importDryRunNothing", QStringLiteral("<none>")},
    };
    for (const auto& [name, text] : dryRunLines) {
        EXPECT_EQ(labelText(dryRun, QString::fromLatin1(name)), text) << name;
    }
    EXPECT_EQ(familyCount(), 0) << "the dry run writes nothing";
    clickNamed(dryRun, QStringLiteral("importDryRunStart"));

    QDialog* result = dialogNamed(QStringLiteral("importResultDialog"));
    ASSERT_NE(result, nullptr);
    // The result breaks the 3 skips down one reason each and lists the refused rows by sheet row
    // number.
    EXPECT_EQ(screen()->resultText().value_or(QString()),
              QStringLiteral("تمت عملية الاستيراد.\n"
                             "الورقة: الأسر\n"
                             "صف العناوين المكتشف: 1\n"
                             "الصفوف المقروءة: 45\n"
                             "عائلات جديدة: 42\n"
                             "عائلات محدّثة: 0\n"
                             "تخطي (صفوف تالفة): 0\n"
                             "تخطي (هوية رب الأسرة فارغة): 1\n"
                             "تخطي (هوية غير صالحة): 1\n"
                             "تخطي (تكرار داخل الملف): 1\n"
                             "تخطي (حسب الوضع): 0\n"
                             "صفوف فيها أخطاء: 3\n"
                             "أرقام الصفوف: 12, 22, 32\n"));
    EXPECT_EQ(messageIn(screen()), QStringLiteral("اكتمل الاستيراد."));
    // The busy state lasts until the result dialog closes; the last report is always drawn.
    EXPECT_TRUE(screen()->isBusy());
    // With the header in row 1, 45 data rows run from row 2 to row 46, the line that the final
    // report names.
    EXPECT_EQ(screen()->progressText().value_or(QString()),
              QStringLiteral("جاري حفظ العائلات: 45 / 45 (100%) • السطر 46"));
    // As shown, each group of numbers keeps its order inside the Arabic line, brackets and all.
    for (const char* name : {"importProgressText", "importBusyText"}) {
        // The labels wrap each number group in U+2066 and U+2069, the left-to-right isolate and
        // pop-directional-isolate marks, while progressText returns the plain text.
        EXPECT_EQ(labelText(screen(), QString::fromLatin1(name)),
                  QStringLiteral("جاري حفظ العائلات: \u206645 / 45 (100%)\u2069 • السطر "
                                 "\u206646\u2069"))
            << name;
    }
    // 42 families written: the 3 refused rows were skipped whole, not partly stored.
    EXPECT_EQ(familyCount(), 42);
    const std::pair<const char*, QString> resultLines[] = {
        {"importResultSheet", QStringLiteral("الورقة: الأسر")},
        {"importResultHeaderRow", QStringLiteral("صف العناوين: 1")},
        {"importResultStopped", QStringLiteral("<none>")},
        {"importResultRowsRead", QStringLiteral("الصفوف المقروءة: 45")},
        {"importResultCreated", QStringLiteral("عائلات جديدة: 42")},
        {"importResultUpdated", QStringLiteral("عائلات محدّثة: 0")},
        {"importResultCorrupt", QStringLiteral("تخطي (صفوف تالفة): 0")},
        {"importResultEmptyId", QStringLiteral("تخطي (هوية فارغة): 1")},
        {"importResultInvalidId", QStringLiteral("تخطي (هوية غير صالحة): 1")},
        {"importResultDuplicates", QStringLiteral("تخطي (تكرار في الملف): 1")},
        {"importResultByMode", QStringLiteral("تخطي (حسب الوضع): 0")},
        {"importResultErrorRows", QStringLiteral("صفوف بها أخطاء: 3")},
    };
    for (const auto& [name, text] : resultLines) {
        EXPECT_EQ(labelText(result, QString::fromLatin1(name)), text) << name;
    }

    // "تصدير الأخطاء" starts the export after the import has cleaned up, and that clean-up
    // leaves the export's busy state alone while its save dialog is open.
    dialogs_->hold();
    clickNamed(result, QStringLiteral("importResultExportErrors"));
    ASSERT_TRUE(waitUntil([&] { return dialogs_->openDialogs() == 1; }));
    testsupport::AppHarness::settle();
    EXPECT_TRUE(screen()->isBusy());
    // Nothing of the finished import is left to cancel, though the screen stays busy for the
    // export.
    EXPECT_FALSE(screen()->hasCancellation());
    EXPECT_EQ(dialogs_->requests().last().title, QStringLiteral("حفظ ملف أخطاء الاستيراد"));
    auto* busyText = findNamed<QLabel>(screen(), QStringLiteral("importBusyText"));
    ASSERT_NE(busyText, nullptr);
    EXPECT_TRUE(busyText->isVisible());
    // Until the save dialog answers, the busy text shows the preparing line.
    EXPECT_EQ(busyText->text(), QStringLiteral("جاري التحضير..."));

    const QString errorsPath = dir_.filePath(QStringLiteral("errors.xlsx"));
    ASSERT_TRUE(dialogs_->release(errorsPath));
    ASSERT_TRUE(idle());
    EXPECT_EQ(messageIn(screen()), QStringLiteral("تم حفظ ملف صفوف الأخطاء بنجاح."));
    QFile saved(errorsPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const vxlsx::XlsxWorkbook errors = vxlsx::readXlsxWorkbook(saved.readAll());
    ASSERT_EQ(errors.sheets.size(), 1);
    EXPECT_EQ(errors.sheets.first().name, QStringLiteral("ImportErrors"));
    // The single sheet has four rows in all, one more than the three error rows.
    EXPECT_EQ(errors.sheets.first().rowCount(), 4);

    // The card shows the summary with its row numbers in their order.
    auto* card = findNamed<QLabel>(screen(), QStringLiteral("importResultText"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->text().contains(QStringLiteral("أرقام الصفوف: \u206612, 22, 32\u2069")))
        << card->text().toStdString();

    // The result card offers the same export.
    auto* again = findNamed<QPushButton>(screen(), QStringLiteral("importErrorRowsButton"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    // The button's count is the number of error rows, 3.
    EXPECT_EQ(again->text(), QStringLiteral("تصدير صفوف الأخطاء إلى Excel (3)"));

    // A new import forgets the report, so its export goes even when the pick is cancelled.
    dialogs_->cancel();
    clickNamed(screen(), QStringLiteral("importFileCard"));
    testsupport::AppHarness::settle();
    EXPECT_FALSE(again->isVisible());
    EXPECT_FALSE(screen()->lastReport().has_value());
    EXPECT_TRUE(screen()->resultText().has_value()) << "the text stays until the next result";
}

TEST_F(ImportScreenTest, TheBusyCardsStopEndsTheImportAndTheTextsSayItWasStopped) {
    // A large file: the dry run says so, and the import is long enough to be stopped midway.
    const QString path = workbook(QStringLiteral("large.xlsx"), familyRows(4000));
    startImport(path);
    QDialog* mapping = dialogNamed(QStringLiteral("importMappingDialog"));
    ASSERT_NE(mapping, nullptr);
    clickNamed(mapping, QStringLiteral("importMappingConfirm"));
    QDialog* dryRun = dialogNamed(QStringLiteral("importDryRunDialog"));
    ASSERT_NE(dryRun, nullptr);
    EXPECT_EQ(labelText(dryRun, QStringLiteral("importDryRunLarge")),
              QStringLiteral("ملف كبير — قد يستغرق الاستيراد عدة دقائق. يمكنك إيقافه أثناء التنفيذ."));
    clickNamed(dryRun, QStringLiteral("importDryRunStart"));

    auto* stop = findNamed<QPushButton>(screen(), QStringLiteral("importBusyStop"));
    ASSERT_NE(stop, nullptr);
    // Waits until the saving phase reports more than zero rows, so the stop lands partway through
    // the import.
    ASSERT_TRUE(waitUntil([&] {
        return screen()->progressText().value_or(QString()).startsWith(
                   QStringLiteral("جاري حفظ العائلات: ")) &&
               !screen()->progressText()->startsWith(QStringLiteral("جاري حفظ العائلات: 0 "));
    }));
    EXPECT_TRUE(stop->isVisible());
    // The stop button holds focus once the busy card shows.
    EXPECT_EQ(screen()->window()->focusWidget(), stop);

    // The barrier takes the pointer and the keyboard: neither the back arrow nor a key leaves.
    const QString location = app_.location();
    auto* back = findNamed<QWidget>(screen(), QStringLiteral("importExportAppBar"));
    ASSERT_NE(back, nullptr);
    // Clicks inside the app bar, 20 px from its left edge at mid-height, mapped into window
    // coordinates, so the press goes through the window where the barrier can take it.
    QTest::mouseClick(screen()->window(), Qt::LeftButton, Qt::NoModifier,
                      back->mapTo(screen()->window(), QPoint(20, back->height() / 2)));
    // Tab leaves the focus on stop, so focus cannot move past the barrier.
    QTest::keyClick(screen()->window()->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(screen()->window()->focusWidget(), stop);
    // Escape and Alt+Left, both common back keys, must leave the route unchanged.
    QTest::keyClick(stop, Qt::Key_Escape);
    QTest::keyClick(stop, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(app_.location(), location);

    testsupport::click(stop);
    // A longer timeout, since the result only shows after the running batch ends.
    QDialog* result = dialogNamed(QStringLiteral("importResultDialog"), 20000);
    ASSERT_NE(result, nullptr);
    const QString summary = screen()->resultText().value_or(QString());
    EXPECT_TRUE(summary.startsWith(QStringLiteral("تم إيقاف الاستيراد.\n"))) << summary.toStdString();
    // Rows read still counts all 4000, though fewer families were created.
    EXPECT_TRUE(summary.contains(QStringLiteral("\nالصفوف المقروءة: 4000\n")));
    EXPECT_EQ(messageIn(screen()), QStringLiteral("تم إيقاف الاستيراد."));
    EXPECT_EQ(labelText(result, QStringLiteral("importResultStopped")),
              QStringLiteral("تم إيقاف الاستيراد قبل اكتمال جميع الصفوف."));
    ASSERT_TRUE(screen()->lastReport().has_value());
    // created lies strictly between 0 and 4000 and is a multiple of 20, and the database holds
    // exactly that many families.
    const int created = screen()->lastReport()->created;
    EXPECT_GT(created, 0);
    EXPECT_LT(created, 4000);
    EXPECT_EQ(created % 20, 0) << "a stopped import writes whole batches only";
    EXPECT_EQ(familyCount(), created);
    // Once the stopped import has reported, no cancellation is left.
    EXPECT_FALSE(screen()->hasCancellation());

    clickNamed(result, QStringLiteral("importResultDone"));
    ASSERT_TRUE(idle());
    // Done closes the result, ends busy and lifts the barrier.
    EXPECT_FALSE(findNamed<QWidget>(screen(), QStringLiteral("importBusyBarrier"))->isVisible());
}

// The disk fills up part-way (SQLite's page limit gives the same SQLITE_FULL): the result card,
// its dialog and the message bar say the import stopped for it, and no row is an error row.
TEST_F(ImportScreenTest, AFullDiskStopsTheImportAndEveryTextSaysWhy) {
    const QString path = workbook(QStringLiteral("families.xlsx"), familyRows(400));
    vsql::Database& db = app_.container().read(appDatabaseProvider)->connection();
    // Caps the database at its current page count plus 6, so inserts hit SQLite's full error after
    // a few pages, well before 400 families.
    const qint64 pages =
        testsupport::await(db.select(QStringLiteral("PRAGMA page_count"))).first().at(0).toInt();
    testsupport::await(
        db.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 6)));
    startImport(path);
    confirmMappingAndStart();
    QDialog* result = dialogNamed(QStringLiteral("importResultDialog"), 20000);
    ASSERT_NE(result, nullptr);
    const QString sentence = QStringLiteral("توقف الاستيراد: لا توجد مساحة كافية على القرص.");
    const QString summary = screen()->resultText().value_or(QString());
    // The full-disk sentence leads the summary, and no error-row line appears, since no row was at
    // fault.
    EXPECT_TRUE(summary.startsWith(sentence + QLatin1Char('\n'))) << summary.toStdString();
    EXPECT_FALSE(summary.contains(QStringLiteral("صفوف فيها أخطاء"))) << summary.toStdString();
    EXPECT_EQ(messageIn(screen()), sentence);
    EXPECT_EQ(labelText(result, QStringLiteral("importResultStopped")), sentence);
    EXPECT_EQ(labelText(result, QStringLiteral("importResultErrorRows")), QStringLiteral("<none>"));
    ASSERT_TRUE(screen()->lastReport().has_value());
    const int created = screen()->lastReport()->created;
    EXPECT_LT(created, 400);
    // Again only whole batches of 20 are written, and the database count matches the report.
    EXPECT_EQ(created % 20, 0);
    EXPECT_EQ(familyCount(), created);
    clickNamed(result, QStringLiteral("importResultDone"));
    ASSERT_TRUE(idle());
}

TEST_F(ImportScreenTest, ADamagedFileShowsTheFailureDialogAndRetryPicksAgain) {
    // 4096 bytes of 'x' are not a zip package, which an xlsx file is, so reading fails as a
    // damaged file.
    const QString path = writeFile(QStringLiteral("broken.xlsx"), QByteArray(4096, 'x'));
    startImport(path);
    QDialog* failure = dialogNamed(QStringLiteral("importFailureDialog"));
    ASSERT_NE(failure, nullptr);
    const QString title = labelText(failure, QStringLiteral("importFailureDialogTitle"));
    const QString message = labelText(failure, QStringLiteral("importFailureMessage"));
    EXPECT_EQ(title, QStringLiteral("ملف تالف أو غير Excel"));
    // The screen's result text is the dialog's title and message joined by a newline.
    EXPECT_EQ(screen()->resultText().value_or(QString()), title + QLatin1Char('\n') + message);
    EXPECT_NE(labelText(failure, QStringLiteral("importFailureDetails")), QStringLiteral("<none>"));
    EXPECT_NE(findNamed<QPushButton>(failure, QStringLiteral("importFailureTemplate")), nullptr);
    // No support chat without its settings.
    EXPECT_EQ(findNamed<QPushButton>(failure, QStringLiteral("importFailureSupport")), nullptr);

    dialogs_->hold();
    clickNamed(failure, QStringLiteral("importFailureRetry"));
    ASSERT_TRUE(waitUntil([&] { return dialogs_->openDialogs() == 1; }));
    // Two open requests: the first pick and the retry's.
    ASSERT_EQ(dialogs_->requests().size(), 2);
    EXPECT_EQ(dialogs_->requests().last().kind, testsupport::ScriptedFileDialogs::Kind::open);
    EXPECT_FALSE(screen()->isBusy()) << "the first run has cleaned up before the retry began";
    // The retry's run is its own: nothing of the first run's clean-up ends it.
    const QString good = workbook(QStringLiteral("good.xlsx"), familyRows(3));
    // The retry picks a good three-row file, which starts a run of its own.
    ASSERT_TRUE(dialogs_->release(good));
    QDialog* mapping = dialogNamed(QStringLiteral("importMappingDialog"));
    ASSERT_NE(mapping, nullptr);
    testsupport::AppHarness::settle();
    EXPECT_TRUE(screen()->isBusy());
    // The failure dialog is gone while the retry's mapping dialog is up.
    EXPECT_TRUE(noDialogShown(QStringLiteral("importFailureDialog")));
    // Cancelling the mapping ends this run, and no third open request is made.
    clickNamed(mapping, QStringLiteral("importMappingCancel"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dialogs_->requests().size(), 2);

    // Cancelling the file dialog: idle, no message.
    MessageBar* before = MessageBar::current(screen());
    dialogs_->cancel();
    clickNamed(screen(), QStringLiteral("importFileCard"));
    testsupport::AppHarness::settle();
    EXPECT_FALSE(screen()->isBusy());
    // The same message bar as before, so no new message was posted.
    EXPECT_EQ(MessageBar::current(screen()), before);
}

TEST_F(ImportScreenTest, TheTemplateIsSavedFromTheCardAndFromTheOptionsSheet) {
    const QString first = dir_.filePath(QStringLiteral("template.xlsx"));
    dialogs_->answer(first);
    // The card asks for a save path and writes the template there; the message keeps the path in a
    // left-to-right isolate.
    clickNamed(screen(), QStringLiteral("importTemplateCard"));
    ASSERT_TRUE(waitUntil([&] { return !messageIn(screen()).isEmpty(); }));
    EXPECT_EQ(messageIn(screen()), QStringLiteral("تم حفظ القالب: ") + ltrIsolate(first));
    EXPECT_TRUE(testsupport::ShownLine(messageIn(screen())).readsLeftToRight(first));
    EXPECT_GT(QFileInfo(first).size(), 0);
    EXPECT_EQ(dialogs_->requests().last().title, QStringLiteral("حفظ قالب الاستيراد"));

    // A path without a folder (as a platform may give) says only that the template was fetched.
    const QString previous = QDir::currentPath();
    // The working folder is switched to the temporary folder so the bare name is written there,
    // and restored after.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    dialogs_->answer(QStringLiteral("bare.xlsx"));
    clickNamed(screen(), QStringLiteral("importTemplateCard"));
    ASSERT_TRUE(waitUntil([&] { return messageIn(screen()) == QStringLiteral("تم تنزيل قالب الاستيراد."); }));
    EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("bare.xlsx"))));
    QDir::setCurrent(previous);

    // The sheet: Esc closes it, so does a press outside its panel; an entry closes it and runs.
    const auto sheet = [&] { return findNamed<QWidget>(screen(), QStringLiteral("importOptionsSheet")); };
    clickNamed(screen(), QStringLiteral("importOptionsButton"));
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(sheet()->isVisible());
    // With no earlier report, the options sheet offers no error-rows entry.
    EXPECT_EQ(findNamed<QWidget>(sheet(), QStringLiteral("importOptionsErrorRows")), nullptr);
    QTest::keyClick(screen()->window()->focusWidget(), Qt::Key_Escape);
    testsupport::AppHarness::settle();
    // The sheet is deleted on close, not only hidden, so findNamed returns null.
    EXPECT_EQ(sheet(), nullptr);

    clickNamed(screen(), QStringLiteral("importOptionsButton"));
    ASSERT_NE(sheet(), nullptr);
    QTest::mouseClick(sheet(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    testsupport::AppHarness::settle();
    EXPECT_EQ(sheet(), nullptr);

    const QString second = dir_.filePath(QStringLiteral("template2.xlsx"));
    dialogs_->answer(second);
    clickNamed(screen(), QStringLiteral("importOptionsButton"));
    ASSERT_NE(sheet(), nullptr);
    clickNamed(sheet(), QStringLiteral("importOptionsTemplate"));
    // Waits for the file itself; settle then lets the sheet finish closing before the checks.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(second); }));
    testsupport::AppHarness::settle();
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(messageIn(screen()), QStringLiteral("تم حفظ القالب: ") + ltrIsolate(second));
    EXPECT_TRUE(testsupport::ShownLine(messageIn(screen())).readsLeftToRight(second));

    // A failed save becomes the result text behind its prefix.
    dialogs_->fail(QStringLiteral("no window system"));
    clickNamed(screen(), QStringLiteral("importTemplateCard"));
    ASSERT_TRUE(waitUntil([&] { return screen()->resultText().has_value(); }));
    EXPECT_TRUE(screen()->resultText()->startsWith(QStringLiteral("تعذر حفظ القالب: ")));
    EXPECT_TRUE(screen()->resultText()->contains(QStringLiteral("no window system")))
        << screen()->resultText()->toStdString();
    // The message bar shows the same failure text as the result card.
    EXPECT_EQ(messageIn(screen()), *screen()->resultText());
}

// The file kind inside the Arabic texts reads as written, ".xlsx" and "(.xlsx)", not "xlsx.".
TEST_F(ImportScreenTest, TheFileKindReadsInItsOrderInsideTheArabicTexts) {
    // Each label must show its file kind as one left-to-right run inside the Arabic line.
    const struct {
        const char* label;
        QString kind;
    } cases[] = {{"importFileCardSubtitle", QStringLiteral("(.xlsx)")},
                 {"importIntroText", QStringLiteral(".xlsx")}};
    for (const auto& c : cases) {
        const QString text = labelText(screen(), QString::fromLatin1(c.label));
        EXPECT_TRUE(testsupport::ShownLine(text).readsLeftToRight(c.kind)) << c.label;
    }
    clickNamed(screen(), QStringLiteral("importOptionsButton"));
    testsupport::AppHarness::settle();
    const QString option = labelText(screen()->window(), QStringLiteral("importOptionsImportSubtitle"));
    EXPECT_TRUE(testsupport::ShownLine(option).readsLeftToRight(QStringLiteral(".xlsx"))) << option.toStdString();
}

TEST_F(ImportScreenTest, TheMappingDialogRefusesWithoutTheHeadAndWarnsOfASharedColumn) {
    // The second header is blank: it is offered as its column.
    const QString path = workbook(QStringLiteral("mapping.xlsx"),
                                  {{kHeadName, QStringLiteral(" "), kHeadId},
                                   {QStringLiteral("أحمد"), QStringLiteral("0599123456"),
                                    QStringLiteral("401234567")}});
    startImport(path);
    QDialog* mapping = dialogNamed(QStringLiteral("importMappingDialog"));
    ASSERT_NE(mapping, nullptr);
    // headId starts mapped to column 3 by its header.
    ASSERT_NE(findNamed<Chip>(mapping, QStringLiteral("importMappingChip_headId")), nullptr);

    // Choosing the unmapped entry removes the headId chip and its mapped line.
    testsupport::chooseNamed(mapping, QStringLiteral("importMappingField_headId"),
                             QStringLiteral("— غير مربوط —"));
    testsupport::AppHarness::settle();
    EXPECT_EQ(findNamed<Chip>(mapping, QStringLiteral("importMappingChip_headId")), nullptr);
    EXPECT_EQ(labelText(mapping, QStringLiteral("importMappingMapped_headId")), QStringLiteral("<none>"));
    clickNamed(mapping, QStringLiteral("importMappingConfirm"));
    testsupport::AppHarness::settle();
    EXPECT_TRUE(mapping->isVisible());
    // Confirm is refused: the dialog stays open, and its own message bar asks for both head
    // fields.
    EXPECT_EQ(messageIn(mapping), QStringLiteral("يجب ربط اسم رب الأسرة وهوية رب الأسرة."));

    // headId goes back to column 3 by its header and phone to the blank-headed column 2, offered
    // under its number. Family notes go to column 1, which headName already uses, so two fields
    // now share one column.
    testsupport::chooseNamed(mapping, QStringLiteral("importMappingField_headId"),
                             QStringLiteral("3) رقم الهوية"));
    testsupport::chooseNamed(mapping, QStringLiteral("importMappingField_phone"),
                             QStringLiteral("عمود 2"));
    testsupport::chooseNamed(mapping, QStringLiteral("importMappingField_familyNotes"),
                             QStringLiteral("1) اسم رب الأسرة"));
    testsupport::AppHarness::settle();
    auto* phone = findNamed<Chip>(mapping, QStringLiteral("importMappingChip_phone"));
    ASSERT_NE(phone, nullptr);
    EXPECT_EQ(phone->text(), QStringLiteral("الهاتف ← عمود 2"));
    clickNamed(mapping, QStringLiteral("importMappingConfirm"));
    QDialog* dryRun = dialogNamed(QStringLiteral("importDryRunDialog"));
    ASSERT_NE(dryRun, nullptr);
    // The shared-column warning appears on the screen's bar as the dry run opens.
    MessageBar* warning = MessageBar::current(screen());
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text(),
              QStringLiteral("تنبيه: أكثر من حقل مربوط بنفس العمود. راجع الربط (مثلاً عمود #) قبل الاستيراد."));
    // The one data row is still counted for creation despite the shared column.
    EXPECT_EQ(labelText(dryRun, QStringLiteral("importDryRunCreate")),
              QStringLiteral("سيُستورد (جديد): 1"));
    // Rejecting the dry run ends the import without writing anything.
    dryRun->reject();
    ASSERT_TRUE(idle());
    EXPECT_EQ(familyCount(), 0);
}

// A column chosen with the mouse leaves the focus on its drop-down; scrolling the dialog over it
// keeps the column, and the keyboard's Enter on the focused button goes on to the dry run.
TEST_F(ImportScreenTest, TheWheelNeverRemapsAColumnAndEnterPressesTheFocusedButton) {
    const QString path = workbook(QStringLiteral("wheel.xlsx"), familyRows(2));
    startImport(path);
    QDialog* mapping = dialogNamed(QStringLiteral("importMappingDialog"));
    ASSERT_NE(mapping, nullptr);
    mapping->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mapping));
    auto* headId = findNamed<KeepValueComboBox>(mapping, QStringLiteral("importMappingField_headId"));
    ASSERT_NE(headId, nullptr);
    testsupport::chooseNamed(mapping, QStringLiteral("importMappingField_headId"),
                             QStringLiteral("2) رقم الهوية"));
    // Focus is set explicitly, so the wheel events reach a focused combo box.
    headId->setFocus();
    ASSERT_TRUE(headId->hasFocus());
    const QString mapped = labelText(mapping, QStringLiteral("importMappingMapped_headId"));
    // Down twice, then up three times; the value, the shown text and the mapped line must all keep
    // the chosen column.
    for (const int notches : {-1, -1, 1, 1, 1}) {
        testsupport::turnWheel(headId, notches);
        testsupport::AppHarness::settle();
        EXPECT_EQ(headId->value(), QStringLiteral("2) رقم الهوية"));
        EXPECT_EQ(headId->currentText(), QStringLiteral("2) رقم الهوية"));
        EXPECT_EQ(labelText(mapping, QStringLiteral("importMappingMapped_headId")), mapped);
    }

    auto* confirm = findNamed<QPushButton>(mapping, QStringLiteral("importMappingConfirm"));
    ASSERT_NE(confirm, nullptr);
    confirm->setFocus();
    ASSERT_TRUE(confirm->hasFocus());
    // Keypad Enter sent to the focused confirm button.
    QTest::keyClick(confirm, Qt::Key_Enter, Qt::KeypadModifier);
    QDialog* dryRun = dialogNamed(QStringLiteral("importDryRunDialog"));
    ASSERT_NE(dryRun, nullptr);
    EXPECT_EQ(labelText(dryRun, QStringLiteral("importDryRunCreate")),
              QStringLiteral("سيُستورد (جديد): 2"))
        << "the ids came from their own column";
    dryRun->reject();
    ASSERT_TRUE(idle());
    EXPECT_EQ(familyCount(), 0);
}

TEST_F(ImportScreenTest, AnotherSheetIsPreviewedAnewWithItsOwnHeaderRowAndMapping) {
    // Two sheets: the first has its headers in row 1; the second has two title rows, so its
    // headers are in row 3, with the id before the name.
    const QByteArray bytes =
        testsupport::XlsxTestPackage()
            .sheet(QStringLiteral("الأسر"), familyRows(2))
            .sheet(QStringLiteral("ورقة2"),
                   {{QStringLiteral("كشف الأسر")},
                    {QStringLiteral("ملاحظة")},
                    {QStringLiteral("م"), kHeadId, kHeadName},
                    {QStringLiteral("1"), QStringLiteral("402000001"), QStringLiteral("سعاد")},
                    {QStringLiteral("2"), QStringLiteral("402000002"), QStringLiteral("منى")},
                    {QStringLiteral("3"), QStringLiteral("402000003"), QStringLiteral("هدى")}})
            .bytes();
    startImport(writeFile(QStringLiteral("two.xlsx"), bytes));
    QDialog* mapping = dialogNamed(QStringLiteral("importMappingDialog"));
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(findNamed<Chip>(mapping, QStringLiteral("importMappingChip_headId"))->text(),
              QStringLiteral("هوية رب الأسرة ← رقم الهوية"));
    // Choosing the second sheet runs header detection and mapping again for it; it has no phone
    // column, so there is no phone chip.
    testsupport::chooseNamed(mapping, QStringLiteral("importMappingSheet"), QStringLiteral("ورقة2"));
    testsupport::AppHarness::settle();
    EXPECT_EQ(labelText(mapping, QStringLiteral("importMappingHeaderRow")),
              QStringLiteral("تم اكتشاف صف العناوين تلقائيًا: 3"));
    EXPECT_EQ(labelText(mapping, QStringLiteral("importMappingMapped_headName")),
              QStringLiteral("المربوط: اسم رب الأسرة"));
    EXPECT_EQ(findNamed<Chip>(mapping, QStringLiteral("importMappingChip_phone")), nullptr);
    clickNamed(mapping, QStringLiteral("importMappingConfirm"));
    QDialog* dryRun = dialogNamed(QStringLiteral("importDryRunDialog"));
    ASSERT_NE(dryRun, nullptr);
    // Three data rows follow the header in row 3.
    EXPECT_EQ(labelText(dryRun, QStringLiteral("importDryRunRows")), QStringLiteral("صفوف بيانات: 3"));
    clickNamed(dryRun, QStringLiteral("importDryRunStart"));
    QDialog* result = dialogNamed(QStringLiteral("importResultDialog"));
    ASSERT_NE(result, nullptr);
    // The digit in the sheet name is wrapped in a left-to-right isolate in the result.
    EXPECT_EQ(labelText(result, QStringLiteral("importResultSheet")), QStringLiteral("الورقة: ورقة\u20662\u2069"));
    EXPECT_EQ(labelText(result, QStringLiteral("importResultHeaderRow")), QStringLiteral("صف العناوين: 3"));
    EXPECT_EQ(familyCount(), 3);
    clickNamed(result, QStringLiteral("importResultDone"));
    ASSERT_TRUE(idle());
}

TEST_F(ImportScreenTest, ADryRunWithNothingToDoShowsTheRedNoticeAndNoStart) {
    // Both workbook families already exist by id (400000100 and 400000101), so add-only mode skips
    // them.
    addFamily(QStringLiteral("أسرة رقم 0"), QStringLiteral("400000100"));
    addFamily(QStringLiteral("أسرة رقم 1"), QStringLiteral("400000101"));
    const QString path = workbook(QStringLiteral("existing.xlsx"), familyRows(2));
    startImport(path);
    QDialog* mapping = dialogNamed(QStringLiteral("importMappingDialog"));
    ASSERT_NE(mapping, nullptr);
    testsupport::chooseNamed(mapping, QStringLiteral("importMappingMode"),
                             QStringLiteral("إضافة جديد فقط (تخطي الموجود)"));
    clickNamed(mapping, QStringLiteral("importMappingConfirm"));
    QDialog* dryRun = dialogNamed(QStringLiteral("importDryRunDialog"));
    ASSERT_NE(dryRun, nullptr);
    EXPECT_EQ(labelText(dryRun, QStringLiteral("importDryRunMode")),
              QStringLiteral("وضع الاستيراد: إضافة جديد فقط"));
    // Both rows fall under the skip by mode, and no error line shows.
    EXPECT_EQ(labelText(dryRun, QStringLiteral("importDryRunByMode")), QStringLiteral("  • حسب الوضع: 2"));
    EXPECT_EQ(labelText(dryRun, QStringLiteral("importDryRunErrors")), QStringLiteral("<none>"));
    EXPECT_EQ(labelText(dryRun, QStringLiteral("importDryRunNothing")),
              QStringLiteral("لا توجد صفوف جاهزة للاستيراد أو التحديث. راجع الربط أو الوضع."));
    auto* start = findNamed<QPushButton>(dryRun, QStringLiteral("importDryRunStart"));
    ASSERT_NE(start, nullptr);
    // Start is disabled when nothing would be created or updated.
    EXPECT_FALSE(start->isEnabled());
    QTest::keyClick(dryRun, Qt::Key_Escape);
    ASSERT_TRUE(idle());
    // Escape leaves without a result, and the two families stay as they were.
    EXPECT_FALSE(screen()->resultText().has_value());
    EXPECT_EQ(familyCount(), 2);
}

}  // namespace
