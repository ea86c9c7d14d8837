/*
 * Drives the family list screen inside the app harness, covering its action row, the SMS flow from
 * message dialog to confirmation, and the stored batch progress card. It also covers the hand-over
 * of a selection to the aid distribution screen and the Excel export. The fixture starts the app,
 * opens /home, turns off the long-press and search delays, seeds families and waits until the
 * screen's result holds them all. Helpers then find widgets by object name, long-press cards and
 * set the shared filter state. The export fixture swaps in scripted name and save dialogs through
 * a hook that runs right after the app starts.
 */
#include <gtest/gtest.h>

#include <QChildEvent>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

#include "platform/files/file_dialogs.h"
#include "platform/xlsx/xlsx_reader.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/progress_line.h"
#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/aid_distribution/presentation/aid_distribution_screen.h"
#include "src/features/aid_distribution/providers/aid_distribution_providers.h"
#include "src/features/home/presentation/family_list_card.h"
#include "src/features/home/presentation/family_list_rows.h"
#include "src/features/home/presentation/family_list_screen.h"
#include "src/features/home/providers/filter_providers.h"
#include "src/features/main/presentation/main_shell_screen.h"
#include "src/features/sms_batch/application/sms_batch_store.h"
#include "src/services/excel_file_name_prompt.h"
#include "tests/app/app_harness.h"
#include "tests/features/sms_batch/presentation/sms_seed.h"
#include "tests/support/text_ink.h"
#include "tests/features/sms_batch/presentation/sms_seed.h"
#include "tests/services/export/scripted_file_name_prompt.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::SeedFamily;
using testsupport::waitUntil;
using testsupport::withoutIsolates;

// The batch key under which these tests write, and the screen reads, SMS batch state in the app
// store.
const QString kBatch = QStringLiteral("sms_batch_unique");
// The message shown when a confirmed send cannot start on this platform; tests wait for it.
const QString kAndroidOnly = QStringLiteral("ميزة SMS الجماعي متاحة على أندرويد فقط.");

class FamilyListActionsTest : public ::testing::Test {
  public:
    // afterStart_ runs after the app starts and before /home is opened, so anything it replaces is
    // in place when the screen is built. Seeding comes after navigation, and the wait ends only
    // when every seeded family is in the screen's result.
    void start(const QList<SeedFamily>& families) {
        app_.start();
        if (afterStart_) {
            afterStart_();
        }
        app_.go(QStringLiteral("/home"));
        ASSERT_NE(screen(), nullptr);
        // Zero delays make a press followed by a release count as a long press, and make typed
        // search text act at once.
        screen()->setLongPressDelay(0);
        screen()->setDebounceInterval(0);
        testsupport::seedFamilies(*app_.container().read(appDatabaseProvider), families);
        ASSERT_TRUE(waitUntil([&] { return screen()->result().size() == families.size(); }));
        AppHarness::settle();
    }
    FamilyListScreen* screen() {
        QWidget* page = app_.page();
        // On /home the page is the screen itself; under the shell the screen is found as a child
        // of the page.
        if (auto* s = qobject_cast<FamilyListScreen*>(page)) {
            return s;
        }
        return page ? page->findChild<FamilyListScreen*>() : nullptr;
    }
    template <class W = QWidget>
    W* find(const char* name) {
        return screen() ? screen()->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    QPushButton* button(const char* name) { return find<QPushButton>(name); }
    // A button's label when it is shown, else "".
    QString shownLabel(const char* name) {
        QPushButton* b = button(name);
        // isVisibleTo(screen()) treats a button as not shown when it, or a parent row, is hidden,
        // whether or not the window itself is on screen.
        return b && b->isVisibleTo(screen()) ? b->text() : QString();
    }
    FamilyListCard* cardOf(const QString& headName) {
        // Only the cards returned by boundCards are searched; a head name not among them gives
        // null.
        for (FamilyListCard* card : screen()->rows()->boundCards()) {
            if (card->titleText() == headName) {
                return card;
            }
        }
        return nullptr;
    }
    void longPress(const QString& headName) {
        FamilyListCard* card = cardOf(headName);
        ASSERT_NE(card, nullptr) << headName.toStdString();
        // The drain between press and release lets the zero-delay long-press timer fire while the
        // button is held; the same point is used for both events.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(60, 20));
        testsupport::drainEvents(20);
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(60, 20));
        AppHarness::settle();
    }
    void setFilter(FilterStateModel model) {
        app_.container()
            .notifier(filterStateProvider)
            .setState(std::make_shared<const FilterStateModel>(std::move(model)));
        AppHarness::settle();
    }
    void quickSearch(const QString& text) {
        testsupport::type(find<GrowingTextEdit>("familyListSearchField"), text);
    }
    template <class D = QDialog>
    D* dialog(const char* name) {
        return screen() ? screen()->findChild<D*>(QString::fromLatin1(name)) : nullptr;
    }
    // Opens the message dialog and sends the text typed.
    void sendMessage(const QString& text) {
        // The SMS button can refuse without opening a dialog, so this wait fails the test when no
        // message dialog appears.
        testsupport::click(button("familyListSmsButton"));
        ASSERT_TRUE(waitUntil([&] { return dialog("familyListSmsMessageDialog") != nullptr; }));
        QDialog* d = dialog("familyListSmsMessageDialog");
        testsupport::type(
            d->findChild<GrowingTextEdit*>(QStringLiteral("familyListSmsMessageField")), text);
        testsupport::click(d->findChild<QPushButton*>(QStringLiteral("familyListSmsMessageSend")));
        AppHarness::settle();
    }
    ConfirmDialog* confirmation() {
        // The wait's result is ignored; a missing dialog gives null, which callers assert on.
        waitUntil([&] { return dialog<ConfirmDialog>("confirmDialog") != nullptr; });
        return dialog<ConfirmDialog>("confirmDialog");
    }
    QString confirmationText() {
        ConfirmDialog* d = confirmation();
        return d ? d->findChild<QLabel*>(QStringLiteral("confirmDialogText"))->text() : QString();
    }
    qint64 idOf(const QString& headName) {
        // Returns 0 when no entry in the current result has that head name.
        for (const FamilyWithFilterMatch& e : screen()->result()) {
            if (e.family.headName == headName) {
                return e.family.id;
            }
        }
        return 0;
    }

