/*
 * Drives the family details screen through the app harness. Each test seeds families, persons and
 * aid marks through the repository and the DAOs, opens the details pushed over the list, and acts
 * on widgets found by object name. It then checks both what the screen shows (info lines, member
 * cards, aid cards) and the rows in the database. Writes made while the screen is shown reach it
 * asynchronously, so checks poll with `waitUntil`. Actions run on named `ActionRunner`s, whose
 * idleness is awaited before the harness's message text is read. The reading helpers flatten the
 * screen into strings so `ElementsAre` can compare whole lists in order.
 */
#include "src/features/family/presentation/family_details_screen.h"

#include <gmock/gmock.h>
#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include "src/core/widgets/chip.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/family/presentation/details_person_editor_dialog.h"
#include "tests/app/app_harness.h"
#include "tests/features/family/presentation/details_person_test_helpers.h"

namespace {

using detailstest::choose;
using detailstest::click;
using detailstest::shownDialog;
using ::testing::ElementsAre;
using testsupport::AppHarness;
using testsupport::await;
using testsupport::type;
using testsupport::waitUntil;
using testsupport::waitUntilIdle;

const QString kListLocation = QStringLiteral("/main/home");

// A left-to-right value as an Arabic line shows it: inside a left-to-right isolate.
QString ltr(const QString& value) {
    // Expected texts wrap a value in this wherever the screen isolates it. For example, `ltr("0")`
    // is three characters long, so a bare "0" would not compare equal.
    return QChar(0x2066) + value + QChar(0x2069);
}

// A member card's three health counts as its chips show them.
QString chips(int chronic, int disability, int warInjury) {
    // `chips(2, 1, 0)` yields the three labels, each followed by its isolated count and separated
    // by spaces. This is the same form `memberCards` builds with `chips.join(' ')`.
    return QStringLiteral("مزمنة: ") + ltr(QString::number(chronic)) + QStringLiteral(" إعاقة: ") +
           ltr(QString::number(disability)) + QStringLiteral(" حرب: ") +
           ltr(QString::number(warInjury));
}

class FamilyDetailsTest : public ::testing::Test {
  protected:
    // The app starts in the constructor and no window activation is awaited. The key clicks here
    // are sent to a given widget rather than to whatever has focus.
    FamilyDetailsTest() { app_.start(); }

    FamilyRepository& repo() { return *app_.container().read(familyRepositoryProvider); }
    AppDatabase& db() { return *app_.container().read(appDatabaseProvider); }

    // Both helpers await the asynchronous query. `scalar` reads column 0 of the first row as an
    // integer, which suits `COUNT(*)` and single-value lookups.
    vsql::ResultSet select(const QString& sql, const QVector<vsql::SqlValue>& args = {}) {
        return await(db().connection().select(sql, args));
    }
    qint64 scalar(const QString& sql, const QVector<vsql::SqlValue>& args = {}) {
        return select(sql, args).first().at(0).toInt();
    }

    // Creates only the `Family` row; persons are added afterwards with `savePerson`.
    qint64 createFamily(const QString& headName, const QString& headId) {
        FamilyDraft d;
        d.headName = headName;
        d.headId = headId;
        return await(repo().createFamilyOnly(d));
    }

    // The relation defaults to the son relation, and the head flag must always be given
    // explicitly.
    static PersonDraft member(const QString& name, const QString& id, bool head,
                              const QString& relation = QStringLiteral("ابن")) {
        PersonDraft d;
        d.name = name;
        d.nationalId = id;
        d.isHead = head;
        d.relationToHead = relation;
        return d;
    }

    // Looks a person up by national id, which each test keeps distinct for every person it saves.
    qint64 personId(const QString& nationalId) {
        return scalar(QStringLiteral("SELECT id FROM Person WHERE national_id = ?"), {nationalId});
    }

    // The list, then the family's details pushed over it.
    void openDetails(qint64 familyId) {
        // As in the keyboard test, the list comes first so that back navigation and deletion have
        // a page to return to. The wait ends once the view is either shown or failed.
        app_.go(kListLocation);
        app_.router()->push(QStringLiteral("/family/%1").arg(familyId));
        ASSERT_TRUE(waitUntil(
            [&] { return screen() && screen()->view() != FamilyDetailsScreen::View::loading; }));
        AppHarness::settle();
    }

    FamilyDetailsScreen* screen() { return qobject_cast<FamilyDetailsScreen*>(app_.page()); }

    // Returns `nullptr` when the current page is not a details screen, for example after
    // navigating back to the list.
    template <class W>
    W* find(const QString& name) {
        return screen() ? screen()->findChild<W*>(name) : nullptr;
    }

    // The info is one label whose lines are separated by `\n`. `infoLine` counts from 1, and
    // `value()` yields an empty string past the end, so a missing line compares unequal instead of
    // failing an index check. For example, `infoLine(8)` is index 7, the member count.
    QStringList infoLines() {
        auto* info = find<QLabel>(QStringLiteral("familyInfoText"));
        return info ? info->text().split('\n') : QStringList();
    }
    QString infoLine(int number) { return infoLines().value(number - 1); }

