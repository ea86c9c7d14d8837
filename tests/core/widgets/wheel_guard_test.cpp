/*
 * Checks the wheel guard on value fields in a scrolling form. A wheel turn over a drop-down, spin
 * box or date field must scroll the page and leave the value alone. The one exception is a spin
 * box that has the focus, which takes the wheel. The fixture builds a tall form with the fields
 * halfway down and scrolls to them. wheelDown sends one synthetic notch straight to a field, and
 * page() reads the vertical scroll bar to tell whether the page moved.
 */
#include "src/core/widgets/wheel_guard.h"

#include <gmock/gmock.h>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "src/core/widgets/form_builders.h"
#include "tests/support/async_wait.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::drainEvents;

// The drop-down's options, used for both building and choosing.
const QStringList kOptions = {QStringLiteral("غير محدد"), QStringLiteral("يعمل"),
                              QStringLiteral("لا يعمل")};

// One notch of the wheel, turned towards the user, over the middle of the widget.
void wheelDown(QWidget* widget) {
    // The event's position is in the widget's own coordinates; the global one comes from
    // mapToGlobal.
    const QPointF at = QRectF(widget->rect()).center();
    // An angle delta of (0, -120) is one standard notch towards the user. An empty pixel delta
    // means no pixel scrolling.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event synchronously, so its effects can be checked right away without
    // draining.
    QApplication::sendEvent(widget, &wheel);
}

// A tall form in a scroll area, its value fields halfway down, the page scrolled to them.
class WheelGuardTest : public ::testing::Test {
  protected:
    WheelGuardTest() {
        scroll_.resize(400, 300);
        auto* form = new QWidget;
        auto* column = new QVBoxLayout(form);
        // Ten fields above and twenty below leave room to scroll both ways once the middle fields
        // are in view.
        for (int i = 0; i < 10; ++i) {
            column->addWidget(lineField(QStringLiteral("above%1").arg(i), form));
        }
        // The box starts with nothing chosen: an index of -1 and an empty value.
        box_ = dropDown(QStringLiteral("wheelBox"), kOptions, KeepValueComboBox::Unlisted::Offer,
                        form);
        spin_ = spinField(QStringLiteral("wheelSpin"), 0, 100, form);
        spin_->setValue(50);
        date_ = dateField(QStringLiteral("wheelDate"), form);
        date_->setDate(QDate(2024, 5, 10));
        column->addWidget(box_);
        column->addWidget(spin_);
        column->addWidget(date_);
        for (int i = 0; i < 20; ++i) {
            column->addWidget(lineField(QStringLiteral("below%1").arg(i), form));
        }
        // A resizable widget lets the form take the area's width while its height exceeds the 300
        // px view.
        scroll_.setWidgetResizable(true);
        scroll_.setWidget(form);
        scroll_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&scroll_));
        // Brings the fields into view so the wheel events land over visible widgets.
        scroll_.ensureWidgetVisible(spin_);
        drainEvents(10);
    }

    int page() const { return scroll_.verticalScrollBar()->value(); }

    QScrollArea scroll_;
    KeepValueComboBox* box_ = nullptr;
    QSpinBox* spin_ = nullptr;
    QDateEdit* date_ = nullptr;
};

TEST_F(WheelGuardTest, TheWheelOverAnUnfocusedFieldScrollsThePageAndChangesNothing) {
    // Without room below, an unmoved page would not prove anything.
    ASSERT_LT(page(), scroll_.verticalScrollBar()->maximum()) << "room to scroll down";
    int before = page();
    wheelDown(box_);
    // Neither the value nor the index moved, so the wheel did not pick the first option.
    EXPECT_EQ(box_->value(), QString());
    EXPECT_EQ(box_->currentIndex(), -1);
    EXPECT_GT(page(), before) << "the page scrolled";

    before = page();
    wheelDown(spin_);
    EXPECT_EQ(spin_->value(), 50);
    EXPECT_GT(page(), before);

    before = page();
    wheelDown(date_);
    EXPECT_EQ(date_->date(), QDate(2024, 5, 10));
    EXPECT_GT(page(), before);

    for (QWidget* field : std::initializer_list<QWidget*>{box_, spin_, date_}) {
        EXPECT_FALSE(field->hasFocus());
    }
}

// A value just chosen with the mouse leaves the focus on its field: a drop-down or date field
// still never takes the wheel; a spin box does while it has the focus.
TEST_F(WheelGuardTest, OnlyAFocusedSpinBoxTakesTheWheel) {
    // setFocus only takes effect in the active window.
    scroll_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scroll_));
    testsupport::choose(box_, kOptions.at(1));

    box_->setFocus();
    ASSERT_TRUE(box_->hasFocus());
    int before = page();
    wheelDown(box_);
    EXPECT_EQ(box_->value(), kOptions.at(1));
    EXPECT_EQ(box_->currentIndex(), 1);
    EXPECT_GT(page(), before) << "the page scrolled";

    date_->setFocus();
    ASSERT_TRUE(date_->hasFocus());
    before = page();
    wheelDown(date_);
    EXPECT_EQ(date_->date(), QDate(2024, 5, 10));
    EXPECT_GT(page(), before);

    // Resetting to the top ensures there is room to scroll. An unchanged page then shows the spin
    // box took the wheel, rather than the page being at its maximum.
    scroll_.verticalScrollBar()->setValue(0);
    spin_->setFocus();
    ASSERT_TRUE(spin_->hasFocus());
    before = page();
    wheelDown(spin_);
    // From 50, one notch towards the user steps down by one.
    EXPECT_EQ(spin_->value(), 49);
    EXPECT_EQ(page(), before) << "the field took it";
}

// Not only the builders' fields: every drop-down of the application.
TEST_F(WheelGuardTest, APlainDropDownKeepsItsValueToo) {
    scroll_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scroll_));
    auto* plain = new QComboBox(scroll_.widget());
    plain->addItems(kOptions);
    scroll_.widget()->layout()->addWidget(plain);
    drainEvents(10);
    scroll_.verticalScrollBar()->setValue(0);
    // StrongFocus lacks the wheel flag of WheelFocus, so turning the wheel over the box cannot
    // focus it.
    EXPECT_EQ(plain->focusPolicy(), Qt::StrongFocus) << "no wheel focuses it";
    plain->setFocus();
    ASSERT_TRUE(plain->hasFocus());
    const int before = page();
    wheelDown(plain);
    // addItems left the plain box at index 0, and the wheel must not move it.
    EXPECT_EQ(plain->currentIndex(), 0);
    EXPECT_GT(page(), before);
}

TEST_F(WheelGuardTest, TheWheelNeverGivesTheFieldsFocus) {
    for (QWidget* field : std::initializer_list<QWidget*>{box_, spin_, date_}) {
        SCOPED_TRACE(field->objectName().toStdString());
        EXPECT_EQ(field->focusPolicy(), Qt::StrongFocus);
    }
}

// With no scroll area to pass the wheel to, the value must still stay empty.
TEST(WheelGuard, AFieldOutsideAnyScrollAreaKeepsItsValue) {
    QWidget window;
    auto* box = dropDown(QStringLiteral("lonelyBox"), kOptions, KeepValueComboBox::Unlisted::Offer,
                         &window);
    window.show();
    wheelDown(box);
    EXPECT_EQ(box->value(), QString());
}

}  // namespace