    AppHarness app_;
    std::function<void()> afterStart_;
};

// The default seed for most tests: three families, each with a phone number.
const QList<SeedFamily> kThree = {{QStringLiteral("سالم"), QStringLiteral("0599000001")},
                                  {QStringLiteral("سامي"), QStringLiteral("0599000002")},
                                  {QStringLiteral("خالد"), QStringLiteral("0599000003")}};

// Every message bar text shown in a window, in order: a bar is polished as it is shown.
class MessageLog : public QObject {
  public:
    MessageLog(QWidget* window, QStringList& shown) : window_(window), shown_(shown) {
        // Filtering on the window catches ChildPolished for its children. Each MessageBar is
        // logged when polished, so a message replaced before the test reads messageText is still
        // counted.
        window_->installEventFilter(this);
    }
    ~MessageLog() override {
        // QPointer becomes null if the window is destroyed first, so the filter is removed only
        // from a window that still exists.
        if (window_) {
            window_->removeEventFilter(this);
        }
    }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::ChildPolished) {
            if (auto* bar = qobject_cast<MessageBar*>(static_cast<QChildEvent*>(event)->child())) {
                shown_ << bar->text();
            }
        }
        // Returning false lets every event reach the window unchanged.
        return false;
    }

  private:
    QPointer<QWidget> window_;
    QStringList& shown_;
};

// Expected texts per case. The SMS button's label is always checked; for the other three buttons
// an empty string means the button is hidden.
struct RowCase {
    const char* name;
    std::function<void(FamilyListActionsTest&)> arrange;
    QString sms;
    QString sendToAid;
    QString clear;
    QString exportLabel;
};

class FamilyListActionRowTest : public FamilyListActionsTest,
                                public ::testing::WithParamInterface<RowCase> {};

TEST_P(FamilyListActionRowTest, ShowsTheButtonsOfItsCase) {
    const RowCase& c = GetParam();
    start(kThree);
    c.arrange(*this);
    AppHarness::settle();
    EXPECT_EQ(button("familyListSmsButton")->text(), c.sms);
    EXPECT_EQ(shownLabel("familyListSendToAidButton"), c.sendToAid);
    EXPECT_EQ(shownLabel("familyListClearButton"), c.clear);
    EXPECT_EQ(shownLabel("familyListExportButton"), c.exportLabel);
    // The action row is expected to be visible exactly when at least one of its three buttons is
    // shown.
    const bool rowShown = !c.sendToAid.isEmpty() || !c.clear.isEmpty() || !c.exportLabel.isEmpty();
    EXPECT_EQ(find("familyListActionRow")->isVisibleTo(screen()), rowShown);
}