    QWidget* memberCard(qint64 personId) {
        return find<QWidget>(QStringLiteral("memberCard_%1").arg(personId));
    }
    // "name | subtitle | chips" of each member card, top to bottom.
    QStringList memberCards() {
        QStringList cards;
        auto* box = find<QWidget>(QStringLiteral("familyMembers"));
        if (!box) {
            return cards;
        }
        // Walks only the direct children of the members box, in `children()` order. Children that
        // are not member cards are skipped by their name prefix.
        for (QObject* child : box->children()) {
            auto* card = qobject_cast<QWidget*>(child);
            if (!card || !card->objectName().startsWith(QStringLiteral("memberCard_"))) {
                continue;
            }
            QStringList chips;
            for (const char* chip :
                 {"memberChronicChip", "memberDisabilityChip", "memberWarInjuryChip"}) {
                chips << card->findChild<Chip*>(QString::fromLatin1(chip))->text();
            }
            cards << card->findChild<QLabel*>(QStringLiteral("memberName"))->text() + " | " +
                         card->findChild<QLabel*>(QStringLiteral("memberSubtitle"))->text() +
                         " | " + chips.join(' ');
        }
        return cards;
    }
    // "name | date | received | paid" of each aid card, top to bottom.
    QStringList aidCards() {
        QStringList cards;
        // Aid cards are named by consecutive indices from 0. The loop stops at the first missing
        // index and returns what it has collected.
        for (int i = 0;; ++i) {
            auto* card = find<QWidget>(QStringLiteral("aidCard_%1").arg(i));
            if (!card) {
                return cards;
            }
            QStringList parts;
            for (const char* label : {"aidName", "aidDate", "aidReceived", "aidPaid"}) {
                parts << card->findChild<QLabel*>(QString::fromLatin1(label))->text();
            }
            cards << parts.join(QStringLiteral(" | "));
        }
    }

    // Waits for a visible editor dialog under the screen, or returns `nullptr` when there is no
    // screen.
    DetailsPersonEditorDialog* editor() {
        return screen() ? shownDialog<DetailsPersonEditorDialog>(screen()) : nullptr;
    }

    // "إضافة فرد", a son's name and id typed into the editor, "حفظ", and the save answered.
    void addSonThroughTheEditor(const QString& name, const QString& nationalId) {
        // Fills only the name, the id and the relation. It ends by waiting for the person runner
        // to go idle, so that the save's answer is already in the message text when the caller
        // reads it.
        click(find<QPushButton>(QStringLiteral("familyDetailsAddMember")));
        DetailsPersonEditorDialog* dialog = editor();
        ASSERT_NE(dialog, nullptr);
        type(dialog->findChild<QLineEdit*>(QStringLiteral("detailsPersonName")), name);
        type(dialog->findChild<QLineEdit*>(QStringLiteral("detailsPersonNationalId")), nationalId);
        choose(dialog->findChild<KeepValueComboBox*>(QStringLiteral("detailsPersonRelation")),
               QStringLiteral("ابن"));
        click(dialog->findChild<QPushButton*>(QStringLiteral("detailsPersonSave")));
        ASSERT_TRUE(idle(personActions()));
    }

    // The screen's runners: its handlers and a member's deletion; the person editor from its
    // opening to the saved member; the family's deletion from the question on.
    const vasync::ActionRunner* actions() {
        return find<vasync::ActionRunner>(QStringLiteral("familyDetailsActions"));
    }
    const vasync::ActionRunner* personActions() {
        return find<vasync::ActionRunner>(QStringLiteral("familyDetailsPersonActions"));
    }
    const vasync::ActionRunner* familyDeletion() {
        return find<vasync::ActionRunner>(QStringLiteral("familyDetailsDeletion"));
    }
    // Returns false when the runner is not found, so a missing runner fails the assertion instead
    // of passing silently.
    static bool idle(const vasync::ActionRunner* runner) {
        return runner && waitUntilIdle(runner);
    }

