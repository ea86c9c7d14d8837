/*
 * Checks where MessageBar::show places its bar. The bar must stay clear of a visible bottom
 * navigation bar, of widgets marked with MessageBar::kBottomBarProperty, of a dialog's button row,
 * of the field just focused, of a floating button and of a start button at a page's foot. The last
 * two of the first group of tests run the same check inside the running application. Each test
 * builds and exposes a window, shows a bar over some widget, and compares bar->geometry() with the
 * window-relative rectangles from inWindow. The comparisons treat the bar's geometry as being in
 * its window's coordinates.
 */
#include "src/core/widgets/message_bar.h"

#include <gmock/gmock.h>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "src/core/widgets/bottom_navigation_bar.h"
#include "src/core/widgets/floating_action_button.h"
#include "src/core/widgets/form_builders.h"
#include "tests/app/app_harness.h"
#include "tests/core/widgets/app_theme_scope.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::AppThemeScope;
using testsupport::drainEvents;
using testsupport::waitUntil;

// Where the widget stands in its window.
QRect inWindow(const QWidget* widget) {
    // Mapping the origin to the window puts nested widgets in the same coordinates as the bar. For
    // a top-level widget, the window is the widget itself, so the result starts at (0, 0).
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

TEST(MessageBarPlace, StandsAboveAVisibleBottomNavigationBar) {
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    // Zero margins keep the navigation bar flush with the window's foot.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new QWidget(&window);
    auto* nav =
        new BottomNavigationBar({QStringLiteral("الرئيسية"), QStringLiteral("العائلات")},
                                {QStringLiteral("tabHome"), QStringLiteral("tabList")}, &window);
    // Stretch factor 1 gives the screen all the spare height, so the navigation bar keeps its own
    // height at the bottom.
    layout->addWidget(screen, 1);
    layout->addWidget(nav);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The bar is shown over the screen, not over the navigation bar, so the placement must find
    // the navigation bar by itself.
    MessageBar* bar = MessageBar::show(screen, QStringLiteral("تم الحفظ"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->geometry().intersects(inWindow(nav)));
    EXPECT_LT(bar->geometry().bottom(), inWindow(nav).top());
    // A positive top shows the bar was not simply pushed to the window's top edge.
    EXPECT_GT(bar->geometry().top(), 0);

    window.resize(700, 500);
    // Lets the resize and relayout run so the bar's geometry can follow the new size.
    drainEvents(10);
    EXPECT_FALSE(bar->geometry().intersects(inWindow(nav))) << "and stays there";

    nav->hide();
    drainEvents(10);
    MessageBar* next = MessageBar::show(screen, QStringLiteral("ثانية"));
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row under the bar. With
    // the window now 500 high, the bar's bottom row must be 487, leaving a 12 px gap at the foot.
    EXPECT_EQ(next->geometry().bottom() + 1 + 12, window.height())
        << "a hidden bar leaves the foot free";
}

// The two marked widgets are stacked with high above low, and an unmarked strip sits at the very
// foot. Only the marked ones are checked.
TEST(MessageBarPlace, StandsAboveTheHighestWidgetMarkedAsABottomBar) {
    QWidget window;
    window.resize(800, 600);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* screen = new QWidget(&window);
    auto* low = new QWidget(&window);
    low->setFixedHeight(40);
    // The property set to true is what marks a widget as a bottom bar for the placement.
    low->setProperty(MessageBar::kBottomBarProperty, true);
    auto* high = new QWidget(&window);
    high->setFixedHeight(60);
    high->setProperty(MessageBar::kBottomBarProperty, true);
    auto* unmarked = new QWidget(&window);
    unmarked->setFixedHeight(30);
    layout->addWidget(screen, 1);
    layout->addWidget(high);
    layout->addWidget(low);
    layout->addWidget(unmarked);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    MessageBar* bar = MessageBar::show(screen, QStringLiteral("يرجى إدخال اسم رب الأسرة"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->geometry().intersects(inWindow(high)));
    EXPECT_FALSE(bar->geometry().intersects(inWindow(low)));
    // The bar must clear the top of the upper marked widget, not only the lower one.
    EXPECT_LT(bar->geometry().bottom(), inWindow(high).top());
}

// A dialog with a form and its button row at the foot.
class DialogWithButtons : public QDialog {
  public:
    // Layout items in order are: label (0), field (1), in-form button (2), stretch (3), button row
    // (4). The stretch pushes the row to the foot. The focus test removes item 3, so this order
    // matters.
    DialogWithButtons() {
        resize(480, 360);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("الاسم")));
        field = lineField(QStringLiteral("dialogField"), this);
        layout->addWidget(field);
        inForm = new QPushButton(QStringLiteral("إضافة مرض"), this);
        layout->addWidget(inForm);
        layout->addStretch();
        // The row's cancel and confirm buttons are kept so tests can check the bar stays off them.
        const DialogButtonRow row =
            dialogButtonRow(this, {QStringLiteral("dialogCancel"), QStringLiteral("إلغاء")},
                            {QStringLiteral("dialogSave"), QStringLiteral("حفظ")});
        cancel = row.cancel;
        save = row.confirm;
        layout->addLayout(row.layout);
    }
    // Raw pointers to children owned by the dialog through Qt parenting.
    QLineEdit* field = nullptr;
    QPushButton* inForm = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* save = nullptr;
};

TEST(MessageBarPlace, OverADialogStandsInsideItAboveItsButtons) {
    QWidget window;
    window.resize(1000, 700);
    window.show();
    auto* dialog = new DialogWithButtons;
    // Qt::Dialog keeps the dialog a separate top-level window, so its children's window() is the
    // dialog. It is deleted along with the window.
    dialog->setParent(&window, Qt::Dialog);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    // Showing over the dialog itself or over a field inside it must give the same placement.
    for (QWidget* over : std::initializer_list<QWidget*>{dialog, dialog->field}) {
        SCOPED_TRACE(over->objectName().toStdString());
        MessageBar* bar = MessageBar::show(over, QStringLiteral("رقم الهوية غير صالح"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->window(), dialog) << "in the dialog, not behind it";
        // In each pass, current() reports the bar just shown for that dialog.
        EXPECT_EQ(MessageBar::current(dialog), bar);
        EXPECT_FALSE(bar->geometry().intersects(inWindow(dialog->cancel)));
        EXPECT_FALSE(bar->geometry().intersects(inWindow(dialog->save)));
        EXPECT_LT(bar->geometry().bottom(), inWindow(dialog->save).top());
        // The in-form button sits above the stretch, so a bar lower than it shows that only the
        // foot row is treated as the button row.
        EXPECT_GT(bar->geometry().top(), inWindow(dialog->inForm).top())
            << "a button in the form is not the button row";
        // The whole bar lies inside the dialog's own rectangle.
        EXPECT_TRUE(QRect(QPoint(0, 0), dialog->size()).contains(bar->geometry()));
    }
}

TEST(MessageBarPlace, TheAddFamilyMessageLeavesItsSaveBarFree) {
    AppThemeScope theme;
    AppHarness app;
    app.start();
    app.root()->resize(1280, 720);
    app.go(QStringLiteral("/family/new"));
    QWidget* page = app.page();
    ASSERT_NE(page, nullptr);
    auto* saveBar = testsupport::findNamed(page, QStringLiteral("addFamilySaveBar"));
    ASSERT_NE(saveBar, nullptr);
    // Saving the empty form raises the name-required message.
    testsupport::clickNamed(page, QStringLiteral("addFamilySave"));
    // The bar may only appear after events run, so the test polls until current() finds one.
    ASSERT_TRUE(waitUntil([&] { return MessageBar::current(app.root()) != nullptr; }));
    MessageBar* bar = MessageBar::current(app.root());
    EXPECT_EQ(bar->text(), QStringLiteral("يرجى إدخال اسم رب الأسرة"));
    EXPECT_FALSE(bar->geometry().intersects(inWindow(saveBar)));
    EXPECT_LT(bar->geometry().bottom(), inWindow(saveBar).top());
}

TEST(MessageBarPlace, TheMainShellMessageLeavesTheNavigationBarFree) {
    AppThemeScope theme;
    AppHarness app;
    // Profile and splash values are stored before start(), because the checks below need a page
    // with a visible bottom navigation bar.
    app.store()->setString(QStringLiteral("app_profile_prefs.camp_name"), QStringLiteral("أ"));
    app.store()->setString(QStringLiteral("app_profile_prefs.delegate_name"), QStringLiteral("ب"));
    app.store()->setString(QStringLiteral("app_profile_prefs.mobile_name"),
                           QStringLiteral("123456789"));
    app.store()->setBool(QStringLiteral("first_run_prefs.splash_passed"), true);
    app.start();
    app.root()->resize(1280, 720);
    // Lets the started application finish building and laying out its page.
    AppHarness::settle();
    QWidget* page = app.page();
    ASSERT_NE(page, nullptr);
    auto* nav = testsupport::findNamed(page, QStringLiteral("bottomNavigationBar"));
    ASSERT_NE(nav, nullptr);
    ASSERT_TRUE(nav->isVisible());
    MessageBar* bar = MessageBar::show(page, QStringLiteral("تم مسح الفلاتر."));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->geometry().intersects(inWindow(nav)));
}

}  // namespace