// The lambda at the end turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FamilyListActionRowTest,
    ::testing::Values(
        RowCase{"NoCriterion", [](FamilyListActionsTest&) {}, QStringLiteral("إرسال رسالة للجميع"),
                QString(), QString(), QString()},
        RowCase{"FilterMatchingAll",
                [](FamilyListActionsTest& t) { t.setFilter({.membersMax = 0}); },
                QStringLiteral("إرسال رسالة للنتائج (3)"), QStringLiteral("إرسالهم لتلقي المساعدة"),
                QStringLiteral("مسح الفلاتر"), QStringLiteral("تصدير (3)")},
        RowCase{"FilterMatchingNothing",
                [](FamilyListActionsTest& t) {
                    // The test expects membersMin 3 to leave none of the seeded families. With
                    // zero results the aid and export buttons hide, but clearing is still offered.
                    t.setFilter({.membersMin = 3});
                    waitUntil([&] { return t.screen()->result().isEmpty(); });
                },
                QStringLiteral("إرسال رسالة للنتائج (0)"), QString(), QStringLiteral("مسح الفلاتر"),
                QString()},
        RowCase{"SelectionWithoutCriterion",
                [](FamilyListActionsTest& t) {
                    // Two long presses select two families, and the labels then count the
                    // selection instead of the result.
                    t.longPress(QStringLiteral("سالم"));
                    t.longPress(QStringLiteral("خالد"));
                },
                QStringLiteral("إرسال للمحدَّدين (2)"), QStringLiteral("إرسالهم لتلقي المساعدة"),
                QStringLiteral("إلغاء التحديد"), QStringLiteral("تصدير المحدَّدين (2)")},
        RowCase{"SelectionShrunkByAQuickSearch",
                [](FamilyListActionsTest& t) {
                    t.longPress(QStringLiteral("سالم"));
                    t.longPress(QStringLiteral("سامي"));
                    t.longPress(QStringLiteral("خالد"));
                    // With all three selected, a quick search down to one family makes every count
                    // read 1, so the labels count only selected families still in the result.
                    t.quickSearch(QStringLiteral("خالد"));
                    waitUntil([&] { return t.screen()->result().size() == 1; });
                },
                QStringLiteral("إرسال للمحدَّدين (1)"), QStringLiteral("إرسالهم لتلقي المساعدة"),
                QStringLiteral("إلغاء التحديد"), QStringLiteral("تصدير المحدَّدين (1)")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FamilyListActionsTest, AnEmptyMessageIsRefused) {
    start(kThree);
    // A whitespace-only message is refused with a message, and no confirmation appears.
    sendMessage(QStringLiteral("   "));
    EXPECT_EQ(app_.messageText(), QStringLiteral("الرسالة فارغة!"));
    EXPECT_EQ(dialog<ConfirmDialog>("confirmDialog"), nullptr);
}

TEST_F(FamilyListActionsTest, TheMessageDialogAsksForTheText) {
    start(kThree);
    testsupport::click(button("familyListSmsButton"));
    ASSERT_TRUE(waitUntil([&] { return dialog("familyListSmsMessageDialog") != nullptr; }));
    QDialog* d = dialog("familyListSmsMessageDialog");
    EXPECT_EQ(d->windowTitle(), QStringLiteral("أدخل الرسالة"));
    EXPECT_EQ(d->layoutDirection(), Qt::RightToLeft);
    auto* field = d->findChild<GrowingTextEdit*>(QStringLiteral("familyListSmsMessageField"));
    EXPECT_EQ(field->hint(), QStringLiteral("اكتب الرسالة هنا"));
    // The text field is set to grow between 3 and 5 lines.
    EXPECT_EQ(field->minLines(), 3);
    EXPECT_EQ(field->maxLines(), 5);
    // Cancelling closes the dialog and shows no message.
    testsupport::click(d->findChild<QPushButton*>(QStringLiteral("familyListSmsMessageCancel")));
    AppHarness::settle();
    EXPECT_EQ(dialog("familyListSmsMessageDialog"), nullptr);
    EXPECT_EQ(app_.messageText(), QString());
}

TEST_F(FamilyListActionsTest, NoValidNumberGivesNoConfirmation) {
    // One number too short and one family without a number leave nothing to send, so a message
    // takes the place of the confirmation.
    start({{QStringLiteral("سالم"), QStringLiteral("123")},
           {QStringLiteral("سامي"), std::nullopt, std::nullopt}});
    sendMessage(QStringLiteral("مرحبا"));
    ASSERT_TRUE(waitUntil([&] { return !app_.messageText().isEmpty(); }));
    EXPECT_EQ(app_.messageText(), QStringLiteral("لا يوجد أرقام صالحة."));
    EXPECT_EQ(dialog<ConfirmDialog>("confirmDialog"), nullptr);
}

TEST_F(FamilyListActionsTest, TheConfirmationCountsTheSelectedAndTheLeftOut) {
    // Three of the four families are selected. The confirmation counts 3 selected, 2 left out and
    // 1 number to send, so the unselected fourth family plays no part.
    start({{QStringLiteral("سالم"), QStringLiteral("0599000001")},
           {QStringLiteral("سامي"), QStringLiteral("+970 599 000 001")},
           {QStringLiteral("خالد"), QStringLiteral("12")},
           {QStringLiteral("ماهر"), QStringLiteral("0599000004")}});
    longPress(QStringLiteral("سالم"));
    longPress(QStringLiteral("سامي"));
    longPress(QStringLiteral("خالد"));
    // Spaces around the text do not make the message empty.
    sendMessage(QStringLiteral("  موعد التوزيع  "));
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_EQ(confirmation()->windowTitle(), QStringLiteral("تأكيد الإرسال"));
    EXPECT_EQ(
        confirmationText(),
        QStringLiteral(
            "سيتم الإرسال إلى 1 رقم.\nالعناصر المحددة: 3\nالمستبعدون: 2\n\nهل تريد المتابعة؟"));
    EXPECT_EQ(confirmation()->confirmButton()->text(), QStringLiteral("تأكيد"));
    EXPECT_EQ(confirmation()->cancelButton()->text(), QStringLiteral("إلغاء"));
    // Confirming on this platform ends with the Android-only message. The checks after the waits
    // show that the attempt leaves the selection, the exclusion list, the button and the store as
    // they were.
    testsupport::click(confirmation()->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return app_.messageText() == kAndroidOnly; }));
    ASSERT_TRUE(waitUntil([&] { return !screen()->smsStarting(); }));
    // Not started: the selection stays, nothing is left out, nothing stored.
    EXPECT_EQ(screen()->selectedIds().size(), 3);
    EXPECT_TRUE(screen()->lastExcluded().isEmpty());
    EXPECT_TRUE(button("familyListSmsButton")->isEnabled());
    EXPECT_FALSE(app_.store()->containsKey(SmsBatchStore::statusKey(kBatch)));
}