    AppHarness app_;
};

TEST_F(FamilyDetailsTest, FamilyWithoutMembersShowsEveryPlaceholder) {
    const qint64 id = createFamily(QStringLiteral("سامي عمر"), QStringLiteral("123456789"));
    openDetails(id);
    ASSERT_EQ(screen()->view(), FamilyDetailsScreen::View::shown);
    EXPECT_EQ(screen()->findChild<QLabel*>(QStringLiteral("appBarTitle"))->text(),
              QStringLiteral("معلومات العائلة"));
    // Twenty lines. Empty text fields show "—", unset statuses show "غير محدد", yes/no fields show
    // "لا", and the member and aid counts are isolated zeros.
    EXPECT_THAT(
        infoLines(),
        ElementsAre(
            QStringLiteral("رب الأسرة: سامي عمر"),
            QStringLiteral("رقم الهوية: ") + ltr("123456789"), QStringLiteral("رقم الهاتف: —"),
            QStringLiteral("رقم الهاتف البديل: —"), QStringLiteral("تاريخ ميلاد ربّ الأسرة: —"),
            QStringLiteral("جنس ربّ الأسرة: —"), QStringLiteral("حالة ربّ الأسرة الاجتماعية: —"),
            QStringLiteral("عدد الأفراد: ") + ltr("0"), QStringLiteral("حالة السكن: غير محدد"),
            QStringLiteral("حالة الإقامة: غير محدد"), QStringLiteral("حالة العمل: غير محدد"),
            QStringLiteral("نوع العمل: —"), QStringLiteral("العنوان قبل النزوح: —"),
            QStringLiteral("العنوان بعد النزوح: —"), QStringLiteral("يوجد حامل: لا"),
            QStringLiteral("أمراض مزمنة: لا"), QStringLiteral("إعاقات: لا"),
            QStringLiteral("إصابات حرب: لا"), QStringLiteral("عدد المساعدات المستلمة: ") + ltr("0"),
            QStringLiteral("ملاحظة العائلة: —")));
    auto* members = find<QLabel>(QStringLiteral("familyMembersEmptyText"));
    ASSERT_NE(members, nullptr);
    EXPECT_TRUE(members->isVisible());
    EXPECT_EQ(members->text(), QStringLiteral("لا يوجد أفراد مسجلين."));
    auto* aid = find<QLabel>(QStringLiteral("familyAidEmptyText"));
    ASSERT_NE(aid, nullptr);
    EXPECT_TRUE(aid->isVisible());
    EXPECT_EQ(aid->text(), QStringLiteral("لا توجد مساعدات مسجلة لهذه العائلة."));
}

// The work status is whitespace only and shows as unset, and " نجار " shows trimmed.
TEST_F(FamilyDetailsTest, FilledFamilyShowsItsValuesTrimmed) {
    FamilyDraft d;
    d.headName = QStringLiteral("سامي عمر");
    d.headId = QStringLiteral("123456789");
    d.phone = QStringLiteral("0599123456");
    d.housingStatus = QStringLiteral("إيجار");
    d.workStatus = QStringLiteral("   ");
    d.typeWork = QStringLiteral(" نجار ");
    d.notes = QStringLiteral("تحتاج متابعة");
    const qint64 id = await(repo().createFamilyOnly(d));
    // Birth date, gender and marital status are read from the head person, while phone, housing,
    // work and notes come from the `Family` row.
    PersonDraft head = member(QStringLiteral("سامي عمر"), QStringLiteral("123456789"), true);
    head.birthDate = QStringLiteral("1980-04-02");
    head.gender = QStringLiteral("ذكر");
    head.maritalStatus = QStringLiteral("متزوج/ة");
    await(repo().savePerson(head, id));
    openDetails(id);
    EXPECT_EQ(infoLine(3), QStringLiteral("رقم الهاتف: ") + ltr("0599123456"));
    EXPECT_EQ(infoLine(5), QStringLiteral("تاريخ ميلاد ربّ الأسرة: ") + ltr("1980-04-02"));
    EXPECT_EQ(infoLine(6), QStringLiteral("جنس ربّ الأسرة: ذكر"));
    EXPECT_EQ(infoLine(7), QStringLiteral("حالة ربّ الأسرة الاجتماعية: متزوج/ة"));
    EXPECT_EQ(infoLine(8), QStringLiteral("عدد الأفراد: ") + ltr("1"));
    EXPECT_EQ(infoLine(9), QStringLiteral("حالة السكن: إيجار"));
    EXPECT_EQ(infoLine(11), QStringLiteral("حالة العمل: غير محدد"));
    EXPECT_EQ(infoLine(12), QStringLiteral("نوع العمل: نجار"));
    EXPECT_EQ(infoLine(20), QStringLiteral("ملاحظة العائلة: تحتاج متابعة"));
    // The single card is the head's: its isolated id followed by the head text twice, then three
    // zero chips.
    EXPECT_THAT(memberCards(),
                ElementsAre(QStringLiteral("سامي عمر | ") + ltr("123456789") +
                            QStringLiteral(" • رب الأسرة • رب الأسرة | ") + chips(0, 0, 0)));
}

// Laid out in an Arabic line, a date's digits and hyphens would read as Arabic numbers and
// neutrals and come out day first; isolated, the value keeps its order. The stored texts stay
// as they were.
TEST_F(FamilyDetailsTest, ValuesInsideArabicLinesKeepTheirOrder) {
    // A Latin name and ASCII digits inside Arabic lines. Each is expected isolated on screen,
    // while the stored values carry no isolate marks.
    FamilyDraft d;
    d.headName = QStringLiteral("John Smith");
    d.headId = QStringLiteral("401234567");
    d.phone = QStringLiteral("0599123456");
    const qint64 id = await(repo().createFamilyOnly(d));
    PersonDraft head = member(QStringLiteral("John Smith"), QStringLiteral("401234567"), true);
    head.birthDate = QStringLiteral("1978-03-14");
    await(repo().savePerson(head, id));
    openDetails(id);

    EXPECT_EQ(infoLine(1), QStringLiteral("رب الأسرة: ") + ltr("John Smith"));
    EXPECT_EQ(infoLine(2), QStringLiteral("رقم الهوية: ") + ltr("401234567"));
    EXPECT_EQ(infoLine(3), QStringLiteral("رقم الهاتف: ") + ltr("0599123456"));
    EXPECT_EQ(infoLine(5), QStringLiteral("تاريخ ميلاد ربّ الأسرة: ") + ltr("1978-03-14"));
    EXPECT_EQ(select(QStringLiteral("SELECT birth_date FROM Person WHERE family_id = ?"), {id})
                  .first()
                  .at(0)
                  .toText(),
              QStringLiteral("1978-03-14"));
    EXPECT_EQ(select(QStringLiteral("SELECT head_id FROM Family WHERE id = ?"), {id})
                  .first()
                  .at(0)
                  .toText(),
              QStringLiteral("401234567"));

    // The info text laid out as the label lays it out: a plain-text document of its font and
    // width, one block a line, each reading in its own direction.
    auto* info = find<QLabel>(QStringLiteral("familyInfoText"));
    ASSERT_NE(info, nullptr);
    ASSERT_GT(info->width(), 0);
    // Rebuilds the label's layout: same font, alignment, word wrap and width. `documentSize()`
    // forces the layout so that each block has its lines laid out before they are read.
    QTextDocument document;
    document.setDefaultFont(info->font());
    QTextOption option = document.defaultTextOption();
    option.setAlignment(info->alignment());
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setPlainText(info->text());
    document.setTextWidth(info->width());
    document.documentLayout()->documentSize();
    // Block 4 is the fifth line, the head's birth date. The Arabic label before the value makes
    // the block's own direction right to left.
    const QTextBlock dateBlock = document.findBlockByNumber(4);
    ASSERT_TRUE(dateBlock.isValid());
    EXPECT_EQ(dateBlock.textDirection(), Qt::RightToLeft);
    const QTextLayout* layout = dateBlock.layout();
    ASSERT_NE(layout, nullptr);
    // One line only, so every `cursorToX` comparison below stays within a single visual line.
    ASSERT_EQ(layout->lineCount(), 1);
    const QString line = dateBlock.text();
    // `year` is the index of "1978" and `day` the index of "14" in "1978-03-14". The day must come
    // later in the logical text for the visual check to mean anything.
    const qsizetype year = line.indexOf(QStringLiteral("1978"));
    const qsizetype day = line.lastIndexOf(QStringLiteral("14"));
    ASSERT_GE(year, 0);
    ASSERT_GT(day, year);
    // Cursor places inside each number, where a place has one side only: after the year's first
    // digit, after the year's second, and after the day's first.
    const QTextLine laidOut = layout->lineAt(0);
    const auto x = [&laidOut](qsizetype position) {
        return laidOut.cursorToX(static_cast<int>(position));
    };
    // If the isolate kept the value in left-to-right order, the x after the year's first digit is
    // smaller than the x after the day's first digit. Likewise, the x after the year's first digit
    // is smaller than the x after its second.
    EXPECT_LT(x(year + 1), x(day + 1)) << "the year stands left of the day";
    EXPECT_LT(x(year + 1), x(year + 2)) << "the year's digits read left to right";
}

TEST_F(FamilyDetailsTest, MissingFamilyShowsOnlyTheError) {
    // No family with id 4242 was created, so the screen ends in the failed view showing only the
    // error. The app bar is hidden, and Escape on the error returns to the list.
    openDetails(4242);
    EXPECT_EQ(screen()->view(), FamilyDetailsScreen::View::failed);
    auto* error = find<QLabel>(QStringLiteral("familyDetailsError"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("خطأ في تحميل بيانات العائلة"));
    EXPECT_FALSE(find<QWidget>(QStringLiteral("appBar"))->isVisible());
    QTest::keyClick(error, Qt::Key_Escape);
    AppHarness::settle();
    EXPECT_EQ(app_.location(), kListLocation);
}

// Adds a wife through the editor with two chronic codes picked, a disability without codes and
// pregnancy. It checks the cards, the info lines and the stored rows, then a head update made
// straight through the repository.
TEST_F(FamilyDetailsTest, AddingAMemberWithCodesUpdatesTheCardsLive) {
    const qint64 id = createFamily(QStringLiteral("أحمد محمود"), QStringLiteral("100200300"));
    await(repo().savePerson(member(QStringLiteral("أحمد محمود"), QStringLiteral("100200300"), true),
                            id));
    openDetails(id);
    const qint64 headId = personId(QStringLiteral("100200300"));
    EXPECT_EQ(infoLine(16), QStringLiteral("أمراض مزمنة: لا"));

    click(find<QPushButton>(QStringLiteral("familyDetailsAddMember")));
    DetailsPersonEditorDialog* dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("إضافة فرد"));
    type(dialog->findChild<QLineEdit*>(QStringLiteral("detailsPersonName")),
         QStringLiteral("سارة أحمد"));
    type(dialog->findChild<QLineEdit*>(QStringLiteral("detailsPersonNationalId")),
         QStringLiteral("100200301"));
    // Keys are typed one by one as day.month.year. The row later holds "1988-02-10", so the date
    // is stored in ISO order.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("detailsPersonBirthDate")),
                     QStringLiteral("10.2.1988"));
    choose(dialog->findChild<KeepValueComboBox*>(QStringLiteral("detailsPersonGender")),
           QStringLiteral("أنثى"));
    choose(dialog->findChild<KeepValueComboBox*>(QStringLiteral("detailsPersonRelation")),
           QStringLiteral("زوج/زوجة"));
    click(dialog->findChild<QCheckBox*>(QStringLiteral("detailsPersonPregnant")));
    click(dialog->findChild<QCheckBox*>(QStringLiteral("detailsPersonHasChronic")));
    // The health choice dialog is a child of the editor. Picking two codes makes the chronic chip
    // show 2 and stores the codes comma-separated.
    click(dialog->findChild<QPushButton*>(QStringLiteral("detailsPersonPickChronic")));
    QDialog* choice = shownDialog(dialog, QStringLiteral("healthSelectionDialog"));
    ASSERT_NE(choice, nullptr);
    click(choice->findChild<QCheckBox*>(QStringLiteral("healthCode_HYPER")));
    click(choice->findChild<QCheckBox*>(QStringLiteral("healthCode_DIAB")));
    click(choice->findChild<QPushButton*>(QStringLiteral("healthSelectionConfirm")));
    // Disability is ticked with no code picked. It is stored as the single code OTHER, with one
    // `person_disability` row, so the disability chip shows 1.
    click(dialog->findChild<QCheckBox*>(QStringLiteral("detailsPersonHasDisability")));
    click(dialog->findChild<QPushButton*>(QStringLiteral("detailsPersonSave")));

