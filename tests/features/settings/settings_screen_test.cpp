/*
 * Drives the settings screen through a full app harness. It checks the profile card against values
 * seeded into the store, the profile dialog's checks, saving and outside-press dismissal, the
 * two-step delete-all confirmation with its database effects and rollback, and that an update
 * check runs once however often its tile is pressed. The fixture seeds the store in its
 * constructor, before open() starts the app, so the screen reads the profile on its first build.
 * Helpers find widgets on the current page by object name, answer ConfirmDialogs and count rows
 * through the app database.
 */
#include "src/features/settings/presentation/settings_screen.h"

#include <gmock/gmock.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "platform/async/failure.h"
#include "src/core/services/app_settings.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/update_dialog.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/settings/application/clear_all_data.h"
#include "tests/app/app_harness.h"
#include "tests/platform/net/loopback_http_server.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;

// Store keys for the three profile fields; the constructor writes them and tests read them back to
// see whether a save reached the store.
const QString kCamp = QStringLiteral("app_profile_prefs.camp_name");
const QString kDelegate = QStringLiteral("app_profile_prefs.delegate_name");
const QString kMobile = QStringLiteral("app_profile_prefs.mobile_name");

class SettingsScreenTest : public ::testing::Test {
  protected:
    // Seeds all three fields before open() starts the app, so the card has values on its first
    // build; the mobile is written in Arabic-Indic digits so the save test can see them folded to
    // ASCII.
    SettingsScreenTest() {
        app_.store()->setString(kCamp, QStringLiteral("مخيم عائدون"));
        app_.store()->setString(kDelegate, QStringLiteral("أبو أحمد"));
        app_.store()->setString(kMobile, QStringLiteral("٠٥٩٩١٢٣٤٥٦"));
    }

    // Starts the harness and routes to the settings path; gives null when the routed page is not a
    // SettingsScreen, which every test asserts against before going on.
    SettingsScreen* open() {
        app_.start();
        app_.go(QStringLiteral("/settings"));
        return qobject_cast<SettingsScreen*>(app_.page());
    }

    template <class W>
    W* find(const QString& name) {
        // Looks only among the current page's descendants, and gives null rather than
        // dereferencing when no page is shown.
        return app_.page() ? app_.page()->findChild<W*>(name) : nullptr;
    }
    // A missing button fails with its name printed; an ASSERT inside a void helper ends only this
    // helper, not the calling test.
    void click(const QString& name) {
        auto* button = find<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        AppHarness::settle();
    }
    // Waits up to 2000 ms because the dialog may appear only after queued work runs; gives null on
    // timeout so callers can assert.
    ConfirmDialog* question() {
        testsupport::waitUntil([&] { return app_.page()->findChild<ConfirmDialog*>() != nullptr; },
                               2000);
        return app_.page()->findChild<ConfirmDialog*>();
    }
    // Confirms through a real click on the button, or rejects directly; the settle then flushes
    // deferred deletes so the answered dialog is gone before the next question() looks, otherwise
    // it could find the old one.
    void answer(bool yes) {
        ConfirmDialog* dialog = question();
        ASSERT_NE(dialog, nullptr);
        if (yes) {
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        } else {
            dialog->reject();
        }
        AppHarness::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Reads the database through the same provider container the app uses, so counts see what the
    // screen changed.
    AppDatabase& db() { return *app_.container().read(appDatabaseProvider); }
    // Runs COUNT(*) synchronously on the quoted table name and takes the first column of the first
    // row.
    qint64 count(const QString& table) {
        return testsupport::await(db().connection().select(
                                      QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)))
            .first()
            .at(0)
            .toInt();
    }
    // One family with its head, who has a chronic-disease code, and one aid mark.
    void seedRegister() {
        auto repo = app_.container().read(familyRepositoryProvider);
        FamilyDraft family;
        family.headName = QStringLiteral("سالم");
        family.headId = QStringLiteral("123456789");
        // createFamilyOnly gives the new family id, which both the head person and the aid row
        // below attach to.
        const qint64 id = testsupport::await(repo->createFamilyOnly(family));
        testsupport::await(repo->savePerson(head(QStringLiteral("123456789")), id));
        // The aid row refers to the newest aid type through MAX(id), so it links to the type
        // inserted just before it.
        testsupport::await(db().connection().execute(QStringLiteral(
            "INSERT INTO aid_types (name, created_at) VALUES ('طرد', '2026-01-01')")));
        testsupport::await(db().connection().execute(
            QStringLiteral("INSERT INTO aid_distribution (family_id, aid_type_id, aid_date, "
                           "received) VALUES (?, (SELECT MAX(id) FROM aid_types), '2026-01-02', 1)"),
            {vsql::SqlValue(id)}));
    }
    // The disease code is what yields a person_disease row, which the deletion test counts after
    // seeding again.
    static PersonDraft head(const QString& nationalId) {
        PersonDraft person;
        person.name = QStringLiteral("سالم");
        person.nationalId = nationalId;
        person.isHead = true;
        person.relationToHead = QStringLiteral("رب الأسرة");
        person.chronicDiseaseCodes = {QStringLiteral("REN")};
        return person;
    }