TEST_F(FamilyListActionsTest, ARefusedConfirmationStartsNothing) {
    start(kThree);
    sendMessage(QStringLiteral("مرحبا"));
    ASSERT_NE(confirmation(), nullptr);
    EXPECT_TRUE(confirmationText().startsWith(QStringLiteral("سيتم الإرسال إلى 3 رقم.")));
    testsupport::click(confirmation()->cancelButton());
    AppHarness::settle();
    EXPECT_EQ(app_.messageText(), QString());
}

TEST_F(FamilyListActionsTest, ARunningBatchRefusesANewOne) {
    // A running status stored before start makes the screen show the progress card. The SMS button
    // then refuses without opening the dialog.
    SmsBatchStore::complete(*app_.store(), kBatch, QStringLiteral("running"), 0, 0, {});
    start(kThree);
    ASSERT_TRUE(waitUntil([&] { return find("familyListSmsProgressCard") != nullptr; }));
    testsupport::click(button("familyListSmsButton"));
    AppHarness::settle();
    EXPECT_EQ(app_.messageText(), QStringLiteral("يوجد إرسال جارٍ الآن. انتظر انتهاءه أو ألغِه."));
    EXPECT_EQ(dialog("familyListSmsMessageDialog"), nullptr);
}

// line is the expected status text, empty when no card is shown. bar is the expected progress
// value, or nullopt for no bar. cancelShown says whether the cancel button is visible.
struct CardCase {
    const char* name;
    QString status;
    qint64 sent;
    qint64 total;
    QStringList failed;
    std::optional<QString> error;
    QString line;  // "" = no card
    std::optional<double> bar;
    bool cancelShown;
};

class FamilyListProgressCardTest : public FamilyListActionsTest,
                                   public ::testing::WithParamInterface<CardCase> {};

TEST_P(FamilyListProgressCardTest, ShowsTheStoredBatch) {
    const CardCase& c = GetParam();
    // The batch is written to the store before the app starts, so the screen finds it when it
    // opens.
    SmsBatchStore::complete(*app_.store(), kBatch, c.status, c.sent, c.total, c.failed, c.error);
    start(kThree);
    // With no card expected, only the slot's hidden state is checked.
    if (c.line.isEmpty()) {
        EXPECT_FALSE(find("familyListSmsProgressSlot")->isVisibleTo(screen()));
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return find("familyListSmsProgressCard") != nullptr; }));
    EXPECT_TRUE(find("familyListSmsProgressSlot")->isVisibleTo(screen()));
    EXPECT_EQ(withoutIsolates(find<QLabel>("familyListSmsStatus")->text()), c.line);
    EXPECT_EQ(find<ProgressLine>("familyListSmsProgressBar")->value(), c.bar);
    EXPECT_EQ(button("familyListSmsCancel")->isVisibleTo(screen()), c.cancelShown);
    // The left-out button is shown exactly when the stored batch lists failed numbers.
    EXPECT_EQ(button("familyListSmsShowLeftOut")->isVisibleTo(screen()), !c.failed.isEmpty());
}

const QStringList kTwoFailed = {QStringLiteral("0599000001"), QStringLiteral("0599000002")};

