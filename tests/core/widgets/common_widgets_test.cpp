/*
 * Tests the shared widgets with real Qt events: key clicks, mouse presses, signal spies and
 * geometry read after layout. Many tests show a host widget and then call drainEvents or
 * waitUntil, because these widgets resize, animate or open dialogs only once the event loop has
 * run. FlowLayout and Chip are also checked through static helpers that compute sizes without a
 * widget. KeepValueComboBox is checked through a table of cases.
 */
#include <gmock/gmock.h>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/floating_action_button.h"
#include "src/core/widgets/flow_layout.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/keep_value_combo_box.h"
#include "src/core/widgets/long_press_filter.h"
#include "src/core/widgets/progress_line.h"
#include "tests/support/async_wait.h"

namespace {

using testsupport::drainEvents;
using testsupport::waitUntil;

// QTest sends the press and release straight to the widget, so the widget does not need keyboard
// focus.
void pressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, key, mods);
}

TEST(CardFrame, OnlyAnInteractiveCardTakesFocusAndReportsItsKeys) {
    CardFrame card;
    QSignalSpy activated(&card, &CardFrame::activated);
    QSignalSpy context(&card, &CardFrame::contextActivated);
    // A card starts non-interactive: it takes no focus, and Return on it emits nothing.
    EXPECT_EQ(card.focusPolicy(), Qt::NoFocus);
    pressKey(&card, Qt::Key_Return);
    EXPECT_EQ(activated.count(), 0);

    card.setInteractive(true);
    EXPECT_EQ(card.focusPolicy(), Qt::StrongFocus);
    // Return, Enter and Space each activate the card once, which gives the count of 3.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        pressKey(&card, key);
    }
    EXPECT_EQ(activated.count(), 3);
    pressKey(&card, Qt::Key_Menu);
    // Menu and Shift+F10 each ask for the context once. Plain F10 adds nothing, so the count is 2.
    pressKey(&card, Qt::Key_F10, Qt::ShiftModifier);
    pressKey(&card, Qt::Key_F10);
    EXPECT_EQ(context.count(), 2) << "F10 alone is not the menu key";

    EXPECT_FALSE(card.isHighlighted());
    card.setHighlighted(true);
    EXPECT_TRUE(card.isHighlighted());
}

TEST(ChipTest, SizesItsPlainTextAndSaysSoWithoutBeingBuilt) {
    const QString text = QStringLiteral("<b>أحمد</b> (123456789)");
    Chip chip(text);
    EXPECT_EQ(chip.text(), text);
    // sizeHint must equal the static sizeFor with the tag style and the application font, so a
    // caller can size a chip before building it.
    EXPECT_EQ(chip.sizeHint(), Chip::sizeFor(text, Chip::Style::Tag, QApplication::font()));
    const QFontMetrics metrics(Chip::fontFor(Chip::Style::Tag, QApplication::font()));
    // The hint must be wider than the advance of the raw string, markup included, which shows the
    // text is laid out as plain text with padding added.
    EXPECT_GT(chip.sizeHint().width(), metrics.horizontalAdvance(text))
        << "measured as plain text, padded";
    const int before = chip.sizeHint().width();
    chip.setText(text + text);
    EXPECT_GT(chip.sizeHint().width(), before);
    // For a one-letter text, the outlined style is taller than the tag style.
    EXPECT_GT(
        Chip::sizeFor(QStringLiteral("أ"), Chip::Style::Outlined, QApplication::font()).height(),
        Chip::sizeFor(QStringLiteral("أ"), Chip::Style::Tag, QApplication::font()).height());
}

// Each case gives item sizes, a line width and the expected height, with both gaps set to 6. Three
// 28-wide items take 28+6+28+6+28=96, so they fit on one line as tall as the tallest item, 24. Two
// 47-wide items take exactly 100 and fit. 48+6+47=101 wraps, giving 20+6+20=46. Three 60-wide
// items each take a line: 20+6+20+6+10=62. A 500-wide item still gets a line of its own:
// 20+6+30+6+20=82.
TEST(FlowLayoutTest, HeightOfLinesForGivenSizes) {
    const struct {
        const char* name;
        QList<QSize> sizes;
        int width;
        int height;
    } cases[] = {
        {"nothing", {}, 100, 0},
        {"one line", {{28, 20}, {28, 20}, {28, 24}}, 100, 24},
        {"exactly full", {{47, 20}, {47, 20}}, 100, 20},
        {"one pixel over wraps", {{48, 20}, {47, 20}}, 100, 46},
        {"three lines", {{60, 20}, {60, 20}, {60, 10}}, 100, 62},
        {"wider than the line takes a line of its own", {{10, 20}, {500, 30}, {10, 20}}, 100, 82},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlowLayout::heightFor(c.sizes, c.width, 6, 6), c.height);
    }
}

