// The end of the family list in the window's own 1280 × 720: the floating add button leaves the
// last card, its match tags too, in sight.
#include <gmock/gmock.h>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "src/data/local/db/companions.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/home/presentation/family_list_card.h"
#include "src/features/home/presentation/family_list_rows.h"
#include "src/features/home/presentation/family_list_screen.h"
#include "src/features/home/providers/filter_providers.h"
#include "tests/app/app_harness.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::await;
using testsupport::waitUntil;

// Fixture parameterised by the route it opens, so the same check runs on the list shown on its own
// and inside the shell.
class FamilyListEndTest : public ::testing::TestWithParam<const char*> {
  protected:
    // Resizing before navigating lets the page lay out at 1280 × 720 from its first frame.
    void start() {
        app_.start();
        app_.root()->resize(1280, 720);
        app_.go(QString::fromLatin1(GetParam()));
        ASSERT_NE(screen(), nullptr);
    }

    // On "/home" the page is the screen itself. Under the shell the screen is a child of the page,
    // so it is searched for. Returns null when there is no page.
    FamilyListScreen* screen() {
        QWidget* page = app_.page();
        if (auto* s = qobject_cast<FamilyListScreen*>(page)) {
            return s;
        }
        return page ? page->findChild<FamilyListScreen*>() : nullptr;
    }

    // `count` families, every one with a son, so that a filter on the relation tags them all.
    void seedWithSons(int count) {
        const auto repository = app_.container().read(familyRepositoryProvider);
        for (int i = 0; i < count; ++i) {
            FamilyDraft family;
            // Two-digit padding keeps names distinct and ordered, e.g. i = 3 gives the suffix
            // "03".
            family.headName = QStringLiteral("عائلة %1").arg(i, 2, 10, QLatin1Char('0'));
            // Heads start at 500000000 and sons at 600000000, so no two of the 28 persons share a
            // national id.
            family.headId = QString::number(500000000 + i);
            // The family must exist first, because its returned id is what the head and son are
            // saved under.
            const qint64 id = await(repository->createFamilyOnly(family));
            PersonDraft head;
            head.name = family.headName;
            head.nationalId = family.headId;
            head.isHead = true;
            await(repository->savePerson(head, id));
            PersonDraft son;
            son.name = QStringLiteral("ابن ") + family.headName;
            son.nationalId = QString::number(600000000 + i);
            son.relationToHead = QStringLiteral("ابن");
            await(repository->savePerson(son, id));
        }
    }

    // Maps the widget's origin into root coordinates, so rectangles from different parents can be
    // compared.
    QRect onRoot(const QWidget* widget) {
        return QRect(widget->mapTo(app_.root(), QPoint(0, 0)), widget->size());
    }

    AppHarness app_;
};

TEST_P(FamilyListEndTest, ScrolledToTheEndTheLastCardIsClearOfTheAddButton) {
    start();
    // Order matters: the untagged pass seeds the 14 families, and the tagged pass reuses them and
    // only sets the filter.
    for (const bool tagged : {false, true}) {
        SCOPED_TRACE(tagged ? "with match tags" : "without tags");
        if (tagged) {
            FilterStateModel filter;
            filter.relations = {QStringLiteral("ابن")};
            filter.relationMode = 1;
            app_.container()
                .notifier(filterStateProvider)
                .setState(std::make_shared<const FilterStateModel>(std::move(filter)));
        } else {
            seedWithSons(14);
        }
        FamilyListRows* rows = screen()->rows();
        // In the tagged pass this also waits until the first result carries exactly one match, so
        // tags exist before anything is measured.
        ASSERT_TRUE(waitUntil([&] {
            return rows->rowCount() == 14 &&
                   (!tagged || screen()->result().value(0).matches.size() == 1);
        }));
        auto* scroll = screen()->findChild<QScrollArea*>(QStringLiteral("familyListScroll"));
        QScrollBar* bar = scroll->verticalScrollBar();
        // Settling first lets layout compute the scroll range before its maximum is read.
        AppHarness::settle();
        ASSERT_GT(bar->maximum(), 0) << "the list is longer than the window";
        bar->setValue(bar->maximum());
        // Settling again after scrolling lets the cards move before their positions are read.
        AppHarness::settle();

        // With 14 rows this is row 13, the bottom card.
        FamilyListCard* last = rows->cardForRow(rows->rowCount() - 1);
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(last->isVisible());
        // The single relation in the filter yields exactly one tag.
        EXPECT_EQ(last->tagTexts().size(), tagged ? 1 : 0);
        auto* add = screen()->findChild<QPushButton*>(QStringLiteral("familyListAddButton"));
        ASSERT_NE(add, nullptr);
        ASSERT_TRUE(add->isVisible());
        const QRect card = onRoot(last);
        const QRect button = onRoot(add);
        // Both rectangles are in root coordinates, and the message prints their vertical spans.
        EXPECT_FALSE(card.intersects(button))
            << "card " << card.top() << ".." << card.bottom() << ", button " << button.top() << ".."
            << button.bottom();
        EXPECT_LE(card.bottom(), onRoot(scroll->viewport()).bottom()) << "the card is in sight";
    }
}

INSTANTIATE_TEST_SUITE_P(FamilyList, FamilyListEndTest, ::testing::Values("/home", "/main/home"),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "OwnScreen" : "ShellTab");
                         });

}  // namespace
