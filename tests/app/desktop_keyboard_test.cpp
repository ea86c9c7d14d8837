// The register driven from the keyboard alone: Tab finds every control and shows where it is,
// Enter and the keypad's Enter press the focused button as Space does.
#include <gmock/gmock.h>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "src/data/local/db/database_providers.h"
#include "src/features/family/presentation/add_family_person_dialog.h"
#include "src/features/home/presentation/family_list_card.h"
#include "tests/app/app_harness.h"
#include "tests/features/sms_batch/presentation/sms_seed.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::waitUntil;

QWidget* focused() {
    return QApplication::focusWidget();
}

// One key on whatever has the focus, as the window system delivers it.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = focused();
    ASSERT_NE(target, nullptr) << "the keyboard has a place";
    QTest::keyClick(target, key, modifiers);
    AppHarness::settle();
}

// Tab (or Shift+Tab) until the focused widget is one the test looks for; null when it never is.
QWidget* tabTo(const std::function<bool(QWidget*)>& wanted, bool backwards = false) {
    for (int i = 0; i < 80; ++i) {
        QWidget* target = focused();
        if (target && wanted(target)) {
            return target;
        }
        QTest::keyClick(target ? target : QApplication::activeWindow(), Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        AppHarness::settle();
    }
    return nullptr;
}

QWidget* tabToNamed(const QString& name, bool backwards = false) {
    return tabTo([&](QWidget* w) { return w->objectName() == name; }, backwards);
}

class DesktopKeyboardTest : public ::testing::Test {
  protected:
    void start(const QString& location) {
        app_.start();
        app_.root()->resize(1280, 720);
        app_.root()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app_.root()));
        app_.go(location);
    }
    void seed(int count) {
        QList<testsupport::SeedFamily> families;
        for (int i = 0; i < count; ++i) {
            families.append({QStringLiteral("عائلة %1").arg(i), std::nullopt});
        }
        testsupport::seedFamilies(*app_.container().read(appDatabaseProvider), families);
    }

    // The widget as drawn now and as drawn once the focus has gone on with one more Tab.
    static void expectFocusShows(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->hasFocus());
        const QImage withFocus = widget->grab().toImage();
        press(Qt::Key_Tab);
        ASSERT_FALSE(widget->hasFocus());
        EXPECT_NE(widget->grab().toImage(), withFocus)
            << widget->objectName().toStdString() << " looks the same with the focus";
    }

    AppHarness app_;
};

TEST_F(DesktopKeyboardTest, EveryFocusedControlShowsTheFocus) {
    seed(3);
    start(QStringLiteral("/main/home"));
    expectFocusShows(tabTo([](QWidget* w) { return qobject_cast<FamilyListCard*>(w) != nullptr; }));
    expectFocusShows(tabToNamed(QStringLiteral("familyListAddButton")));
    expectFocusShows(tabToNamed(QStringLiteral("mainShellTab_aid")));
    expectFocusShows(tabToNamed(QStringLiteral("mainShellTab_dashboard")));

    app_.go(QStringLiteral("/settings-import-export"));
    // The second card is the emphasised one, outlined already.
    expectFocusShows(tabToNamed(QStringLiteral("importTemplateCard")));
    expectFocusShows(tabToNamed(QStringLiteral("importFileCard")));
    expectFocusShows(tabToNamed(QStringLiteral("appBarBack")));
}

TEST_F(DesktopKeyboardTest, TheFirstTabOfTheAddFamilyFormLandsOnItsFirstField) {
    start(QStringLiteral("/main/home"));
    (void)app_.router()->push(QStringLiteral("/family/new"));
    AppHarness::settle();
    press(Qt::Key_Tab);
    auto* headName = qobject_cast<QLineEdit*>(focused());
    ASSERT_NE(headName, nullptr);
    EXPECT_EQ(headName->objectName(), QStringLiteral("addFamilyHeadName"));
    testsupport::type(headName, QStringLiteral("سالم"));
    EXPECT_EQ(headName->text(), QStringLiteral("سالم"));
}