TEST(FlowLayoutTest, PlacesWidgetsFromTheChosenEdgeAndWrapsThem) {
    QWidget host;
    // The geometries below show 4 pixels between items on a line, 8 between lines, and no margin.
    auto* layout = new FlowLayout(&host, 4, 8);
    QList<QWidget*> boxes;
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget;
        w->setFixedSize(40, 20);
        layout->addWidget(w);
        boxes.append(w);
    }
    EXPECT_TRUE(layout->hasHeightForWidth());
    // Two 40-wide boxes need 40+4+40=84 of the 100. A third would reach 128, so it wraps, and the
    // height is 20+8+20=48.
    EXPECT_EQ(layout->heightForWidth(100), 48);
    layout->setGeometry(QRect(0, 0, 100, 48));
    EXPECT_EQ(boxes[0]->geometry(), QRect(0, 0, 40, 20));
    EXPECT_EQ(boxes[1]->geometry(), QRect(44, 0, 40, 20));
    EXPECT_EQ(boxes[2]->geometry(), QRect(0, 28, 40, 20));

    // Right to left, the first box ends at the right edge (100-40=60), and the second sits 4
    // before it at 60-4-40=16. The wrapped third box starts again at 60.
    layout->setFlowDirection(Qt::RightToLeft);
    layout->setGeometry(QRect(0, 0, 100, 48));
    EXPECT_EQ(boxes[0]->geometry(), QRect(60, 0, 40, 20));
    EXPECT_EQ(boxes[1]->geometry(), QRect(16, 0, 40, 20));
    EXPECT_EQ(boxes[2]->geometry(), QRect(60, 28, 40, 20));

    // With the middle box hidden, the third box moves up into its place at x 16, and the layout
    // needs only one line.
    boxes[1]->hide();
    layout->setGeometry(QRect(0, 0, 100, 20));
    EXPECT_EQ(layout->heightForWidth(100), 20) << "hidden widgets take no room";
    EXPECT_EQ(boxes[2]->geometry(), QRect(16, 0, 40, 20));
}

// These are the options shared by the combo box tests; their order gives the indexes 0, 1 and 2
// expected below.
const QStringList kOptions = {QStringLiteral("غير محدد"), QStringLiteral("يعمل"),
                              QStringLiteral("لا يعمل")};

