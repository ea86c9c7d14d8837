// The add-family form as a desktop user meets it in the window's own 1280 × 720: the mouse
// wheel over its drop-downs, a long pasted name, and the person editor within the window.
#include <gmock/gmock.h>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "src/core/widgets/keep_value_combo_box.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/family/presentation/add_family_person_dialog.h"
#include "src/features/family/presentation/add_family_screen.h"
#include "tests/app/app_harness.h"
#include "tests/features/family/presentation/add_family/add_family_fixture.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::await;
using testsupport::waitUntil;

// Opens the form in an active 1280 × 720 window, so the form is taller than the page and wheel
// events reach the focused window.
class AddFamilyDesktopTest : public testsupport::AddFamilyFixture {
  protected:
    void open() {
        startOnList(/*active=*/true, QSize(1280, 720));
        // An ASSERT inside startOnList only returns from that helper, so this check stops open
        // before it pushes the form over a failed start.
        if (HasFatalFailure()) {
            return;
        }
        pushForm();
    }

    // The form page's vertical scroll bar; its value shows how far the page has scrolled.
    QScrollBar* pageBar() { return find<QScrollArea>("addFamilyScroll")->verticalScrollBar(); }
};

// Focused or not (a value just chosen with the mouse leaves the focus there), a drop-down keeps
// its value and the page scrolls.
TEST_F(AddFamilyDesktopTest, TheWheelOverADropDownScrollsThePageAndKeepsItsValue) {
    open();
    KeepValueComboBox* work = find<KeepValueComboBox>("addFamilyWork");
    ASSERT_NE(work, nullptr);
    // Choosing with the mouse first gives the box a value to lose and leaves the focus there, as
    // in the comment above.
    testsupport::chooseNamed(screen(), QStringLiteral("addFamilyWork"), QStringLiteral("يعمل"));
    AppHarness::settle();
    QScrollArea* scroll = find<QScrollArea>("addFamilyScroll");
    // Both preconditions must hold: the page has to be able to scroll, and the box has to sit
    // inside the viewport so the wheel event lands on it.
    ASSERT_GT(pageBar()->maximum(), 0) << "the form is taller than the window";
    const QRect shown(work->mapTo(scroll->viewport(), QPoint(0, 0)), work->size());
    ASSERT_TRUE(scroll->viewport()->rect().contains(shown)) << "the drop-down is under the pointer";

    const QString value = work->value();
    const int index = work->currentIndex();
    int position = pageBar()->value();
    // The unfocused case moves the focus to the head name field; the focused case gives it to the
    // box itself.
    for (const bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        if (focused) {
            work->setFocus();
        } else {
            find<QLineEdit>("addFamilyHeadName")->setFocus();
        }
        ASSERT_EQ(work->hasFocus(), focused);
        // Each of the two notches must leave the value and index unchanged and move the page
        // strictly further than the notch before.
        for (int notch = 0; notch < 2; ++notch) {
            SCOPED_TRACE(notch);
            testsupport::turnWheel(work, -1);
            AppHarness::settle();
            EXPECT_EQ(work->value(), value);
            EXPECT_EQ(work->currentIndex(), index);
            EXPECT_GT(pageBar()->value(), position) << "the page scrolls instead";
            position = pageBar()->value();
        }
        // The page goes back to the top between the two cases, so the second case has room to
        // scroll again.
        pageBar()->setValue(0);
        position = 0;
    }
}

TEST_F(AddFamilyDesktopTest, AHundredThousandCharacterPastedHeadNameIsStoredWhole) {
    open();
    // Each "محمد " is five characters: 19999 × 5 = 99995, plus the five-character last name, makes
    // 100000, as the ASSERT confirms.
    const QString name = QStringLiteral("محمد ").repeated(19999) + QStringLiteral("سالمة");
    ASSERT_EQ(name.size(), 100000);
    QApplication::clipboard()->setText(name);
    auto* headName = find<QLineEdit>("addFamilyHeadName");
    headName->setFocus();
    // Pasting through Ctrl+V goes through the line edit's own paste. QLineEdit's default maximum
    // length is 32767, so the whole text only arrives if the field allows more.
    QTest::keyClick(headName, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(headName->text().size(), name.size()) << "the paste is not cut";
    find<QLineEdit>("addFamilyHeadId")->setText(QStringLiteral("123456789"));

    testsupport::click(find<QPushButton>("addFamilySave"));
    // A successful save returns the app to the family list.
    ASSERT_TRUE(waitUntil([&] { return app_.location() == QStringLiteral("/home"); }));
    const auto repository = app_.container().read(familyRepositoryProvider);
    const qint64 familyId =
        await(repository->fetchHeadIdToFamilyIdMap()).value(QStringLiteral("123456789"));
    ASSERT_GT(familyId, 0);
    const std::optional<Family> family = await(repository->getFamily(familyId));
    ASSERT_TRUE(family.has_value());
    EXPECT_EQ(family->headName.size(), name.size());
    // The length check alone could pass with different text, so the stored name is compared whole.
    EXPECT_TRUE(family->headName == name);
}

TEST_F(AddFamilyDesktopTest, ThePersonEditorFitsTheWindowWithItsButtonsInSight) {
    open();
    find<QLineEdit>("addFamilyHeadName")->setText(QStringLiteral("أحمد محمود"));
    find<QLineEdit>("addFamilyHeadId")->setText(QStringLiteral("123456789"));
    testsupport::click(find<QPushButton>("addFamilyAddPerson"));
    AddFamilyPersonDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = screen()->findChild<AddFamilyPersonDialog*>();
        return dialog && dialog->isVisible();
    }));
    AppHarness::settle();

    // frameGeometry includes the window frame, so the dialog must fit inside the window's outer
    // bounds.
    const QRect window = app_.root()->frameGeometry();
    EXPECT_LE(dialog->frameGeometry().height(), window.height());
    EXPECT_TRUE(window.contains(dialog->frameGeometry()))
        << "window " << window.y() << ".." << window.bottom() << ", dialog "
        << dialog->frameGeometry().y() << ".." << dialog->frameGeometry().bottom();
    // Both buttons must be shown and lie inside the dialog's own rectangle, not cut off below it.
    for (const char* name : {"addPersonSave", "addPersonCancel"}) {
        SCOPED_TRACE(name);
        auto* button = dialog->findChild<QPushButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        const QRect at(button->mapTo(dialog, QPoint(0, 0)), button->size());
        EXPECT_TRUE(dialog->rect().contains(at));
    }
    auto* form = dialog->findChild<QScrollArea*>(QStringLiteral("addPersonScroll"));
    ASSERT_NE(form, nullptr);
    // The editor's fields scroll inside it instead of making the dialog taller than the window.
    EXPECT_GT(form->verticalScrollBar()->maximum(), 0) << "the form scrolls inside";
}

}  // namespace
