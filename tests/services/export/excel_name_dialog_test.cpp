/*
 * Runs the real name dialog over a shown parent widget. A test opens the dialog through the Qt
 * prompt, through the dialog's own async entry, or through the whole save-path step. It then finds
 * the dialog as a child of the parent, types and clicks with the support helpers, and awaits the
 * returned future. That future holds the trimmed name on confirm. It holds nullopt on cancel, on
 * Escape, or when the parent is deleted while the dialog is open.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "src/core/widgets/excel_name_dialog.h"
#include "src/core/widgets/qt_excel_file_name_prompt.h"
#include "src/services/excel_save_ui.h"
#include "tests/support/async_wait.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/widget_driver.h"

namespace {

class ExcelNameDialogTest : public ::testing::Test {
  protected:
    // Every test gets a visible parent that lives as long as the fixture. Dialogs are looked up
    // among its children.
    ExcelNameDialogTest() {
        screen_.resize(640, 480);
        screen_.show();
    }

    // The one name dialog open over the screen.
    ExcelNameDialog* openDialog() {
        ExcelNameDialog* dialog = nullptr;
        // The future comes back before the dialog shows, so this polls. If the wait runs out, the
        // last lookup is returned, and it may be null, which the tests assert against.
        testsupport::waitUntil([&] {
            dialog = screen_.findChild<ExcelNameDialog*>();
            return dialog && dialog->isVisible();
        });
        return dialog;
    }

    QWidget screen_;
};

}  // namespace

TEST_F(ExcelNameDialogTest, RightToLeftWithTheNameLessItsExtension) {
    QtExcelFileNamePrompt prompt;
    QFuture<std::optional<QString>> answer = prompt.askFileName(&screen_, QStringLiteral("تصدير"));
    ExcelNameDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("اسم الملف"));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("تصدير"));
    EXPECT_EQ(dialog->nameField()->placeholderText(), QStringLiteral("يُضاف .xlsx تلقائياً إن لزم"));
    // Read from the right: "إلغاء" first, then "متابعة", the row ending at the dialog's left.
    const QRect cancel(dialog->cancelButton()->mapTo(dialog, QPoint()),
                       dialog->cancelButton()->size());
    const QRect confirm(dialog->confirmButton()->mapTo(dialog, QPoint()),
                        dialog->confirmButton()->size());
    EXPECT_LE(confirm.right(), cancel.left());
    EXPECT_LT(cancel.center().x(), dialog->width() / 2);
    // Typing " 2 " after the name gives "تصدير 2 ". The answer drops the surrounding blanks but
    // keeps the inner space.
    QTest::keyClick(dialog->nameField(), Qt::Key_End);
    testsupport::type(dialog->nameField(), QStringLiteral(" 2 "));
    testsupport::click(dialog->confirmButton());
    EXPECT_EQ(testsupport::await(answer), std::optional<QString>(QStringLiteral("تصدير 2")));
}

TEST_F(ExcelNameDialogTest, ContinuingWithABlankFieldKeepsTheDialogOpen) {
    QFuture<std::optional<QString>> answer =
        ExcelNameDialog::askAsync(&screen_, QStringLiteral("x"));
    ExcelNameDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // A field of blanks only counts as empty. Both the confirm click and Return must be ignored.
    testsupport::retype(dialog->nameField(), QStringLiteral("   "));
    testsupport::click(dialog->confirmButton());
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    // Pending events are processed first, so a close caused by the click or the key would already
    // have happened before the checks.
    testsupport::drainEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(answer.isFinished());
    testsupport::click(dialog->cancelButton());
    EXPECT_EQ(testsupport::await(answer), std::nullopt);
}

TEST_F(ExcelNameDialogTest, EscapeOrTheScreenGoingAnswersNothing) {
    QFuture<std::optional<QString>> escaped =
        ExcelNameDialog::askAsync(&screen_, QStringLiteral("x"));
    ExcelNameDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(testsupport::await(escaped), std::nullopt);

    // A separate top-level widget is used because screen_ must outlive the test. Deleting this
    // parent must settle the future with nullopt rather than leave it pending.
    auto* other = new QWidget;
    other->show();
    QFuture<std::optional<QString>> orphaned =
        ExcelNameDialog::askAsync(other, QStringLiteral("x"));
    delete other;
    EXPECT_EQ(testsupport::await(orphaned), std::nullopt);
}

// The whole save step with the real name dialog: what is typed reaches the save dialog.
TEST_F(ExcelNameDialogTest, TheTypedNameReachesTheSaveDialog) {
    auto files = std::make_shared<testsupport::ScriptedFileDialogs>();
    // The save dialog is scripted to cancel, so the path is nullopt. Only the request it received
    // is checked.
    files->cancel();
    const ExcelSaveDialogs dialogs{std::make_shared<QtExcelFileNamePrompt>(), files};
    QFuture<std::optional<QString>> path =
        pickExcelSavePath(dialogs, &screen_, QStringLiteral("حفظ"), QStringLiteral("old.XLSX"));
    ExcelNameDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The suggested "old.XLSX" is shown without its extension, which is matched regardless of
    // case.
    EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("old"));
    testsupport::retype(dialog->nameField(), QStringLiteral("سلال/غذائية"));
    testsupport::click(dialog->confirmButton());
    EXPECT_EQ(testsupport::await(path), std::nullopt);
    ASSERT_EQ(files->requests().size(), 1);
    // The slash becomes an underscore and ".xlsx" is added before the name reaches the save
    // dialog.
    EXPECT_EQ(files->requests().at(0).suggestedName, QStringLiteral("سلال_غذائية.xlsx"));
}
