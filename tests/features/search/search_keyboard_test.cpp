// Escape on the search screen goes back as its title bar's arrow does, from wherever the
// keyboard is.
#include <gmock/gmock.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "src/features/home/providers/filter_providers.h"
#include "src/features/search/presentation/search_screen.h"
#include "tests/app/app_harness.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::type;
using testsupport::waitUntil;

// The family list route that the harness opens first. Both tests compare the router's location
// with it, so every Escape has to come back exactly here.
const QString kListLocation = QStringLiteral("/main/home");
const QString kSearch = QStringLiteral("/search");

class SearchKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app_.start();
        // Key clicks only reach a focused widget in the active window. The window is activated and
        // its activation awaited before any test sends Escape.
        app_.root()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(app_.root()));
        app_.go(kListLocation);
    }

    // The screen over the list with its three sections open.
    void open() {
        (void)app_.router()->push(kSearch);
        // The pushed page has to finish appearing before screen() can find it among the harness
        // pages.
        AppHarness::settle();
        ASSERT_NE(screen(), nullptr);
        // Clicking each header opens its section, which makes its fields visible. The places below
        // come from all three sections and would fail the isVisible assertion without this.
        for (const char* header : {"searchFamilySectionHeader", "searchPersonsSectionHeader",
                                   "searchHealthSectionHeader"}) {
            auto* button = screen()->findChild<QAbstractButton*>(QString::fromLatin1(header));
            ASSERT_NE(button, nullptr) << header;
            button->click();
        }
        AppHarness::settle();
    }

    // Null while some other page is on top, and find() turns that into a null widget.
    SearchScreen* screen() { return qobject_cast<SearchScreen*>(app_.page()); }
    QWidget* find(const char* name) {
        return screen() ? screen()->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    }

    AppHarness app_;
};

TEST_F(SearchKeyboardTest, EscapeGoesBackFromEveryPlaceAndAppliesNothing) {
    const char* places[] = {"searchAppBarClearAll",
                            "searchPreset_elderly",
                            "searchFamilySectionHeader",
                            "searchMembersMin",
                            "searchHousingStatus",
                            "searchPreAddr",
                            "searchFamilyNotes",
                            "searchMinAge",
                            "searchGender",
                            "searchPersonNotes",
                            "searchPregnant",
                            "searchApplyButton",
                            "appBarBack"};
    for (const char* place : places) {
        SCOPED_TRACE(place);
        // The screen is reopened on every pass, because the previous Escape closed it.
        open();
        QWidget* widget = find(place);
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isVisible());
        widget->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(widget->hasFocus());
        // A line edit gets a value typed into it first. The empty filter checked afterwards then
        // shows that Escape left without applying that value.
        if (auto* field = qobject_cast<QLineEdit*>(widget)) {
            type(field, QStringLiteral("3"));
        }
        // Sent to whatever holds focus rather than to widget, so the key arrives where a user's
        // key would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return app_.location() == kListLocation; }));
        EXPECT_TRUE(app_.container().read(filterStateProvider)->isEmpty())
            << "going back applies nothing";
    }
}

TEST_F(SearchKeyboardTest, EscapeOverTheScreenItselfGoesBack) {
    open();
    screen()->setFocus();
    QTest::keyClick(screen(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return app_.location() == kListLocation; }));
    // One page left means Escape popped the search page rather than pushing another list page.
    EXPECT_EQ(app_.router()->pageCount(), 1);
}

}  // namespace
