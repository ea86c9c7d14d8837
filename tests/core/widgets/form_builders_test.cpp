/*
 * Checks the form builders. lineField must keep very long pasted text, dropDown must open a list
 * that reads from the right and fits its items, and roleButton must draw its own focus ring
 * instead of the style's focus rectangle. The pixel checks grab widgets into images under the app
 * theme and find ink by how far a colour is from the background.
 */
#include "src/core/widgets/form_builders.h"

#include <gmock/gmock.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <limits>

#include "tests/core/widgets/app_theme_scope.h"
#include "tests/core/widgets/open_list_check.h"
#include "tests/support/async_wait.h"

namespace {

using testsupport::AppThemeScope;
using testsupport::drainEvents;
using testsupport::expectOpenListShowsEveryItem;
using testsupport::waitUntil;

TEST(LineField, KeepsTheWholeOfALongPastedText) {
    QWidget window;
    QLineEdit* field = lineField(QStringLiteral("longField"), &window);
    // QLineEdit's default limit is 32767 characters, so the 40000-character paste shows that the
    // builder raised it to the int maximum.
    EXPECT_EQ(field->maxLength(), std::numeric_limits<int>::max());
    const QString text(40000, QChar(0x0623));
    QApplication::clipboard()->setText(text);
    field->paste();
    EXPECT_EQ(field->text().size(), text.size());
    EXPECT_TRUE(field->text() == text);
}

// The columns of a row where something is drawn on it other than its background (its commonest
// colour).
std::pair<int, int> inkColumns(const QImage& image, const QRect& row) {
    // Counts every colour in the row, so the commonest one can serve as the background.
    QHash<QRgb, int> counts;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    // The search starts from colour 0. An absent key reads as a count of zero, so the first colour
    // seen replaces it. On a tie, the colour met first in hash order is kept.
    QRgb background = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(background)) {
            background = it.key();
        }
    }
    int left = std::numeric_limits<int>::max();
    int right = -1;
    for (int y = row.top(); y <= row.bottom(); ++y) {
        for (int x = row.left(); x <= row.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // A pixel counts as ink when its gray differs from the background's gray by more than
            // 60.
            if (std::abs(qGray(p) - qGray(background)) > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // A row with no ink gives left as int max and right as -1.
    return {left, right};
}

TEST(DropDown, ItsOpenListReadsFromTheRightAsTheClosedBoxDoes) {
    AppThemeScope theme;
    QWidget window;
    window.resize(420, 300);
    auto* layout = new QVBoxLayout(&window);
    KeepValueComboBox* box =
        dropDown(QStringLiteral("openBox"),
                 {QStringLiteral("ذكر"), QStringLiteral("أنثى"), QStringLiteral("غير محدد")},
                 KeepValueComboBox::Unlisted::Offer, &window);
    layout->addWidget(box);
    layout->addStretch();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The popup is opened in code. The test waits until it is visible, then drains events so the
    // rows are painted before the grab.
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
    drainEvents(20);
    const QImage image = view->viewport()->grab().toImage();
    const int width = view->viewport()->width();
    for (int i = 0; i < box->count(); ++i) {
        SCOPED_TRACE(box->itemText(i).toStdString());
        // Each row's rect is clipped to the grabbed image. Its top and bottom pixel rows are left
        // out of the ink search.
        const QRect row = view->visualRect(view->model()->index(i, 0)) & image.rect();
        ASSERT_FALSE(row.isEmpty());
        const auto [left, right] = inkColumns(image, row.adjusted(0, 1, 0, -1));
        ASSERT_GE(right, 0) << "the item is drawn";
        // Ink must start past the middle of the viewport and end within 40 pixels of its right
        // edge.
        EXPECT_GT(left, width / 2) << "the text stands at the right";
        EXPECT_GT(right, width - 40);
    }
    box->hidePopup();
}

// Two items, a few, and more than the list shows at once, with nothing or an end chosen.
TEST(DropDown, ItsOpenListShowsEveryItemOrAScrollBar) {
    AppThemeScope theme;
    QStringList many;
    // Thirty numbered options make a list longer than the popup shows at once.
    for (int i = 1; i <= 30; ++i) {
        many.append(QStringLiteral("خيار %1").arg(i));
    }
    const QStringList lists[] = {
        {QStringLiteral("ذكر"), QStringLiteral("أنثى")},
        {QStringLiteral("ملك"), QStringLiteral("إيجار"), QStringLiteral("استضافة"),
         QStringLiteral("خيمة"), QStringLiteral("أخرى")},
        many,
    };
    for (const QStringList& options : lists) {
        SCOPED_TRACE(options.size());
        QWidget window;
        window.resize(420, 300);
        auto* layout = new QVBoxLayout(&window);
        KeepValueComboBox* box = dropDown(QStringLiteral("listBox"), options,
                                          KeepValueComboBox::Unlisted::Offer, &window);
        layout->addWidget(box);
        layout->addStretch();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Each list is opened with no current item, then with the first item, then with the last.
        for (int current : {-1, 0, static_cast<int>(options.size()) - 1}) {
            SCOPED_TRACE(current);
            box->setCurrentIndex(current);
            expectOpenListShowsEveryItem(box);
        }
    }
}

// Counts the focus rectangles the style is asked to draw.
class FocusRectCounter : public QProxyStyle {
  public:
    // Wraps the Fusion style, so all other drawing is unchanged.
    FocusRectCounter() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect) {
            ++count;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    // The count is mutable because drawPrimitive is const. The test resets it before the focused
    // grab.
    mutable int count = 0;
};

TEST(RoleButton, AFocusedButtonShowsOneRingAndNoFocusRectangleInside) {
    AppThemeScope theme;
    FocusRectCounter counter;
    const std::pair<ButtonRole, QString> roles[] = {
        {ButtonRole::Filled, QStringLiteral("حفظ")},
        {ButtonRole::Tonal, QStringLiteral("إضافة")},
        {ButtonRole::Outlined, QStringLiteral("تعديل")},
        {ButtonRole::Text, QStringLiteral("إلغاء")},
        {ButtonRole::Danger, QStringLiteral("حذف")},
    };
    for (const auto& [role, text] : roles) {
        SCOPED_TRACE(buttonRoleName(role));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        QPushButton* button = roleButton(QStringLiteral("ringButton"), text, role, &window);
        button->setStyle(&counter);
        layout->addWidget(before);
        layout->addWidget(button);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        // The unfocused grab is the reference for both the size and the edge pixel.
        const QImage unfocused = button->grab().toImage();
        // Reached with the keyboard, as the style shows its rectangle only then.
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_TRUE(button->hasFocus());
        // The count is reset after focus arrives, so only the focused grab's painting is counted.
        counter.count = 0;
        const QImage focused = button->grab().toImage();
        EXPECT_EQ(counter.count, 0) << "no focus rectangle inside the ring";
        ASSERT_EQ(focused.size(), unfocused.size()) << "focus does not resize the button";
        const int middle = focused.height() / 2;
        // A single pixel, in column 1 at half height, is compared between the two grabs.
        EXPECT_NE(focused.pixel(1, middle), unfocused.pixel(1, middle)) << "a ring at its edge";
        // The button goes back to the application style before the next role is tried.
        button->setStyle(nullptr);
    }
}

}  // namespace