// Bars are sent / total cut to two decimals: 3/7 = 0.428… gives 0.42, 5/7 = 0.714… gives 0.71, 1/3
// gives 0.33 and 2/2 gives 1.0. A running batch with total 0 has no bar and a preparing line. A
// failed batch with no numbers and total 0 shows no card. A stored error replaces the failure
// line. An unknown status such as queued reads like preparing but has no cancel button.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FamilyListProgressCardTest,
    ::testing::Values(
        CardCase{
            "Idle", QStringLiteral("idle"), 0, 0, {}, std::nullopt, QString(), std::nullopt, false},
        CardCase{"FailedWithoutNumbersHidden",
                 QStringLiteral("failed"),
                 0,
                 0,
                 {},
                 QStringLiteral("x"),
                 QString(),
                 std::nullopt,
                 false},
        CardCase{"RunningPreparing",
                 QStringLiteral("running"),
                 0,
                 0,
                 {},
                 std::nullopt,
                 QStringLiteral("جاري تجهيز الإرسال..."),
                 std::nullopt,
                 true},
        CardCase{"RunningThreeOfSeven",
                 QStringLiteral("running"),
                 3,
                 7,
                 {},
                 std::nullopt,
                 QStringLiteral("إرسال الرسائل: 3 / 7"),
                 0.42,
                 true},
        CardCase{"Succeeded", QStringLiteral("succeeded"), 5, 7, kTwoFailed, std::nullopt,
                 QStringLiteral("تم انتهاء الإرسال."), 0.71, false},
        CardCase{"Cancelled", QStringLiteral("cancelled"), 1, 3, kTwoFailed, std::nullopt,
                 QStringLiteral("تم إلغاء الإرسال."), 0.33, false},
        CardCase{"FailedWithError", QStringLiteral("failed"), 0, 2, kTwoFailed,
                 QStringLiteral("انتهت المهلة"), QStringLiteral("انتهت المهلة"), 0.0, false},
        CardCase{"FailedWithoutError", QStringLiteral("failed"), 2, 2, kTwoFailed, std::nullopt,
                 QStringLiteral("انتهى الإرسال مع أخطاء."), 1.0, false},
        CardCase{"OtherWord", QStringLiteral("queued"), 0, 4, kTwoFailed, std::nullopt,
                 QStringLiteral("جاري تجهيز الإرسال..."), 0.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FamilyListActionsTest, TheLeftOutDialogListsTheFailedNumbers) {
    // Two failed numbers, each expected on its own line with the failure reason.
    SmsBatchStore::complete(*app_.store(), kBatch, QStringLiteral("failed"), 0, 2, kTwoFailed);
    start(kThree);
    ASSERT_TRUE(waitUntil([&] { return find("familyListSmsProgressCard") != nullptr; }));
    testsupport::click(button("familyListSmsShowLeftOut"));
    AppHarness::settle();
    QDialog* d = dialog("familyListSmsLeftOutDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("العناصر المستبعدة"));
    auto* text = d->findChild<QPlainTextEdit*>(QStringLiteral("familyListSmsLeftOutText"));
    EXPECT_EQ(testsupport::withoutIsolates(text->toPlainText()),
              QStringLiteral("- 0599000001 | السبب: فشل الإرسال\n- 0599000002 | السبب: فشل الإرسال"));
    // The Arabic lines stand at the right of the box, where they begin.
    AppHarness::settle();
    // Both bounds of the rendered ink are measured against the viewport width: one must fall
    // within the last 30 pixels and the other past the first third.
    const testsupport::InkRows ink = testsupport::inkColumns(
        testsupport::rendered(text->viewport()), text->viewport()->rect());
    ASSERT_FALSE(ink.empty());
    EXPECT_GT(ink.bottom, text->viewport()->width() - 30);
    EXPECT_GT(ink.top, text->viewport()->width() / 3);
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("familyListSmsLeftOutOk"));
    EXPECT_EQ(ok->text(), QStringLiteral("موافق"));
    testsupport::click(ok);
    AppHarness::settle();
    EXPECT_EQ(dialog("familyListSmsLeftOutDialog"), nullptr);
}

TEST_F(FamilyListActionsTest, CancelOnTheCardSetsTheFlagAndSaysSoAtOnce) {
    SmsBatchStore::complete(*app_.store(), kBatch, QStringLiteral("running"), 1, 4, {});
    start(kThree);
    ASSERT_TRUE(waitUntil([&] { return find("familyListSmsProgressCard") != nullptr; }));
    // The message and the cancel flag are set during the click itself, before any events run, and
    // settling afterwards does not replace the message.
    testsupport::click(button("familyListSmsCancel"));
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم طلب إلغاء الإرسال."));
    EXPECT_EQ(app_.store()->getBool(SmsBatchStore::cancelKey(kBatch)), std::optional<bool>(true));
    AppHarness::settle();
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم طلب إلغاء الإرسال."));
}

TEST_F(FamilyListActionsTest, SendToAidHandsOverTheSelectionInItsOrder) {
    start(kThree);
    // The families are selected in an order different from the list, and the hand-over must keep
    // the selection order.
    longPress(QStringLiteral("خالد"));
    longPress(QStringLiteral("سالم"));
    const QVector<qint64> expected = {idOf(QStringLiteral("خالد")), idOf(QStringLiteral("سالم"))};
    std::optional<QVector<qint64>> handed;
    int handOvers = 0;
    // Only non-empty values are counted, so a later reset of the pending ids to nullopt adds no
    // hand-over.
    auto sub =
        app_.container().listen(pendingAidScopeFamilyIdsProvider,
                                [&](const auto&, const std::optional<QVector<qint64>>& next) {
                                    if (next) {
                                        handed = next;
                                        ++handOvers;
                                    }
                                });
    testsupport::click(button("familyListSendToAidButton"));
    AppHarness::settle();
    // ASSERT_GE stops the test before *handed is read when no hand-over came.
    ASSERT_GE(handOvers, 1);
    EXPECT_EQ(handOvers, 1);
    EXPECT_EQ(*handed, expected);
    // After navigation the screen may be gone; if it is still there, its selection must be empty.
    EXPECT_TRUE(screen() == nullptr || screen()->selectedIds().isEmpty());
    EXPECT_EQ(app_.location(), QStringLiteral("/aid-distribution"));
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم تجهيز نطاق 2 عائلة لشاشة المساعدات."));
}

// The shell's aid tab and the pushed aid screen both watch the hand-over: it is applied once.
TEST_F(FamilyListActionsTest, SendToAidWithTheShellAidTabAliveIsAppliedOnce) {
    app_.start();
    // Opening the shell on the aid tab first makes that tab exist before the family tab is used.
    app_.go(QStringLiteral("/main/aid"));
    auto* shell = qobject_cast<MainShellScreen*>(app_.page());
    ASSERT_NE(shell, nullptr);
    QPointer<AidDistributionScreen> aidTab =
        qobject_cast<AidDistributionScreen*>(shell->tabScreen(2));
    ASSERT_NE(aidTab, nullptr);
    AppDatabase& db = *app_.container().read(appDatabaseProvider);
    // Creating an aid type and waiting until it is the selected one gives the aid side a target
    // for the scope rows.
    const qint64 type = testsupport::await(db.aidDao().upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("طرد"), QStringLiteral("2026-12-16"))));
    ASSERT_TRUE(
        waitUntil([&] { return app_.container().read(selectedAidTypeIdProvider) == type; }));
    app_.go(QStringLiteral("/main/home"));
    QPointer<FamilyListScreen> list = screen();
    ASSERT_NE(list, nullptr);
    list->setLongPressDelay(0);
    list->setDebounceInterval(0);
    testsupport::seedFamilies(db, kThree);
    ASSERT_TRUE(waitUntil([&] { return list->result().size() == kThree.size(); }));
    AppHarness::settle();
    longPress(QStringLiteral("خالد"));
    longPress(QStringLiteral("سالم"));
    ASSERT_EQ(list->selectedIds().size(), 2);
    ASSERT_FALSE(aidTab.isNull()) << "the aid tab lives on behind the family tab";

    int scopeWrites = 0;
    vasync::Subscription sub =
        db.connection().tableUpdates().listen([&](const vsql::TableUpdates& updates) {
            for (const auto& u : updates) {
                scopeWrites += u.table == QStringLiteral("AidTarget") ? 1 : 0;
            }
        });
    QStringList shown;
    // The log starts before the click, so every message bar shown during the hand-over is counted.
    MessageLog log(app_.root(), shown);
    testsupport::click(button("familyListSendToAidButton"));
    AppHarness::settle();
    // The wait ends once the pending ids are back to nullopt; the settle after it lets the last
    // messages appear.
    ASSERT_TRUE(waitUntil(
        [&] { return !app_.container().read(pendingAidScopeFamilyIdsProvider).has_value(); }));
    AppHarness::settle();

    EXPECT_EQ(app_.location(), QStringLiteral("/aid-distribution"));
    EXPECT_EQ(scopeWrites, 1);
    const QString received = QStringLiteral("تم استقبال نطاق من الشاشة الرئيسية: 2 عائلة.");
    EXPECT_EQ(shown.count(QStringLiteral("تم تجهيز نطاق 2 عائلة لشاشة المساعدات.")), 1);
    EXPECT_EQ(shown.count(received), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(app_.messageText(), received);
    // Both selected families must be stored as targets of the new aid type.
    const auto rows = testsupport::await(db.connection().select(
        QStringLiteral("SELECT family_id FROM AidTarget WHERE aid_type_id = ? ORDER BY family_id"),
        {type}));
    EXPECT_EQ(rows.size(), 2);
    ASSERT_FALSE(list.isNull()) << "the shell's family tab stays under the pushed screen";
    EXPECT_TRUE(list->selectedIds().isEmpty());
}