TEST(KeepValueComboBoxTest, ShowsTheValueAndKeepsAnUnlistedOne) {
    using U = KeepValueComboBox::Unlisted;
    // Offer trims the value, selects it when it is listed, and otherwise appends it as a last
    // choice. Hold keeps the value exactly as given, selects it only when it matches an option,
    // and adds no choice. Under Offer, a blank value keeps nothing and selects nothing.
    const struct {
        const char* name;
        U unlisted;
        QString value;
        QStringList choices;
        int index;
        QString kept;
    } cases[] = {
        {"empty offers the options only", U::Offer, {}, kOptions, -1, {}},
        {"listed", U::Offer, QStringLiteral("يعمل"), kOptions, 1, QStringLiteral("يعمل")},
        {"listed once trimmed", U::Offer, QStringLiteral(" يعمل "), kOptions, 1,
         QStringLiteral("يعمل")},
        {"unlisted offered last", U::Offer, QStringLiteral("متقاعد"),
         kOptions + QStringList{QStringLiteral("متقاعد")}, 3, QStringLiteral("متقاعد")},
        {"blank is nothing", U::Offer, QStringLiteral("   "), kOptions, -1, {}},
        {"held unlisted shows no choice", U::Hold, QStringLiteral("متقاعد"), kOptions, -1,
         QStringLiteral("متقاعد")},
        {"held untrimmed is not an option", U::Hold, QStringLiteral("يعمل "), kOptions, -1,
         QStringLiteral("يعمل ")},
        {"held listed", U::Hold, QStringLiteral("لا يعمل"), kOptions, 2, QStringLiteral("لا يعمل")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds a fresh box, so no value carries over from the case before.
        KeepValueComboBox box(kOptions, c.unlisted);
        QSignalSpy chosen(&box, &KeepValueComboBox::valueChosen);
        box.setValue(c.value);
        QStringList items;
        for (int i = 0; i < box.count(); ++i) {
            items << box.itemText(i);
        }
        EXPECT_EQ(items, c.choices);
        EXPECT_EQ(box.choices(), c.choices);
        EXPECT_EQ(box.currentIndex(), c.index);
        EXPECT_EQ(box.value(), c.kept);
        EXPECT_EQ(chosen.count(), 0) << "setting is not choosing";
    }
}

TEST(KeepValueComboBoxTest, PickingAnOptionWritesItAndDropsTheUnlistedChoice) {
    KeepValueComboBox box(kOptions);
    box.setValue(QStringLiteral("متقاعد"));
    QSignalSpy chosen(&box, &KeepValueComboBox::valueChosen);
    // Emitting activated directly picks index 2 without opening the list.
    emit box.activated(2);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("لا يعمل"));
    EXPECT_EQ(box.value(), QStringLiteral("لا يعمل"));
    // The unlisted choice that setValue appended is dropped again, which leaves the three options.
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentIndex(), 2);

    KeepValueComboBox held(kOptions, KeepValueComboBox::Unlisted::Hold);
    held.setValue(QStringLiteral("متقاعد"));
    // Under Hold, picking index 0 replaces the held unlisted value.
    emit held.activated(0);
    EXPECT_EQ(held.value(), QStringLiteral("غير محدد"));
}

TEST(KeepValueComboBoxTest, KeyboardChoosesToo) {
    KeepValueComboBox box(kOptions);
    box.show();
    box.setFocus();
    QSignalSpy chosen(&box, &KeepValueComboBox::valueChosen);
    // The box is shown and focused first, so Down reaches it as a user's key would. The changed
    // item must count as a choice.
    QTest::keyClick(&box, Qt::Key_Down);
    ASSERT_GE(chosen.count(), 1);
    EXPECT_EQ(box.value(), box.currentText());
    EXPECT_FALSE(box.value().isEmpty());
}

