/*
 * Checks which button ConfirmDialog makes the default for each kind, and how the dialog sizes
 * itself under the app theme. askAsync opens the dialog under a parent and returns a future;
 * openDialog drains events and then finds the dialog among the parent's children. Each test
 * settles the future by key, click or reject. The size tests draw the question label onto a wider
 * sheet to find letters the label would clip.
 */
#include "src/core/widgets/confirm_dialog.h"

#include <gmock/gmock.h>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "tests/core/widgets/app_theme_scope.h"
#include "tests/support/async_wait.h"

namespace {

using testsupport::AppThemeScope;
using testsupport::drainEvents;
using testsupport::waitUntil;

// This long question has no title and is shared by the default-button and size tests.
const QString kBackQuestion =
    QStringLiteral("لم يتم حفظ ربّ الأسرة. هل تريد الإلغاء والتراجع عن إنشاء العائلة؟");

// findChild returns null when no dialog has opened under the parent yet.
ConfirmDialog* openDialog(QWidget* parent) {
    drainEvents(10);
    return parent->findChild<ConfirmDialog*>();
}

TEST(ConfirmDialogDestructive, EnterKeepsWhatWouldBeDeleted) {
    QWidget parent;
    parent.show();
    QFuture<bool> answer = ConfirmDialog::askAsync(
        &parent, QStringLiteral("حذف العائلة"), QStringLiteral("هل تريد حذف هذه العائلة؟"),
        QStringLiteral("حذف"), QStringLiteral("إلغاء"), ConfirmDialog::Kind::Destructive);
    ConfirmDialog* dialog = openDialog(&parent);
    ASSERT_NE(dialog, nullptr);
    // A destructive question makes cancel the default button and gives confirm the danger role, so
    // Enter answers no.
    EXPECT_TRUE(dialog->cancelButton()->isDefault());
    EXPECT_FALSE(dialog->confirmButton()->isDefault());
    EXPECT_EQ(dialog->confirmButton()->property("buttonRole").toString(), QStringLiteral("danger"));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("حذف"));
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
    EXPECT_FALSE(answer.result()) << "Enter is the safe choice";

    QFuture<bool> yes = ConfirmDialog::askAsync(
        &parent, QStringLiteral("حذف العائلة"), QStringLiteral("هل تريد حذف هذه العائلة؟"),
        QStringLiteral("حذف"), QStringLiteral("إلغاء"), ConfirmDialog::Kind::Destructive);
    // The second question opens a new dialog, which is found again under the parent.
    dialog = openDialog(&parent);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return yes.isFinished(); }));
    EXPECT_TRUE(yes.result()) << "the action is still one click away";
}

TEST(ConfirmDialogDestructive, AnOrdinaryQuestionStillConfirmsOnEnter) {
    QWidget parent;
    parent.show();
    QFuture<bool> answer = ConfirmDialog::askAsync(&parent, QString(), kBackQuestion,
                                                   QStringLiteral("نعم"), QStringLiteral("متابعة"));
    ConfirmDialog* dialog = openDialog(&parent);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->confirmButton()->isDefault());
    // Without a kind, confirm is the default button and has the filled role.
    EXPECT_EQ(dialog->confirmButton()->property("buttonRole").toString(), QStringLiteral("filled"));
    QTest::keyClick(dialog, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
    EXPECT_TRUE(answer.result());
}

// The columns the label's text inks, drawn as the label draws it but on a wider sheet, so ink
// the label would clip shows up outside its own columns.
std::pair<int, int> inkedColumns(const QLabel* label, int pad) {
    // The sheet is pad wider on each side. Text goes into the contents rect moved right by pad, so
    // ink at sheet column x stands for label column x-pad.
    QImage sheet(label->width() + 2 * pad, label->height(), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(label->font());
    const Qt::LayoutDirection direction =
        label->text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = QStyle::visualAlignment(direction, label->alignment()) | Qt::TextWordWrap;
    label->style()->drawItemText(&painter, label->contentsRect().translated(pad, 0), flags,
                                 label->palette(), true, label->text(), QPalette::WindowText);
    painter.end();
    int left = sheet.width();
    int right = -1;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < sheet.width(); ++x) {
            // On the white sheet, a pixel with gray below 200 counts as ink.
            if (qGray(sheet.pixel(x, y)) < 200) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // With no ink at all, left stays at the sheet width minus pad and right at -1-pad.
    return {left - pad, right - pad};
}

TEST(ConfirmDialogSize, TheBackQuestionShowsItsWholeText) {
    // The dialog is measured under the app theme, which is restored when the scope ends.
    AppThemeScope theme;
    QWidget parent;
    parent.resize(1280, 720);
    parent.show();
    QFuture<bool> answer = ConfirmDialog::askAsync(&parent, QString(), kBackQuestion,
                                                   QStringLiteral("نعم"), QStringLiteral("متابعة"));
    ConfirmDialog* dialog = openDialog(&parent);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* text = dialog->findChild<QLabel*>(QStringLiteral("confirmDialogText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), kBackQuestion);
    EXPECT_TRUE(text->wordWrap());
    // If heightForWidth at the label's own width is no more than its height, the wrapped text is
    // not cut at the bottom.
    EXPECT_LE(text->heightForWidth(text->width()), text->height()) << "every line is shown";
    const auto [left, right] = inkedColumns(text, 40);
    EXPECT_GE(left, 0) << "no letter is cut at the left";
    EXPECT_LT(right, text->width()) << "no letter is cut at the right";
    EXPECT_GE(dialog->width(), 320);
    EXPECT_LE(dialog->width(), 560);
    // Rejecting settles the future before the parent goes out of scope.
    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return answer.isFinished(); }));
}

TEST(ConfirmDialogSize, ALongQuestionWrapsWithinTheWidestDialog) {
    AppThemeScope theme;
    QString text;
    // Twelve copies joined by spaces, with the last space trimmed, make a question many lines long
    // even at the widest dialog.
    for (int i = 0; i < 12; ++i) {
        text += kBackQuestion + QLatin1Char(' ');
    }
    // This dialog is built directly rather than through askAsync, so it has no parent and shows as
    // its own window.
    ConfirmDialog dialog(QStringLiteral("تأكيد"), text.trimmed(), QStringLiteral("نعم"),
                         QStringLiteral("لا"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* label = dialog.findChild<QLabel*>(QStringLiteral("confirmDialogText"));
    ASSERT_NE(label, nullptr);
    EXPECT_LE(dialog.width(), 560);
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    const auto [left, right] = inkedColumns(label, 40);
    EXPECT_GE(left, 0);
    EXPECT_LT(right, label->width());
    EXPECT_TRUE(dialog.confirmButton()->isVisible());
    EXPECT_GE(dialog.confirmButton()->mapTo(&dialog, QPoint(0, 0)).y(),
              label->mapTo(&dialog, QPoint(0, label->height())).y())
        << "the buttons stand below the text";
}

}  // namespace