class FamilyListExportTest : public FamilyListActionsTest {
  protected:
    // The run's real dialogs are set when the root view starts; these replace them.
    void SetUp() override {
        // The shared_ptr copies point at the same objects as prompt_ and files_, so answers the
        // test sets later reach the installed dialogs.
        afterStart_ = [this] {
            app_.container().setState(excelFileNamePromptProvider,
                                      std::shared_ptr<ExcelFileNamePrompt>(prompt_));
            app_.container().setState(fileDialogsProvider,
                                      std::shared_ptr<vfiles::FileDialogs>(files_));
        };
    }
    // Presses export, answers the name and save dialogs, and waits for the end of the export.
    QString exportTo(const QString& name) {
        const QString path = out_.filePath(name);
        // Both answers are queued before the click, since the export asks for the name and then
        // for the path.
        prompt_->answer(name);
        files_->answer(path);
        testsupport::click(button("familyListExportButton"));
        // The wait's result is ignored; the later checks fail if the export never ends.
        waitUntil([&] { return !screen()->exporting(); });
        AppHarness::settle();
        return path;
    }
    // The saved workbook's first sheet from its header row on (the row holding the head-name
    // header), each row as texts with "" for a missing cell, as wide as the header row.
    QList<QStringList> tableIn(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        const vxlsx::XlsxWorkbook book = vxlsx::readXlsxWorkbook(file.readAll());
        const vxlsx::XlsxSheet& sheet = book.sheets.first();
        QList<QStringList> table;
        for (int r = 0; r < sheet.rowCount(); ++r) {
            const auto cells = sheet.row(r);
            QStringList texts;
            for (int c = 0; c < cells.size(); ++c) {
                texts << (cells[c] ? cells[c]->text : QString());
            }
            // Rows above the header row are skipped; once the header is found, every later row is
            // kept.
            if (table.isEmpty() && !texts.contains(QStringLiteral("اسم رب الأسرة"))) {
                continue;
            }
            // Shorter rows are padded with empty strings to the header's width, so cells line up
            // by column; longer rows stay as they are.
            while (!table.isEmpty() && texts.size() < table.first().size()) {
                texts << QString();
            }
            table << texts;
        }
        return table;
    }
    // The head-name column of the saved workbook, row by row below its header.
    QStringList headNamesIn(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // An unreadable file gives a marker name, so the name comparison fails with a visible
            // reason.
            return {QStringLiteral("<no file>")};
        }
        const vxlsx::XlsxWorkbook book = vxlsx::readXlsxWorkbook(file.readAll());
        const vxlsx::XlsxSheet& sheet = book.sheets.first();
        int headerRow = -1;
        int column = -1;
        // The scan stops after the row holding the header; if several cells in that row match, the
        // last one wins.
        for (int r = 0; r < sheet.rowCount() && headerRow < 0; ++r) {
            const auto cells = sheet.row(r);
            for (int c = 0; c < cells.size(); ++c) {
                if (cells[c] && cells[c]->text == QStringLiteral("اسم رب الأسرة")) {
                    headerRow = r;
                    column = c;
                }
            }
        }
        QStringList names;
        // Without a header, headerRow stays −1 and the list is empty. Rows with no cell in that
        // column are skipped.
        for (int r = headerRow + 1; headerRow >= 0 && r < sheet.rowCount(); ++r) {
            const auto cells = sheet.row(r);
            if (column < cells.size() && cells[column]) {
                names << cells[column]->text;
            }
        }
        return names;
    }

    QTemporaryDir out_;
    std::shared_ptr<ScriptedFileNamePrompt> prompt_ = std::make_shared<ScriptedFileNamePrompt>();
    std::shared_ptr<testsupport::ScriptedFileDialogs> files_ =
        std::make_shared<testsupport::ScriptedFileDialogs>();
};