    ASSERT_TRUE(idle(personActions()));
    ASSERT_EQ(app_.messageText(), QStringLiteral("تم حفظ بيانات الفرد"));
    const qint64 wife = personId(QStringLiteral("100200301"));
    // The new card and the changed info line arrive after the save finishes, so both are polled.
    ASSERT_TRUE(waitUntil([&] { return memberCard(wife) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return infoLine(16) == QStringLiteral("أمراض مزمنة: نعم"); }));
    EXPECT_THAT(memberCards(),
                ElementsAre(QStringLiteral("أحمد محمود | ") + ltr("100200300") +
                                QStringLiteral(" • رب الأسرة • رب الأسرة | ") + chips(0, 0, 0),
                            QStringLiteral("سارة أحمد | ") + ltr("100200301") +
                                QStringLiteral(" • زوج/زوجة | ") + chips(2, 1, 0)));
    EXPECT_EQ(infoLine(8), QStringLiteral("عدد الأفراد: ") + ltr("2"));
    EXPECT_EQ(infoLine(15), QStringLiteral("يوجد حامل: نعم"));
    EXPECT_EQ(infoLine(17), QStringLiteral("إعاقات: نعم"));
    EXPECT_EQ(infoLine(18), QStringLiteral("إصابات حرب: لا"));

