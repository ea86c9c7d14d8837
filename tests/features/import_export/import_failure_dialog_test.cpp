/*
 * Tests the import failure dialog on its own, shown over a plain widget instead of the full app.
 * The fixture writes a settings file with a support chat base and number and pairs it with a
 * recording launcher, so a test can check which buttons appear, how mixed Latin and Arabic details
 * read, and which URL support opens. Each test shows the dialog through showImportFailureDialog,
 * finds it by object name, acts on it, and waits for the returned future, which finishes when the
 * dialog closes.
 */
#include "src/features/import_export/presentation/import_failure_dialog.h"

#include <gtest/gtest.h>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include "platform/launcher/url_launcher.h"
#include "tests/support/reading_order.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::findNamed;
using testsupport::waitUntil;

// The platform's launcher as a test sees it: answers canLaunch as told and records each launch.
class RecordingLauncher : public vlaunch::UrlLauncher {
  public:
    bool canOpen = true;
    QList<QUrl> asked;
    QList<QUrl> launched;

    // The URL is recorded before the answer, so a test sees the check even when canOpen is false
    // and no launch follows.
    QFuture<bool> canLaunch(const QUrl& url) override {
        asked << url;
        return vlaunch::answered(canOpen);
    }
    // Every launch succeeds; only canLaunch's answer can be changed by a test.
    QFuture<bool> launch(const QUrl& url) override {
        launched << url;
        return vlaunch::answered(true);
    }
};

// A corrupt-kind failure with a fixed title and message, in which only the template offer and the
// details vary between tests.
ImportFileFailure failure(bool offerTemplate, std::optional<QString> details) {
    return ImportFileFailure{ImportFileFailureKind::corrupt, QStringLiteral("ملف تالف أو غير Excel"),
                             QStringLiteral("هذا الملف لا يمكن قراءته تلقائياً."), offerTemplate,
                             std::move(details)};
}

class FailureDialogTest : public ::testing::Test {
  protected:
    FailureDialogTest() {
        // Shown so the dialog has a visible window to sit over; shown() then finds the dialog as a
        // child of this widget.
        screen_.resize(800, 600);
        screen_.show();
        const QString path = dir_.filePath(QStringLiteral("velmora.conf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[support]\nchat_link_base=https://chat.example.org/\nnumber=970599000000\n");
        file.close();
        // Chat support is read from the [support] section of this file; a test that wants no chat
        // passes a default AppSettings instead.
        withChat_ = ImportSupportChat{AppSettings::fromFile(path), launcher_};
    }

    // Null when no dialog with that object name is a child of the screen, as after one was closed
    // and deleted.
    QDialog* shown() { return screen_.findChild<QDialog*>(QStringLiteral("importFailureDialog")); }

    QTemporaryDir dir_;
    QWidget screen_;
    std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
    ImportSupportChat withChat_;
};

TEST_F(FailureDialogTest, ButtonsAndDetailsFollowTheFailure) {
    struct Case {
        bool offerTemplate;
        std::optional<QString> details;
        bool chat;
        bool templateShown;
        bool detailsShown;
    };
    // Details made only of spaces count as none, so the second case shows no details. The support
    // button follows only whether chat settings are given, and the template button follows
    // offerTemplate.
    const Case cases[] = {
        {true, QStringLiteral("Exception: zip error"), true, true, true},
        {false, QStringLiteral("   "), true, false, false},
        {true, std::nullopt, false, true, false},
    };
    for (const Case& c : cases) {
        QFuture<void> closed = showImportFailureDialog(
            &screen_, failure(c.offerTemplate, c.details), {}, {},
            c.chat ? withChat_ : ImportSupportChat{AppSettings(), launcher_});
        QDialog* dialog = shown();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(findNamed<QLabel>(dialog, QStringLiteral("importFailureDialogTitle"))->text(),
                  QStringLiteral("ملف تالف أو غير Excel"));
        EXPECT_EQ(findNamed<QPushButton>(dialog, QStringLiteral("importFailureTemplate")) != nullptr,
                  c.templateShown);
        EXPECT_EQ(findNamed<QLabel>(dialog, QStringLiteral("importFailureDetails")) != nullptr,
                  c.detailsShown);
        EXPECT_EQ(findNamed<QPushButton>(dialog, QStringLiteral("importFailureSupport")) != nullptr,
                  c.chat);
        // Escape closes the dialog and finishes the future; flushing deferred deletes then removes
        // it, so the next case's shown() cannot find this one.
        QTest::keyClick(dialog, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return closed.isFinished(); }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The failure's own text, Latin and Arabic mixed, reads as an Arabic line from the right:
// "Exception:" first, at the right, and the entry's path in its own order.
TEST_F(FailureDialogTest, TheDetailsKeepTheirLatinPartsInOrder) {
    const QString path = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString details =
        QStringLiteral("Exception: حجم الجزء ") + path + QStringLiteral(" أكبر من المسموح.");
    QFuture<void> closed = showImportFailureDialog(&screen_, failure(true, details), {}, {},
                                                   ImportSupportChat{AppSettings(), launcher_});
    QDialog* dialog = shown();
    ASSERT_NE(dialog, nullptr);
    const QString text = findNamed<QLabel>(dialog, QStringLiteral("importFailureDetails"))->text();
    // A larger startOf lies further right, so the two checks below place "Exception" rightmost,
    // then the Arabic word, then the path, as an Arabic line reads.
    const testsupport::ShownLine line(text);
    EXPECT_TRUE(line.readsLeftToRight(path));
    EXPECT_TRUE(line.readsLeftToRight(QStringLiteral("Exception")));
    EXPECT_GT(*line.startOf(QStringLiteral("Exception")), *line.startOf(QStringLiteral("حجم")));
    EXPECT_GT(*line.startOf(QStringLiteral("حجم")), *line.startOf(path));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return closed.isFinished(); }));
}