namespace {

// The control just used and the window's fixed controls at its foot stay free: a dialog's last
// field above its buttons, a floating button, a start button at a page's foot.
TEST(MessageBarPlace, LeavesTheFocusedFieldAndTheFixedFootControlsFree) {
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto* dialog = new DialogWithButtons;
    dialog->setParent(&window, Qt::Dialog);
    // Items become stretch, label, field, in-form button, mobile, row. The new field therefore
    // sits directly above the buttons, where a bar would otherwise go.
    dialog->layout()->removeItem(dialog->layout()->itemAt(3));  // the stretch: the field sits low
    auto* mobile = lineField(QStringLiteral("dialogMobile"), dialog);
    static_cast<QVBoxLayout*>(dialog->layout())->insertWidget(3, mobile);
    static_cast<QVBoxLayout*>(dialog->layout())->insertStretch(0);
    dialog->show();
    // Focus only reaches a widget in the active window, so the dialog is activated first.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    mobile->setFocus();
    // Delivers the focus change before the bar is placed.
    drainEvents(10);
    MessageBar* bar = MessageBar::show(dialog, QStringLiteral("رقم جوال غير صحيح"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->geometry().intersects(inWindow(mobile))) << "the field just used";
    EXPECT_FALSE(bar->geometry().intersects(inWindow(dialog->save)));
    EXPECT_FALSE(bar->geometry().intersects(inWindow(dialog->inForm)));
    dialog->close();

    // A page with no marked bottom bar: the start button and the floating button must be found by
    // the placement itself.
    QWidget page;
    page.resize(800, 600);
    auto* column = new QVBoxLayout(&page);
    column->addStretch();
    auto* start = new QPushButton(QStringLiteral("بدء الشرح"), &page);
    column->addWidget(start);
    auto* fab = new FloatingActionButton(QIcon(), QStringLiteral("إضافة عائلة"), &page);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    MessageBar* second = MessageBar::show(&page, QStringLiteral("يرجى إدخال اسم المخيم"));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->geometry().intersects(inWindow(start)));
    EXPECT_FALSE(second->geometry().intersects(inWindow(fab)));
    EXPECT_GT(second->geometry().top(), 0);
}

}  // namespace