    AppHarness app_;
};

// The mobile chip shows the digits as stored, without folding them.
TEST_F(SettingsScreenTest, ProfileCardShowsTheStoredProfile) {
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("settingsProfileHeading"))->text(),
              QStringLiteral("أبو أحمد"));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("settingsProfileCamp"))->text().contains(
        QStringLiteral("مخيم عائدون")));
    EXPECT_EQ(find<Chip>(QStringLiteral("settingsProfileMobile"))->text(),
              QStringLiteral("٠٥٩٩١٢٣٤٥٦"));
}

// Three presses of save: an empty delegate is refused and nothing is stored, a four-digit mobile
// is refused as too short, and a full mobile saves with its Arabic-Indic digits folded to ASCII,
// closes the dialog and updates the heading.
TEST_F(SettingsScreenTest, ProfileDialogChecksThenSavesFoldedDigits) {
    ASSERT_NE(open(), nullptr);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("settingsProfileEdit")), Qt::LeftButton);
    AppHarness::settle();
    auto* dialog = app_.page()->findChild<QDialog*>(QStringLiteral("settingsProfileDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->width(), 520);
    auto* delegate = dialog->findChild<QLineEdit*>(QStringLiteral("settingsProfileDelegateField"));
    auto* mobile = dialog->findChild<QLineEdit*>(QStringLiteral("settingsProfileMobileField"));
    EXPECT_EQ(mobile->text(), QStringLiteral("٠٥٩٩١٢٣٤٥٦"));
    auto* save = dialog->findChild<QPushButton*>(QStringLiteral("settingsProfileSave"));

    delegate->clear();
    QTest::mouseClick(save, Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(MessageBar::current(dialog)->text(),
              QStringLiteral("اسم المخيم واسم المندوب ورقم الجوال مطلوبة."));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(app_.store()->getString(kDelegate), QStringLiteral("أبو أحمد"));

    delegate->setText(QStringLiteral("أبو خالد"));
    mobile->setText(QStringLiteral("٠٥٩٩"));
    QTest::mouseClick(save, Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(MessageBar::current(dialog)->text(),
              QStringLiteral("رقم الجوال غير صالح. أدخل من 9 إلى 15 رقم."));
    // The delegate field is valid by now, yet the bad mobile stops the whole save, so the old
    // delegate stays stored.
    EXPECT_EQ(app_.store()->getString(kDelegate), QStringLiteral("أبو أحمد"));

    mobile->setText(QStringLiteral("٠٥٩٩١٢٣٤٥٦"));
    QTest::mouseClick(save, Qt::LeftButton);
    AppHarness::settle();
    // Flushes deferred deletes so the closed dialog is destroyed and findChild no longer returns
    // it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app_.page()->findChild<QDialog*>(QStringLiteral("settingsProfileDialog")), nullptr);
    // Stored as ASCII digits although it was entered as Arabic-Indic ones.
    EXPECT_EQ(app_.store()->getString(kMobile), QStringLiteral("0599123456"));
    EXPECT_EQ(app_.messageText(),
              QStringLiteral("تم الحفظ: المخيم: مخيم عائدون | المندوب: أبو خالد | الجوال: 0599123456"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("settingsProfileHeading"))->text(),
              QStringLiteral("أبو خالد"));
}

// A press inside the dialog keeps it; a press on the window around it closes it unsaved.
TEST_F(SettingsScreenTest, AClickOutsideTheProfileDialogClosesItWithoutSaving) {
    ASSERT_NE(open(), nullptr);
    auto* edit = find<QToolButton>(QStringLiteral("settingsProfileEdit"));
    // Opened from the keyboard, so that the button has the window's focus.
    edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(edit, Qt::Key_Space);
    AppHarness::settle();
    // QPointer turns null once the dialog is destroyed, letting the test tell deleted apart from
    // merely hidden.
    QPointer<QDialog> dialog = app_.page()->findChild<QDialog*>(QStringLiteral("settingsProfileDialog"));
    ASSERT_NE(dialog, nullptr);
    auto* delegate = dialog->findChild<QLineEdit*>(QStringLiteral("settingsProfileDelegateField"));
    delegate->setText(QStringLiteral("أبو خالد"));
    // A press inside the dialog must leave it open and the edit unsaved for now.
    testsupport::clickWindowAt(dialog, QPoint(10, 10));
    AppHarness::settle();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(dialog->isVisible());

    // Over the edit button, which must not take the press.
    testsupport::clickWindowAt(app_.root(), edit->mapTo(app_.root(), edit->rect().center()));
    AppHarness::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(app_.page()->findChild<QDialog*>(QStringLiteral("settingsProfileDialog")), nullptr);
    EXPECT_EQ(app_.store()->getString(kDelegate), QStringLiteral("أبو أحمد"));
    // No message is shown, since the outside press drops the edit.
    EXPECT_EQ(app_.messageText(), QString());
    // The window takes input again, from where it was.
    EXPECT_EQ(app_.root()->focusWidget(), edit);
    EXPECT_EQ(app_.root()->findChild<QWidget*>(QStringLiteral("dialogBarrier")), nullptr);
    // The same press now reaches the button and opens the dialog again, which shows the earlier
    // press was used only to close it.
    testsupport::clickWindowAt(app_.root(), edit->mapTo(app_.root(), edit->rect().center()));
    AppHarness::settle();
    EXPECT_NE(app_.page()->findChild<QDialog*>(QStringLiteral("settingsProfileDialog")), nullptr);
}

// Rejecting the first question deletes nothing and asks nothing more; accepting it brings a
// second, final question with its own title and cancel text, and rejecting that still keeps the
// seeded family. Both questions make cancel the default button.
TEST_F(SettingsScreenTest, DeletionClosedOutsideDeletesNothingAndAsksNoMore) {
    ASSERT_NE(open(), nullptr);
    seedRegister();
    click(QStringLiteral("settingsDeleteAllTile"));
    ConfirmDialog* first = question();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("تأكيد الحذف"));
    EXPECT_TRUE(first->cancelButton()->isDefault());
    answer(false);
    // answer() has already flushed deferred deletes, so a dialog found here would mean a second
    // question was shown.
    EXPECT_EQ(app_.page()->findChild<ConfirmDialog*>(), nullptr);
    EXPECT_EQ(count(QStringLiteral("Family")), 1);

    click(QStringLiteral("settingsDeleteAllTile"));
    answer(true);
    ConfirmDialog* second = question();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("تأكيد نهائي"));
    EXPECT_EQ(second->cancelButton()->text(), QStringLiteral("رجوع"));
    EXPECT_TRUE(second->cancelButton()->isDefault());
    answer(false);
    EXPECT_EQ(count(QStringLiteral("Family")), 1);
}

// Two confirmations run the deletion; the register tables end empty while disease codes, the
// profile card and the stored profile survive.
TEST_F(SettingsScreenTest, DeletionEmptiesTheRegisterButKeepsCodesAndProfile) {
    ASSERT_NE(open(), nullptr);
    seedRegister();
    // Counted first so the test can show this table is untouched; it must be non-empty for that
    // comparison to mean anything.
    const qint64 diseases = count(QStringLiteral("disease_type"));
    ASSERT_GT(diseases, 0);
    click(QStringLiteral("settingsDeleteAllTile"));
    answer(true);
    answer(true);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText() == QStringLiteral("تم حذف كل البيانات بنجاح."); }));
    // Every table clearedRegisterTables names is checked empty, and then the list itself is
    // pinned, children before their parents, so a reordering or a dropped table fails here.
    for (const QString& table : clearedRegisterTables(db())) {
        EXPECT_EQ(count(table), 0) << table.toStdString();
    }
    EXPECT_EQ(clearedRegisterTables(db()),
              (QStringList{"person_war_injury", "person_disability", "person_disease", "AidTarget",
                           "aid_distribution", "aid_types", "Person", "Family"}));
    EXPECT_EQ(count(QStringLiteral("disease_type")), diseases);
    EXPECT_EQ(find<QLabel>(QStringLiteral("settingsProfileHeading"))->text(),
              QStringLiteral("أبو أحمد"));
    EXPECT_EQ(app_.store()->getString(kCamp), QStringLiteral("مخيم عائدون"));

    // A health code saves right after, without a new start.
    seedRegister();
    // One seeded head with one disease code gives exactly one person_disease row.
    EXPECT_EQ(count(QStringLiteral("person_disease")), 1);
}

