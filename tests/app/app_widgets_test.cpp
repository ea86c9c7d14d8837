/*
 * Exercises the shared widgets through their public calls: where a MessageBar sits, how a new one
 * replaces the old, how long it lives and how its action fires; what ConfirmDialog::ask returns
 * for each way of closing the dialog; the AppBar's centred title and back signal; TextBlock's size
 * hints as lines and fonts change; and the light AppTheme's palette and style sheet. Each test
 * builds its own top-level widgets on the stack, so nothing carries over between tests. Results
 * that arrive later are waited for with the async_wait helpers.
 */
#include <gmock/gmock.h>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "src/core/theme/app_theme.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/text_block.h"
#include "tests/support/async_wait.h"

namespace {

TEST(MessageBar, ShowsOnePlainLineAtTheFootOfTheWindowAndGoesWithItsScreen) {
    QWidget window;
    window.resize(600, 400);
    auto* screen = new QWidget(&window);
    window.show();

    // The text holds markup on purpose, because the label check below shows it as literal
    // characters rather than rendered bold.
    MessageBar* bar = MessageBar::show(screen, QStringLiteral("<b>تم الحفظ</b>"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(MessageBar::current(screen), bar);
    EXPECT_EQ(bar->text(), QStringLiteral("<b>تم الحفظ</b>"));
    auto* label = bar->findChild<QLabel*>(QStringLiteral("messageBarText"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The bar is asked for on the inner screen widget but is parented to that screen's top-level
    // window.
    EXPECT_EQ(bar->parentWidget(), &window);
    // geometry().bottom() is the last pixel row, so bottom()+1 is the bar's lower edge; in a
    // 400-high window that edge must be at 388, which leaves a 12-pixel margin.
    EXPECT_EQ(bar->geometry().bottom() + 1 + 12, window.height());

    MessageBar* next = MessageBar::show(screen, QStringLiteral("ثانية"));
    // Looking the bar up by the window finds the same bar as looking it up by the screen, because
    // both lead to one window.
    EXPECT_EQ(MessageBar::current(&window), next) << "a new message replaces the one shown";

    // Deleting the screen must take its bar with it, even though the bar's parent is the window;
    // events are drained so that any deferred deletion has run before the check.
    delete screen;
    testsupport::drainEvents(20);
    EXPECT_EQ(MessageBar::current(&window), nullptr);
}

TEST(MessageBar, LastsItsDurationAndRunsItsActionOnce) {
    QWidget window;
    window.resize(600, 400);
    window.show();
    int runs = 0;
    // The last argument is the duration; with 0 the bar must still go away on its own, which the
    // waitUntil at the end checks.
    MessageBar* bar = MessageBar::show(&window, QStringLiteral("تم"),
                                       MessageBar::Action{QStringLiteral("تراجع"),
                                                          [&] {
                                                              ++runs;
                                                          }},
                                       0);
    ASSERT_NE(bar, nullptr);
    auto* action = bar->findChild<QPushButton*>(QStringLiteral("messageBarAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("تراجع"));
    QTest::mouseClick(action, Qt::LeftButton);
    // The second click checks that the action fires once only: runs stays at 1.
    QTest::mouseClick(action, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(testsupport::waitUntil([&] { return MessageBar::current(&window) == nullptr; }));
}

// Answers the modal dialog from inside its own event loop.
void answerDialogWith(const std::function<void(ConfirmDialog&)>& answer) {
    // A zero-delay timer fires only after ask() has entered the dialog's modal loop, so at that
    // moment activeModalWidget() is the dialog.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<ConfirmDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

TEST(ConfirmDialog, IsTrueOnlyForTheAction) {
    QWidget parent;
    parent.show();
    // The answer is queued before ask() because ask() does not return until the dialog is
    // answered.
    answerDialogWith([](ConfirmDialog& d) { d.confirmButton()->click(); });
    EXPECT_TRUE(ConfirmDialog::ask(&parent, QStringLiteral("تأكيد الحذف"),
                                   QStringLiteral("هل تريد حذف هذا الفرد؟"), QStringLiteral("حذف"),
                                   QStringLiteral("إلغاء")));
    answerDialogWith([](ConfirmDialog& d) { d.cancelButton()->click(); });
    EXPECT_FALSE(ConfirmDialog::ask(&parent, QStringLiteral("t"), QStringLiteral("x"),
                                    QStringLiteral("نعم"), QStringLiteral("لا")));
    answerDialogWith([](ConfirmDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(ConfirmDialog::ask(&parent, QStringLiteral("t"), QStringLiteral("x"),
                                    QStringLiteral("نعم"), QStringLiteral("لا")));
    answerDialogWith([](ConfirmDialog& d) { d.close(); });
    EXPECT_FALSE(ConfirmDialog::ask(&parent, QStringLiteral("t"), QStringLiteral("x"),
                                    QStringLiteral("نعم"), QStringLiteral("لا")));
}

TEST(AppBar, CentresTheTitleOverTheWholeBar) {
    AppBar bar(QStringLiteral("معلومات العائلة"));
    // A wide action on one side would pull a title laid out in the leftover space off centre; the
    // check below wants the title centred over the whole bar, within one pixel.
    bar.addAction(new QPushButton(QStringLiteral("one wide action"), &bar));
    bar.resize(800, 64);
    bar.show();
    // Draining events lets the layout settle before geometry is read.
    testsupport::drainEvents(10);
    auto* title = bar.findChild<QLabel*>(QStringLiteral("appBarTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(title->geometry().center().x(), bar.rect().center().x(), 1);
    int backs = 0;
    QObject::connect(&bar, &AppBar::backRequested, [&] { ++backs; });
    // The back button is found by object name as a plain QWidget, so its concrete class does not
    // matter here.
    QTest::mouseClick(bar.findChild<QWidget*>(QStringLiteral("appBarBack")), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

TEST(TextBlock, SizesItsLinesAndFollowsItsFont) {
    TextBlock block;
    QFont font = block.font();
    font.setPixelSize(14);
    block.setFont(font);
    block.setText(QStringLiteral("سطر"));
    // The one-line hint gives the unit height; four lines must be about four times it, within 4
    // pixels.
    const QSize one = block.sizeHint();
    block.setText(QStringLiteral("سطر\nسطر أطول من الأول بكثير\nسطر\nسطر"));
    const QSize four = block.sizeHint();
    EXPECT_GT(one.height(), 0);
    EXPECT_NEAR(four.height(), 4 * one.height(), 4);
    // The long middle line sets the width, so the four-line hint is more than three times as wide
    // as the one-word hint.
    EXPECT_GT(four.width(), 3 * one.width());
    EXPECT_EQ(block.minimumSizeHint(), four) << "lines are never wrapped";

    font.setPixelSize(28);
    block.setFont(font);
    // Doubling the pixel size from 14 to 28 must grow the height by more than half; for example, a
    // four-line height of 80 must become more than 120.
    EXPECT_GT(block.sizeHint().height(), four.height() * 3 / 2);
    // A font change must leave the text unchanged.
    EXPECT_EQ(block.text(), QStringLiteral("سطر\nسطر أطول من الأول بكثير\nسطر\nسطر"));
}

TEST(AppTheme, LightThemeCarriesTheSeedSchemeAndScreenBackground) {
    const AppTheme theme = AppTheme::light();
    // The window background is a light grey, the base is white, and Highlight is tied to the
    // scheme's primary colour.
    EXPECT_EQ(theme.palette.color(QPalette::Window), QColor(0xF5, 0xF5, 0xF5));
    EXPECT_EQ(theme.palette.color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(theme.palette.color(QPalette::Highlight), theme.colors.primary);
    EXPECT_THAT(theme.styleSheet.toStdString(), ::testing::HasSubstr("border-radius: 12px"));
}

}  // namespace