TEST_F(FamilyListExportTest, ASelectionExportsOnlyTheSelectedFamilies) {
    start(kThree);
    longPress(QStringLiteral("خالد"));
    longPress(QStringLiteral("سالم"));
    const QString path = exportTo(QStringLiteral("selected.xlsx"));
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم حفظ ملف التصدير بنجاح."));
    QStringList names = headNamesIn(path);
    // The names are sorted because only the set of exported families is checked.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("خالد"), QStringLiteral("سالم")}));
    EXPECT_EQ(screen()->selectedIds().size(), 2) << "an export keeps the selection";
    EXPECT_TRUE(button("familyListExportButton")->isEnabled());
}

TEST_F(FamilyListExportTest, AFilterExportsItsResult) {
    start(kThree);
    // The test expects membersMax 0 to keep all three seeded families, so the export holds the
    // whole result.
    setFilter({.membersMax = 0});
    const QString path = exportTo(QStringLiteral("filtered.xlsx"));
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم حفظ ملف التصدير بنجاح."));
    QStringList names = headNamesIn(path);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("خالد"), QStringLiteral("سالم"),
                                  QStringLiteral("سامي")}));
}

TEST_F(FamilyListExportTest, APersonFilterExportsTheMatchesOfEachFamily) {
    start(kThree);
    AppDatabase& db = *app_.container().read(appDatabaseProvider);
    // Two women for the first family, one for the second and a man for the third, so the gender
    // filter matches two families, one of them twice.
    const QList<std::tuple<QString, QString, QString, QString>> persons = {
        {QStringLiteral("سالم"), QStringLiteral("هند"), QStringLiteral("200000001"),
         QStringLiteral("أنثى")},
        {QStringLiteral("سالم"), QStringLiteral("منى"), QStringLiteral("200000002"),
         QStringLiteral("أنثى")},
        {QStringLiteral("سامي"), QStringLiteral("ليلى"), QStringLiteral("200000003"),
         QStringLiteral("أنثى")},
        {QStringLiteral("خالد"), QStringLiteral("علي"), QStringLiteral("200000004"),
         QStringLiteral("ذكر")},
    };
    QMap<QString, qint64> familyIds;
    for (const SeedFamily& family : kThree) {
        familyIds[family.headName] = idOf(family.headName);
    }
    testsupport::await(db.connection().transaction<void>([&](vsql::Session& s) {
        for (const auto& [head, name, nationalId, gender] : persons) {
            // Each row gets only a name, id, gender and relation, with no birth date, which is why
            // the expected age cells below are empty.
            PersonsCompanion row = PersonsCompanion::insert(familyIds[head], name, nationalId);
            row.gender = gender;
            row.relationToHead = QStringLiteral("ابنة");
            s.insert(db.persons(), row);
        }
    }));
    setFilter({.gender = QStringLiteral("أنثى")});
    ASSERT_TRUE(waitUntil([&] { return screen()->result().size() == 2; }));
    AppHarness::settle();

    const QString path = exportTo(QStringLiteral("matches.xlsx"));
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم حفظ ملف التصدير بنجاح."));
    const QList<QStringList> table = tableIn(path);
    ASSERT_EQ(table.size(), 3) << "a header and the two matching families";
    const QString name = QStringLiteral("اسم الفرد المطابق للفلترة");
    const QString id = QStringLiteral("هوية الفرد المطابق للفلترة");
    const QString age = QStringLiteral("عمر الفرد المطابق للفلترة");
    const QString relation = QStringLiteral("صلة قرابة الفرد المطابق");
    const QString two = QStringLiteral(" 2");
    // 35 = 27 + 2 × 4: two groups of four match columns, the second with headers ending in " 2".
    EXPECT_EQ(table[0].size(), 35) << "27 family columns and two match groups";
    EXPECT_EQ(table[0].mid(27), (QStringList{name, id, age, relation, name + two, id + two,
                                             age + two, relation + two}));
    const int head = table[0].indexOf(QStringLiteral("اسم رب الأسرة"));
    QMap<QString, QStringList> matchesByHead;
    for (int r = 1; r < table.size(); ++r) {
        // Rows are keyed by head name, so the checks do not depend on row order.
        matchesByHead[table[r].value(head)] = table[r].mid(27);
    }
    EXPECT_EQ(matchesByHead.value(QStringLiteral("سالم")),
              (QStringList{QStringLiteral("هند"), QStringLiteral("200000001"), QString(),
                           QStringLiteral("ابنة"), QStringLiteral("منى"),
                           QStringLiteral("200000002"), QString(), QStringLiteral("ابنة")}));
    // The second family has a single match, so its second group is blank.
    EXPECT_EQ(matchesByHead.value(QStringLiteral("سامي")),
              (QStringList{QStringLiteral("ليلى"), QStringLiteral("200000003"), QString(),
                           QStringLiteral("ابنة"), QString(), QString(), QString(), QString()}));
}