    const vsql::ResultRow row =
        select(QStringLiteral("SELECT * FROM Person WHERE id = ?"), {wife}).first();
    EXPECT_EQ(row.value(QStringLiteral("birth_date")).toText(), QStringLiteral("1988-02-10"));
    EXPECT_EQ(row.value(QStringLiteral("chronic_disease_type")).toText(),
              QStringLiteral("HYPER,DIAB"));
    EXPECT_EQ(row.value(QStringLiteral("disability_type")).toText(), QStringLiteral("OTHER"));
    EXPECT_TRUE(row.value(QStringLiteral("war_injury_type")).isNull());
    EXPECT_TRUE(row.value(QStringLiteral("has_chronic_disease")).toBool());
    EXPECT_TRUE(row.value(QStringLiteral("has_disability")).toBool());
    EXPECT_FALSE(row.value(QStringLiteral("has_war_injury")).toBool());
    EXPECT_TRUE(row.value(QStringLiteral("is_pregnant")).toBool());
    // One `person_disease` row per picked code: HYPER and DIAB give 2.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM person_disease WHERE person_id = ?"), {wife}),
        2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM person_disability WHERE person_id = ? "
                                    "AND disability_code = 'OTHER'"),
                     {wife}),
              1);
    // `members_count` in `Family` follows the number of persons saved, here the head and the wife.
    EXPECT_EQ(scalar(QStringLiteral("SELECT members_count FROM Family WHERE id = ?"), {id}), 2);

    // A write made elsewhere reaches the chips too.
    PersonDraft headWithInjury =
        member(QStringLiteral("أحمد محمود"), QStringLiteral("100200300"), true);
    // Passing `headId` rewrites the existing head instead of adding a person. The head's two war
    // injury codes turn the head card's last chip into 2 and the info line to yes.
    headWithInjury.warInjuryCodes = {QStringLiteral("AMP"), QStringLiteral("BURN")};
    await(repo().savePerson(headWithInjury, id, headId));
    ASSERT_TRUE(waitUntil([&] { return infoLine(18) == QStringLiteral("إصابات حرب: نعم"); }));
    EXPECT_EQ(memberCards().value(0), QStringLiteral("أحمد محمود | ") + ltr("100200300") +
                                          QStringLiteral(" • رب الأسرة • رب الأسرة | ") +
                                          chips(0, 0, 2));
}

TEST_F(FamilyDetailsTest, FirstMemberWhoIsNotTheHeadIsRefused) {
    // The family has no persons, so the son is refused: the message is set, no `Person` row is
    // written and the empty text remains.
    const qint64 id = createFamily(QStringLiteral("سامي عمر"), QStringLiteral("123456789"));
    openDetails(id);
    addSonThroughTheEditor(QStringLiteral("علي"), QStringLiteral("555666777"));
    EXPECT_EQ(app_.messageText(), QStringLiteral("أول فرد يجب أن يكون رب الأسرة."));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Person")), 0);
    EXPECT_NE(find<QLabel>(QStringLiteral("familyMembersEmptyText")), nullptr);

    // The add button works again after a refusal.
    click(find<QPushButton>(QStringLiteral("familyDetailsAddMember")));
    // Held in a `QPointer` because Escape may delete the dialog. The check after it accepts a
    // dialog that is either gone or hidden.
    QPointer<DetailsPersonEditorDialog> again = editor();
    ASSERT_NE(again, nullptr);
    QTest::keyClick(again->findChild<QLineEdit*>(QStringLiteral("detailsPersonName")),
                    Qt::Key_Escape);
    AppHarness::settle();
    EXPECT_TRUE(!again || !again->isVisible());
    EXPECT_NE(screen(), nullptr) << "Escape closed the editor only";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Person")), 0);
}

TEST_F(FamilyDetailsTest, AMemberIdTypedInArabicIndicDigitsIsSavedInAsciiDigits) {
    const qint64 id = createFamily(QStringLiteral("سامي عمر"), QStringLiteral("123456789"));
    await(repo().savePerson(member(QStringLiteral("سامي عمر"), QStringLiteral("123456789"), true),
                            id));
    openDetails(id);
    // An id typed in Arabic-Indic digits is found by the query only as the ASCII string
    // "400000007".
    addSonThroughTheEditor(QStringLiteral("علي"), QStringLiteral("٤٠٠٠٠٠٠٠٧"));
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم حفظ بيانات الفرد"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Person WHERE national_id = '400000007' "
                                    "AND family_id = ?"),
                     {id}),
              1);
}