// Each button pressed with Return, then with the keypad's Enter; none of them is a dialog's
// default button.
TEST_F(DesktopKeyboardTest, EnterAndTheKeypadsEnterPressTheFocusedButton) {
    for (const Qt::KeyboardModifier keypad : {Qt::NoModifier, Qt::KeypadModifier}) {
        SCOPED_TRACE(keypad == Qt::NoModifier ? "Return" : "keypad Enter");
        const Qt::Key enter = keypad == Qt::NoModifier ? Qt::Key_Return : Qt::Key_Enter;
        if (!app_.root()) {
            start(QStringLiteral("/main/home"));
        } else {
            app_.go(QStringLiteral("/main/home"));
        }
        ASSERT_NE(tabToNamed(QStringLiteral("familyListAddButton")), nullptr);
        press(enter, keypad);
        ASSERT_TRUE(waitUntil([&] { return app_.location() == QStringLiteral("/family/new"); }))
            << app_.location().toStdString();

        ASSERT_NE(tabToNamed(QStringLiteral("appBarBack"), true), nullptr);
        press(enter, keypad);
        ASSERT_TRUE(waitUntil([&] { return app_.location() == QStringLiteral("/main/home"); }))
            << app_.location().toStdString();

        ASSERT_NE(tabToNamed(QStringLiteral("mainShellTab_settings")), nullptr);
        press(enter, keypad);
        ASSERT_TRUE(waitUntil([&] { return app_.location() == QStringLiteral("/main/settings"); }))
            << app_.location().toStdString();
    }
}

// The editor opened from the keyboard gives the focus back to its button when it closes, and the
// form stays where it was.
TEST_F(DesktopKeyboardTest, TheMemberEditorGivesTheFocusBackToItsButton) {
    start(QStringLiteral("/main/home"));
    (void)app_.router()->push(QStringLiteral("/family/new"));
    AppHarness::settle();
    QWidget* screen = app_.page();
    ASSERT_NE(screen, nullptr);
    auto* page = testsupport::findNamed<QScrollArea>(screen, QStringLiteral("addFamilyScroll"));
    ASSERT_NE(page, nullptr);
    auto* headName = qobject_cast<QLineEdit*>(tabToNamed(QStringLiteral("addFamilyHeadName")));
    ASSERT_NE(headName, nullptr);
    testsupport::type(headName, QStringLiteral("سالم"));
    press(Qt::Key_Tab);
    testsupport::type(focused(), QStringLiteral("123456789"));

    const auto editorOpen = [&] {
        auto* d = screen->findChild<AddFamilyPersonDialog*>();
        return d && d->isVisible();
    };
    const auto editorGone = [&] { return screen->findChild<AddFamilyPersonDialog*>() == nullptr; };
    struct Step {
        const char* button;
        const char* saved;
    };
    for (const Step& step : {Step{"addFamilyAddPerson", "تم حفظ ربّ الأسرة"},
                             Step{"memberEdit", "تم تحديث بيانات الفرد"}}) {
        SCOPED_TRACE(step.button);
        QWidget* opener = tabToNamed(QString::fromLatin1(step.button));
        ASSERT_NE(opener, nullptr);
        const int position = page->verticalScrollBar()->value();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil(editorOpen));
        // Enter in the editor's field saves it.
        QWidget* editor = screen->findChild<AddFamilyPersonDialog*>();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil(editorGone));
        // The window system gives the window back its activation, as it does when a dialog
        // closes.
        app_.root()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app_.root()));
        ASSERT_TRUE(waitUntil([&] { return app_.messageText() == QString::fromUtf8(step.saved); }))
            << app_.messageText().toStdString();
        AppHarness::settle();
        ASSERT_NE(focused(), nullptr);
        EXPECT_EQ(focused()->objectName(), QString::fromLatin1(step.button));
        EXPECT_TRUE(screen->isAncestorOf(focused()));
        EXPECT_EQ(page->verticalScrollBar()->value(), position) << "the form did not scroll";
    }
}

}  // namespace