class LongPressFilterTest : public ::testing::Test {
  protected:
    // The card sits at (10,10) in the window and is 200 by 100, with a label child inside it. The
    // filter watches only the card, and the window is exposed before any mouse event is sent.
    LongPressFilterTest() {
        window_.resize(300, 200);
        card_ = new QWidget(&window_);
        card_->setGeometry(10, 10, 200, 100);
        child_ = new QLabel(QStringLiteral("نص"), card_);
        child_->setGeometry(10, 10, 80, 30);
        filter_.installOn(card_);
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

    QWidget window_;
    QWidget* card_ = nullptr;
    QLabel* child_ = nullptr;
    LongPressFilter filter_;
};

TEST_F(LongPressFilterTest, AShortPressIsATapOfTheTargetEvenOnAChild) {
    QSignalSpy taps(&filter_, &LongPressFilter::tapped);
    QSignalSpy longs(&filter_, &LongPressFilter::longPressed);
    // A click on the label is reported with the card as its target, the widget the filter was
    // installed on.
    QTest::mouseClick(card_, Qt::LeftButton, {}, QPoint(150, 50));
    QTest::mouseClick(child_, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(taps.count(), 2);
    EXPECT_EQ(taps.at(0).at(0).value<QWidget*>(), card_);
    EXPECT_EQ(taps.at(1).at(0).value<QWidget*>(), card_);
    EXPECT_EQ(longs.count(), 0);
    QTest::mouseClick(card_, Qt::RightButton, {}, QPoint(150, 50));
    EXPECT_EQ(taps.count(), 2) << "only the left button taps";
}

TEST_F(LongPressFilterTest, AHeldPressIsALongPressAndItsReleaseNoTap) {
    // A delay of 0 lets the long press fire as soon as the event loop runs, so waitUntil sees it
    // without a real hold.
    filter_.setDelay(0);
    QSignalSpy taps(&filter_, &LongPressFilter::tapped);
    QSignalSpy longs(&filter_, &LongPressFilter::longPressed);
    QTest::mousePress(card_, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_TRUE(waitUntil([&] { return longs.count() == 1; }));
    QTest::mouseRelease(card_, Qt::LeftButton, {}, QPoint(150, 50));
    // Events are drained after the release, so a late tap would be counted.
    drainEvents(10);
    EXPECT_EQ(longs.count(), 1);
    EXPECT_EQ(longs.at(0).at(0).value<QWidget*>(), card_);
    EXPECT_EQ(taps.count(), 0);
}

TEST_F(LongPressFilterTest, LeavingTheWidgetCancelsBoth) {
    filter_.setDelay(50);
    QSignalSpy taps(&filter_, &LongPressFilter::tapped);
    QSignalSpy longs(&filter_, &LongPressFilter::longPressed);
    QTest::mousePress(card_, Qt::LeftButton, {}, QPoint(150, 50));
    // This move is sent right after the press, with the left button still held. Its local x of 250
    // lies past the card's 200-pixel width.
    QMouseEvent move(QEvent::MouseMove, QPointF(250, 50), card_->mapToGlobal(QPointF(250, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(card_, &move);
    drainEvents(100);
    QTest::mouseRelease(card_, Qt::LeftButton, {}, QPoint(250, 50));
    EXPECT_EQ(longs.count(), 0);
    EXPECT_EQ(taps.count(), 0);
}

TEST(FloatingActionButtonTest, KeepsToTheBottomCornerOfItsParent) {
    QWidget host;
    host.resize(400, 300);
    auto* fab =
        new FloatingActionButton(appIcon(AppIcon::Add), QStringLiteral("إضافة عائلة"), &host);
    host.show();
    drainEvents(10);
    // geometry().right() is the last pixel column, so right()+1 is the button's outer edge. That
    // edge plus kMargin must reach the parent's width, and the bottom works the same way.
    const int m = FloatingActionButton::kMargin;
    EXPECT_EQ(fab->geometry().right() + 1 + m, 400);
    EXPECT_EQ(fab->geometry().bottom() + 1 + m, 300);
    // When the parent grows to 600 by 500, the button follows it to the new corner.
    host.resize(600, 500);
    drainEvents(10);
    EXPECT_EQ(fab->geometry().right() + 1 + m, 600);
    EXPECT_EQ(fab->geometry().bottom() + 1 + m, 500);
    // After switching to the bottom-left corner, the left edge must sit kMargin from the parent's
    // left, with no events drained first.
    fab->setCorner(Qt::BottomLeftCorner);
    EXPECT_EQ(fab->geometry().left(), m);
    EXPECT_GT(fab->width(), fab->fontMetrics().horizontalAdvance(fab->text())) << "the label fits";
    QSignalSpy clicks(fab, &QPushButton::clicked);
    QTest::mouseClick(fab, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(ProgressLineTest, SweepsOnlyWhileIndeterminateAndVisible) {
    QWidget host;
    auto* line = new ProgressLine(&host);
    EXPECT_TRUE(line->isIndeterminate());
    EXPECT_FALSE(line->isAnimating()) << "not shown yet";
    host.show();
    EXPECT_TRUE(line->isAnimating());
    // Values are clamped to 0..1: 1.7 reads back as 1.0 and -0.5 as 0.0. Setting any value stops
    // the sweep.
    line->setValue(1.7);
    EXPECT_EQ(line->value(), 1.0);
    EXPECT_FALSE(line->isAnimating());
    line->setValue(-0.5);
    EXPECT_EQ(line->value(), 0.0);
    // nullopt makes the line indeterminate again, so it sweeps while it is shown.
    line->setValue(std::nullopt);
    EXPECT_TRUE(line->isAnimating());
    line->hide();
    EXPECT_FALSE(line->isAnimating());
    EXPECT_EQ(line->height(), ProgressLine::kHeight);
}

TEST(BusySpinnerTest, TurnsOnlyWhileVisible) {
    QWidget host;
    // The first argument sets both sides of the square spinner, 16 by 16 here.
    auto* spinner = new BusySpinner(16, &host);
    EXPECT_FALSE(spinner->isAnimating());
    host.show();
    EXPECT_TRUE(spinner->isAnimating());
    // Hiding the host hides the spinner too, which stops it turning.
    host.hide();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(spinner->size(), QSize(16, 16));
}

TEST(AppIcons, EveryIconDrawsSomething) {
    // Walks every enum value from 0 through Settings. Each icon is drawn black at 24 by 24 and
    // must ink more than 10 pixels with non-zero alpha.
    for (int i = 0; i <= static_cast<int>(AppIcon::Settings); ++i) {
        SCOPED_TRACE(i);
        const QImage image = appIcon(static_cast<AppIcon>(i), Qt::black).pixmap(24, 24).toImage();
        ASSERT_FALSE(image.isNull());
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                inked += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
            }
        }
        EXPECT_GT(inked, 10);
    }
}

TEST(GrowingTextEditTest, GrowsWithItsLinesBetweenTheBounds) {
    QWidget host;
    host.resize(400, 400);
    // The edit shows between 2 and 4 lines. Its heights are read only after the host is shown and
    // events have drained.
    auto* edit = new GrowingTextEdit(2, 4, &host);
    edit->setGeometry(0, 0, 300, edit->height());
    host.show();
    drainEvents(10);
    const int two = edit->height();
    EXPECT_EQ(edit->shownLineCount(), 2) << "never below the least";
    edit->setText(QStringLiteral("أ\nب\nج"));
    drainEvents(10);
    EXPECT_EQ(edit->shownLineCount(), 3);
    const int three = edit->height();
    EXPECT_GT(three, two);
    edit->setText(QStringLiteral("أ\nب\nج\nد\nه\nو"));
    drainEvents(10);
    EXPECT_EQ(edit->visualLineCount(), 6);
    EXPECT_EQ(edit->shownLineCount(), 4) << "never above the most";
    // Going from 3 lines to the capped 4 must add the same step as going from 2 to 3.
    EXPECT_EQ(edit->height() - three, three - two) << "one line's height per line";
}

TEST(GrowingTextEditTest, ASingleParagraphTakesNoLineBreak) {
    QWidget host;
    auto* edit = new GrowingTextEdit(1, 2, &host);
    // In single-paragraph mode, Return and Enter are swallowed, and pasted breaks, both newline
    // and CR-LF, each become one space. So "ab" plus "c", "d", "e" across breaks gives "abc d e".
    edit->setSingleParagraph(true);
    host.show();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    QApplication::clipboard()->setText(QStringLiteral("c\nd\r\ne"));
    edit->paste();
    EXPECT_EQ(edit->text(), QStringLiteral("abc d e"));
}

TEST(ConfirmDialogAsync, EnterConfirmsEscapeCancelsAndAGoneParentIsNo) {
    QWidget parent;
    parent.show();
    // ask opens a confirm dialog under the given parent and returns a future of the answer.
    // dialogOf lets the event loop run so the dialog exists as a child before it is looked up.
    const auto ask = [&](QWidget* p) {
        return ConfirmDialog::askAsync(p, QStringLiteral("تأكيد الحذف"),
                                       QStringLiteral("هل تريد حذف هذا الفرد؟"),
                                       QStringLiteral("حذف"), QStringLiteral("إلغاء"));
    };
    const auto dialogOf = [&](QWidget* p) {
        drainEvents(10);
        return p->findChild<ConfirmDialog*>();
    };
    QFuture<bool> yes = ask(&parent);
    ConfirmDialog* d = dialogOf(&parent);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->confirmButton()->isDefault());
    // Return goes to the default button, here confirm, so the future resolves to true.
    QTest::keyClick(d, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return yes.isFinished(); }));
    EXPECT_TRUE(yes.result());

    QFuture<bool> no = ask(&parent);
    QTest::keyClick(dialogOf(&parent), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return no.isFinished(); }));
    EXPECT_FALSE(no.result());

    // Deleting the parent while its dialog is open settles the future to false at once, with no
    // waiting.
    auto* gone = new QWidget(&parent);
    QFuture<bool> orphan = ask(gone);
    delete gone;
    ASSERT_TRUE(orphan.isFinished());
    EXPECT_FALSE(orphan.result());
    drainEvents(10);
    EXPECT_EQ(parent.findChild<ConfirmDialog*>(), nullptr) << "closed dialogs are deleted";
}

}  // namespace