TEST_F(FamilyDetailsTest, EditingTheHeadShowsItsCodesAndRewritesTheCard) {
    const qint64 id = createFamily(QStringLiteral("خديجة سالم"), QStringLiteral("200300400"));
    PersonDraft head = member(QStringLiteral("خديجة سالم"), QStringLiteral("200300400"), true);
    head.gender = QStringLiteral("أنثى");
    head.maritalStatus = QStringLiteral("أرمل/ة");
    head.chronicDiseaseCodes = {QStringLiteral("CARD"), QStringLiteral("HYPER")};
    await(repo().savePerson(head, id));
    await(repo().savePerson(
        member(QStringLiteral("هدى"), QStringLiteral("200300401"), false, QStringLiteral("ابنة")),
        id));
    const qint64 headId = personId(QStringLiteral("200300400"));
    openDetails(id);

    // The edit button on the head's card opens the editor filled from the stored person: title,
    // name, head flag and marital status.
    click(memberCard(headId)->findChild<QToolButton*>(QStringLiteral("memberEdit")));
    DetailsPersonEditorDialog* dialog = editor();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("تعديل فرد"));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("detailsPersonName"));
    EXPECT_EQ(name->text(), QStringLiteral("خديجة سالم"));
    EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("detailsPersonHead"))->isChecked());
    EXPECT_EQ(
        dialog->findChild<KeepValueComboBox*>(QStringLiteral("detailsPersonMarital"))->value(),
        QStringLiteral("أرمل/ة"));
    const QString summary =
        dialog->findChild<QLabel*>(QStringLiteral("detailsPersonSummaryChronic"))->text();
    // The two chronic codes may be listed in either order, so both joined orders of their names
    // are accepted.
    EXPECT_TRUE(summary == QStringLiteral("قلب، ضغط") || summary == QStringLiteral("ضغط، قلب"))
        << summary.toStdString();

    // Selecting all first makes the typed name replace the old one instead of appending to it.
    name->selectAll();
    type(name, QStringLiteral("خديجة سالم حسن"));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("detailsPersonBirthDate")),
                     QStringLiteral("1957-11-30"));
    // War injury is ticked without codes, so the head's chips become 2 chronic, 0 disability and 1
    // war injury.
    click(dialog->findChild<QCheckBox*>(QStringLiteral("detailsPersonHasWarInjury")));
    click(dialog->findChild<QPushButton*>(QStringLiteral("detailsPersonSave")));

    ASSERT_TRUE(idle(personActions()));
    ASSERT_EQ(app_.messageText(), QStringLiteral("تم تحديث بيانات الفرد"));
    ASSERT_TRUE(
        waitUntil([&] { return infoLine(1) == QStringLiteral("رب الأسرة: خديجة سالم حسن"); }));
    EXPECT_EQ(infoLine(5), QStringLiteral("تاريخ ميلاد ربّ الأسرة: ") + ltr("1957-11-30"));
    EXPECT_EQ(infoLine(7), QStringLiteral("حالة ربّ الأسرة الاجتماعية: أرمل/ة"));
    ASSERT_TRUE(waitUntil([&] { return infoLine(18) == QStringLiteral("إصابات حرب: نعم"); }));
    EXPECT_THAT(memberCards(),
                ElementsAre(QStringLiteral("خديجة سالم حسن | ") + ltr("200300400") +
                                QStringLiteral(" • رب الأسرة • رب الأسرة | ") + chips(2, 0, 1),
                            QStringLiteral("هدى | ") + ltr("200300401") +
                                QStringLiteral(" • ابنة | ") + chips(0, 0, 0)));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Person")), 2);
    // The family's `head_name` follows the renamed head person.
    EXPECT_EQ(select(QStringLiteral("SELECT head_name FROM Family WHERE id = ?"), {id})
                  .first()
                  .at(0)
                  .toText(),
              QStringLiteral("خديجة سالم حسن"));
}

TEST_F(FamilyDetailsTest, DeletingAMemberTakesEffectAtOnce) {
    const qint64 id = createFamily(QStringLiteral("يوسف خليل"), QStringLiteral("300400500"));
    await(repo().savePerson(member(QStringLiteral("يوسف خليل"), QStringLiteral("300400500"), true),
                            id));
    PersonDraft child = member(QStringLiteral("ريم يوسف"), QStringLiteral("300400501"), false,
                               QStringLiteral("ابنة"));
    child.disabilityCodes = {QStringLiteral("HEAR")};
    await(repo().savePerson(child, id));
    const qint64 childId = personId(QStringLiteral("300400501"));
    openDetails(id);
    ASSERT_TRUE(waitUntil([&] { return infoLine(17) == QStringLiteral("إعاقات: نعم"); }));

    // A member's deletion runs on the screen's handler runner without asking, so there is no
    // `ConfirmDialog` and the runner's idleness is awaited.
    click(memberCard(childId)->findChild<QToolButton*>(QStringLiteral("memberDelete")));
    EXPECT_EQ(screen()->findChild<ConfirmDialog*>(), nullptr) << "no question is asked";
    ASSERT_TRUE(idle(actions()));
    ASSERT_EQ(app_.messageText(), QStringLiteral("تم الحذف"));
    ASSERT_TRUE(waitUntil([&] { return memberCard(childId) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return infoLine(17) == QStringLiteral("إعاقات: لا"); }));
    EXPECT_EQ(infoLine(8), QStringLiteral("عدد الأفراد: ") + ltr("1"));
    // The child's disability row goes with the person, and `members_count` drops from 2 to 1.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM person_disability")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT members_count FROM Family WHERE id = ?"), {id}), 1);
}