// A trigger that aborts any Family delete makes the deletion fail late, after the child tables
// listed before Family have been reached; every table still holding its row shows those earlier
// deletes were undone as well.
TEST_F(SettingsScreenTest, AFailureInsideTheDeletionRollsEverythingBack) {
    ASSERT_NE(open(), nullptr);
    seedRegister();
    testsupport::await(db().connection().execute(QStringLiteral(
        "CREATE TRIGGER refuse_family_delete BEFORE DELETE ON \"Family\" "
        "BEGIN SELECT RAISE(ABORT, 'family rows are kept'); END")));
    click(QStringLiteral("settingsDeleteAllTile"));
    answer(true);
    answer(true);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText().startsWith(QStringLiteral("فشل حذف البيانات: ")); }));
    // The failure message carries the trigger's own error text.
    EXPECT_TRUE(app_.messageText().contains(QStringLiteral("family rows are kept")))
        << app_.messageText().toStdString();
    EXPECT_EQ(count(QStringLiteral("Family")), 1);
    EXPECT_EQ(count(QStringLiteral("Person")), 1);
    EXPECT_EQ(count(QStringLiteral("person_disease")), 1);
    EXPECT_EQ(count(QStringLiteral("aid_types")), 1);
}

// Points the update base URL at a local HTTPS server through the user settings file, then presses
// the tile twice before any reply and once after the dialog shows; only one dialog and one request
// may result.
TEST_F(SettingsScreenTest, UpdateCheckIgnoresClicksWhileOneRuns) {
    // The loopback server is reached over HTTPS, so its test authority is trusted before the app
    // connects.
    testsupport::trustTestCertificateAuthority();
    testsupport::LoopbackHttpServer server;
    server.on(QStringLiteral("/api/velmora/version"),
              testsupport::LoopbackHttpServer::Response{200, R"({"version":"1.0.2"})", {}, false, 10});
    const QString conf = AppSettings::userFilePath();
    QDir().mkpath(QFileInfo(conf).path());
    QFile file(conf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The app reads its update base URL from this section, so the check goes to the loopback
    // server.
    file.write("[update]\nbase_url=" + server.baseUrl().toEncoded() + "\n");
    file.close();

    SettingsScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    auto* tile = find<QPushButton>(QStringLiteral("settingsUpdateTile"));
    QTest::mouseClick(tile, Qt::LeftButton);
    // The second press comes before any events are processed, while the first check is still
    // running.
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_TRUE(screen->isCheckingUpdates());
    ASSERT_TRUE(testsupport::waitUntil([&] { return screen->findChild<UpdateDialog*>(); }));
    QTest::mouseClick(tile, Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(screen->findChildren<UpdateDialog*>().size(), 1);
    // targets() records each request the server got; one means the extra presses sent nothing.
    EXPECT_EQ(server.targets().size(), 1);
}

}  // namespace