TEST_F(FamilyListExportTest, ACancelledSaveSaysSoAndWritesNothing) {
    start(kThree);
    setFilter({.membersMax = 0});
    prompt_->answer(QStringLiteral("x.xlsx"));
    // The name prompt is answered, but the save dialog is cancelled.
    files_->cancel();
    testsupport::click(button("familyListExportButton"));
    ASSERT_TRUE(waitUntil([&] { return !screen()->exporting(); }));
    AppHarness::settle();
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم إلغاء التصدير."));
    // The output folder stays empty, so nothing was written.
    EXPECT_TRUE(QDir(out_.path()).isEmpty());
}

TEST_F(FamilyListExportTest, AFailedSaveDialogIsReportedAndTheButtonComesBack) {
    start(kThree);
    setFilter({.membersMax = 0});
    prompt_->answer(QStringLiteral("x.xlsx"));
    // The save dialog's error must end the export with a failure message. Only its prefix is
    // checked, so the detail may vary.
    files_->fail(QStringLiteral("no portal"));
    testsupport::click(button("familyListExportButton"));
    ASSERT_TRUE(waitUntil([&] { return !screen()->exporting(); }));
    AppHarness::settle();
    EXPECT_TRUE(app_.messageText().startsWith(QStringLiteral("فشل التصدير: ")))
        << app_.messageText().toStdString();
    EXPECT_TRUE(button("familyListExportButton")->isEnabled());
}

}  // namespace