TEST_F(FamilyDetailsTest, DeletingTheFamilyAsksThenGoesBackToTheList) {
    const qint64 id = createFamily(QStringLiteral("منى عادل"), QStringLiteral("400500600"));
    PersonDraft head = member(QStringLiteral("منى عادل"), QStringLiteral("400500600"), true);
    head.warInjuryCodes = {QStringLiteral("PTSD")};
    await(repo().savePerson(head, id));
    // A second family with its own received mark. After deleting the first family, exactly its
    // `aid_distribution` row is gone and the other family's remains, giving a count of 1.
    const qint64 other = createFamily(QStringLiteral("غيرها"), QStringLiteral("400500601"));
    const qint64 aidType = await(db().aidDao().upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("سلة غذائية"), QStringLiteral("2025-03-01"))));
    AidDistributionScopeDao marks(db());
    await(marks.markReceived(QStringLiteral("2025-03-01"), aidType, id, true));
    await(marks.markReceived(QStringLiteral("2025-03-01"), aidType, other, true));
    openDetails(id);

    click(find<QPushButton>(QStringLiteral("familyDetailsDeleteButton")));
    auto* question = shownDialog<ConfirmDialog>(screen());
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), QStringLiteral("تأكيد الحذف"));
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("confirmDialogText"))->text(),
              QStringLiteral("هل أنت متأكد أنك تريد حذف هذه العائلة؟"));
    EXPECT_EQ(question->cancelButton()->text(), QStringLiteral("لا"));
    EXPECT_EQ(question->confirmButton()->text(), QStringLiteral("نعم"));
    // Cancelling keeps the screen and both families.
    click(question->cancelButton());
    AppHarness::settle();
    EXPECT_NE(screen(), nullptr);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Family")), 2);

    click(find<QPushButton>(QStringLiteral("familyDetailsDeleteButton")));
    question = shownDialog<ConfirmDialog>(screen());
    ASSERT_NE(question, nullptr);
    click(question->confirmButton());
    ASSERT_TRUE(waitUntil([&] { return app_.location() == kListLocation; }));
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم حذف العائلة"));
    // Only the list page is left on the router's stack after the details page is closed.
    EXPECT_EQ(app_.router()->pageCount(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Family WHERE id = ?"), {id}), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Person")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM person_war_injury")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM aid_distribution")), 1);
}