TEST_F(FailureDialogTest, SupportOpensTheChatOnlyWhenTheLauncherCanAndTheDialogStays) {
    int retried = 0;
    QFuture<void> closed = showImportFailureDialog(&screen_, failure(true, std::nullopt), {},
                                                   [&retried] { ++retried; }, withChat_);
    QPointer<QDialog> dialog = shown();
    ASSERT_NE(dialog, nullptr);

    // First click while the launcher refuses: the check is asked once, and drainEvents gives any
    // late launch time to show before the launched list is checked.
    launcher_->canOpen = false;
    testsupport::clickNamed(dialog, QStringLiteral("importFailureSupport"));
    ASSERT_TRUE(waitUntil([&] { return launcher_->asked.size() == 1; }));
    testsupport::drainEvents();
    EXPECT_TRUE(launcher_->launched.isEmpty());

    launcher_->canOpen = true;
    testsupport::clickNamed(dialog, QStringLiteral("importFailureSupport"));
    ASSERT_TRUE(waitUntil([&] { return launcher_->launched.size() == 1; }));
    const QUrl url = launcher_->launched.first();
    // The URL is the chat base with the configured number as its path and a percent-encoded text
    // query holding a greeting line and the failure's title.
    EXPECT_EQ(url.toEncoded(),
              QByteArray("https://chat.example.org/970599000000?text=") +
                  QUrl::toPercentEncoding(
                      QStringLiteral("مرحباً، واجهت مشكلة في استيراد ملف Excel.\nملف تالف أو غير Excel")));
    // The QPointer turns null if the dialog was deleted, so this proves it survived both support
    // clicks.
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(closed.isFinished());

    // Retry closes first, then starts the retry.
    testsupport::clickNamed(dialog, QStringLiteral("importFailureRetry"));
    // The retry callback ran exactly once, and only after the future had finished.
    ASSERT_TRUE(waitUntil([&] { return closed.isFinished(); }));
    EXPECT_EQ(retried, 1);
}

}  // namespace