// A deletion the database refuses is shown, not swallowed, and the page stays as it was.
TEST_F(FamilyDetailsTest, DeletionFailuresAreShown) {
    const qint64 id = createFamily(QStringLiteral("سامي عمر"), QStringLiteral("123456789"));
    await(repo().savePerson(member(QStringLiteral("سامي عمر"), QStringLiteral("123456789"), true),
                            id));
    const qint64 headId = personId(QStringLiteral("123456789"));
    // Temporary triggers abort every delete from `Family` and `Person` with their own messages.
    // The screen's message is expected to carry its failure prefix followed by the database's
    // message.
    await(db().connection().execute(
        QStringLiteral("CREATE TEMP TRIGGER keep_family BEFORE DELETE ON Family "
                       "BEGIN SELECT RAISE(ABORT, 'العائلة محمية'); END")));
    await(db().connection().execute(
        QStringLiteral("CREATE TEMP TRIGGER keep_person BEFORE DELETE ON Person "
                       "BEGIN SELECT RAISE(ABORT, 'الفرد محمي'); END")));
    openDetails(id);

    // The member deletion fails, so its message is shown and the head's card stays.
    click(memberCard(headId)->findChild<QToolButton*>(QStringLiteral("memberDelete")));
    ASSERT_TRUE(idle(actions()));
    ASSERT_TRUE(app_.messageText().startsWith(QStringLiteral("فشل الحذف: ")))
        << app_.messageText().toStdString();
    EXPECT_TRUE(app_.messageText().contains(QStringLiteral("الفرد محمي")))
        << app_.messageText().toStdString();
    EXPECT_NE(memberCard(headId), nullptr);

    click(find<QPushButton>(QStringLiteral("familyDetailsDeleteButton")));
    auto* question = shownDialog<ConfirmDialog>(screen());
    ASSERT_NE(question, nullptr);
    click(question->confirmButton());
    // The family deletion after the question runs on its own runner, whose idleness is awaited
    // before the message is read.
    ASSERT_TRUE(idle(familyDeletion()));
    ASSERT_TRUE(app_.messageText().contains(QStringLiteral("العائلة محمية")))
        << app_.messageText().toStdString();
    EXPECT_TRUE(app_.messageText().startsWith(QStringLiteral("فشل الحذف: ")));
    EXPECT_NE(screen(), nullptr);
    // The same family is still shown: the screen was neither closed nor replaced.
    EXPECT_EQ(screen()->familyId(), id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Family")), 1);

    // The delete button is usable again after the failure.
    click(find<QPushButton>(QStringLiteral("familyDetailsDeleteButton")));
    question = shownDialog<ConfirmDialog>(screen());
    ASSERT_NE(question, nullptr);
    click(question->cancelButton());
}

// A member's codes that cannot be read: the failure is shown rather than swallowed, no editor
// opens, and the editor still opens afterwards.
TEST_F(FamilyDetailsTest, AFailedReadBeforeTheEditorIsShown) {
    const qint64 id = createFamily(QStringLiteral("سامي عمر"), QStringLiteral("123456789"));
    await(repo().savePerson(member(QStringLiteral("سامي عمر"), QStringLiteral("123456789"), true),
                            id));
    const qint64 headId = personId(QStringLiteral("123456789"));
    openDetails(id);
    // Dropping the table after the screen is shown makes reading the head's codes fail when the
    // editor is asked for. The error text names the table, and no editor is created.
    await(db().connection().execute(QStringLiteral("DROP TABLE person_disease")));

    click(memberCard(headId)->findChild<QToolButton*>(QStringLiteral("memberEdit")));
    ASSERT_TRUE(idle(personActions()));
    EXPECT_TRUE(app_.messageText().contains(QStringLiteral("person_disease")))
        << app_.messageText().toStdString();
    AppHarness::settle();
    EXPECT_EQ(screen()->findChild<DetailsPersonEditorDialog*>(), nullptr);

    // Adding a member still opens an editor after the failed read, and cancelling it leaves the
    // person runner idle.
    click(find<QPushButton>(QStringLiteral("familyDetailsAddMember")));
    QPointer<DetailsPersonEditorDialog> dialog = editor();
    ASSERT_NE(dialog, nullptr);
    click(dialog->findChild<QPushButton*>(QStringLiteral("detailsPersonCancel")));
    ASSERT_TRUE(idle(personActions()));
}

TEST_F(FamilyDetailsTest, AidHistoryFollowsTheAidDataAccess) {
    const qint64 id = createFamily(QStringLiteral("أحمد محمود"), QStringLiteral("100200300"));
    const qint64 other = createFamily(QStringLiteral("غيرها"), QStringLiteral("100200399"));
    AidDao& aid = db().aidDao();
    // Three aid types dated 2025-03-01 and one dated 2024-12-20. Each family and aid pair gets one
    // distribution row.
    const qint64 food = await(aid.upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("سلة غذائية"), QStringLiteral("2025-03-01"))));
    const qint64 blankets = await(aid.upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("blankets"), QStringLiteral("2025-03-01"))));
    const qint64 water = await(aid.upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("Water"), QStringLiteral("2025-03-01"))));
    const qint64 old = await(aid.upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("كسوة"), QStringLiteral("2024-12-20"))));
    AidDistributionScopeDao marks(db());
    await(marks.markReceived(QStringLiteral("2025-03-01"), food, id, true));
    await(marks.markPaid(QStringLiteral("2025-03-01"), food, id, true));
    await(marks.markPaid(QStringLiteral("2025-03-01"), water, id, true));
    // A date with surrounding spaces and a time part is still shown as 2025-03-01.
    await(marks.markReceived(QStringLiteral(" 2025-03-01T08:00 "), blankets, id, true));
    // A row with neither mark set is still listed, with both shown as "لا".
    await(marks.ensureRowExists(QStringLiteral("2024-12-20"), old, id));
    await(marks.markReceived(QStringLiteral("2025-03-01"), food, other, true));
    openDetails(id);

    ASSERT_TRUE(waitUntil([&] { return aidCards().size() == 4; }))
        << aidCards().join('\n').toStdString();
    // Newer dates come first. Within a date, "blankets" comes before "Water" and both come before
    // the Arabic name, so the order is not plain code-point order.
    EXPECT_THAT(aidCards(),
                ElementsAre(QStringLiteral("blankets | 2025-03-01 | استلام: نعم | دفع: لا"),
                            QStringLiteral("Water | 2025-03-01 | استلام: لا | دفع: نعم"),
                            QStringLiteral("سلة غذائية | 2025-03-01 | استلام: نعم | دفع: نعم"),
                            QStringLiteral("كسوة | 2024-12-20 | استلام: لا | دفع: لا")));
    // The count shown is 4, the number of this family's aid rows, although only two of them are
    // marked received. The other family's row is not counted.
    EXPECT_EQ(infoLine(19), QStringLiteral("عدد المساعدات المستلمة: ") + ltr("4"));
    EXPECT_EQ(find<QWidget>(QStringLiteral("familyAidEmpty")), nullptr);

    // Marks made while the screen is shown arrive without any other action.
    await(marks.markReceived(QStringLiteral("2024-12-20"), old, id, true));
    ASSERT_TRUE(waitUntil([&] {
        return aidCards().value(3) == QStringLiteral("كسوة | 2024-12-20 | استلام: نعم | دفع: لا");
    }));

    // A row whose aid type is gone (only possible with the keys off) is named "—"; with no
    // name it sorts first within its date.
    await(db().connection().run<void>([water](vsql::Session& s) {
        s.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
        s.execute(QStringLiteral("DELETE FROM aid_types WHERE id = ?"), {water});
        s.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        s.report(QStringLiteral("aid_types"), vsql::UpdateKind::Delete);
    }));
    // The row whose aid type is gone is named "—" and moves to the front of its date, while the
    // count stays 4.
    ASSERT_TRUE(waitUntil([&] { return aidCards().value(0).startsWith(QStringLiteral("— |")); }))
        << aidCards().join('\n').toStdString();
    EXPECT_THAT(aidCards(),
                ElementsAre(QStringLiteral("— | 2025-03-01 | استلام: لا | دفع: نعم"),
                            QStringLiteral("blankets | 2025-03-01 | استلام: نعم | دفع: لا"),
                            QStringLiteral("سلة غذائية | 2025-03-01 | استلام: نعم | دفع: نعم"),
                            QStringLiteral("كسوة | 2024-12-20 | استلام: نعم | دفع: لا")));
    EXPECT_EQ(infoLine(19), QStringLiteral("عدد المساعدات المستلمة: ") + ltr("4"));
}

TEST_F(FamilyDetailsTest, RefreshOpensTheEditFormAndComingBackRereadsTheFamily) {
    const qint64 id = createFamily(QStringLiteral("سامي عمر"), QStringLiteral("123456789"));
    openDetails(id);
    click(find<QPushButton>(QStringLiteral("familyDetailsEditButton")));
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/family/%1/edit").arg(id));

    FamilyDraft changed;
    changed.headName = QStringLiteral("سامي عمر");
    changed.headId = QStringLiteral("123456789");
    changed.phone = QStringLiteral("0599000111");
    await(repo().updateFamily(changed, id));
    app_.router()->pop();
    ASSERT_TRUE(waitUntil(
        [&] { return infoLine(3) == QStringLiteral("رقم الهاتف: ") + ltr("0599000111"); }));
    EXPECT_EQ(app_.location(), QStringLiteral("/family/%1").arg(id));
}

TEST_F(FamilyDetailsTest, BackArrowReturnsToTheList) {
    const qint64 id = createFamily(QStringLiteral("سامي عمر"), QStringLiteral("123456789"));
    openDetails(id);
    // The app bar's back arrow pops the details page and leaves the list shown.
    click(find<QToolButton>(QStringLiteral("appBarBack")));
    AppHarness::settle();
    EXPECT_EQ(app_.location(), kListLocation);
}

}  // namespace
