/*
 * Tests the file dialog layer from three sides: a source that refuses every request, a scripted
 * source that answers from a queue, and the Qt-backed dialogs driven through their own widgets.
 * The Qt tests run each request over a shown, active window in a temporary home directory. The
 * test finds the visible QFileDialog, fills in the name, clicks its buttons, and waits for the
 * returned future. It then checks the path given, that nothing was written to disk, and that the
 * dialog object is deleted afterwards. Every request is asynchronous: the future stays unfinished
 * while the dialog is on screen.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "platform/files/qt_file_dialogs.h"
#include "tests/support/async_wait.h"
#include "tests/support/failures.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/widget_driver.h"

namespace {

using Answer = QFuture<std::optional<QString>>;

// With no dialogs available, each request comes back already finished and holds a FileDialogError
// whose text starts with "No file dialog", so a caller never waits on it.
TEST(UnavailableFileDialogsTest, RefusesEveryRequest) {
    const std::shared_ptr<vfiles::FileDialogs> dialogs = vfiles::unavailableFileDialogs();
    // Both request kinds go through the same loop, so open and save are each held to the same
    // rule.
    for (Answer answer : {dialogs->openXlsx(), dialogs->saveXlsx("حفظ", "a.xlsx")}) {
        ASSERT_TRUE(answer.isFinished());
        EXPECT_THROW(answer.result(), vfiles::FileDialogError);
        EXPECT_TRUE(testsupport::failureOf([&] { answer.result(); }).startsWith(u"No file dialog"));
    }
}

// The script is a single queue shared by open and save. Each request takes the next entry whatever
// its kind. A request that finds the queue empty fails, and it is still recorded in requests().
TEST(ScriptedFileDialogsTest, AnswersInOrderAndRecordsWhatWasAsked) {
    testsupport::ScriptedFileDialogs dialogs;
    dialogs.answer("/tmp/a.xlsx");
    dialogs.cancel();
    dialogs.fail("no screen");
    // The fourth request stays unfinished until release() hands it a path.
    dialogs.hold();

    EXPECT_EQ(dialogs.openXlsx().result(), std::optional<QString>("/tmp/a.xlsx"));
    EXPECT_EQ(dialogs.saveXlsx("حفظ تصدير العائلات", "تصدير.xlsx").result(), std::nullopt);
    EXPECT_THROW(dialogs.openXlsx().result(), vfiles::FileDialogError);
    Answer held = dialogs.saveXlsx("t", "n.xlsx");
    EXPECT_FALSE(held.isFinished());
    // release() returns true here because a held request is waiting.
    EXPECT_TRUE(dialogs.release(QStringLiteral("/tmp/n.xlsx")));
    EXPECT_EQ(held.result(), std::optional<QString>("/tmp/n.xlsx"));
    EXPECT_THROW(dialogs.openXlsx().result(), vfiles::FileDialogError) << "nothing queued";

    using R = testsupport::ScriptedFileDialogs::Request;
    using K = testsupport::ScriptedFileDialogs::Kind;
    // Five requests were made, counting the one that failed on the empty queue. Open requests
    // record an empty title and file name.
    EXPECT_EQ(dialogs.requests(),
              QVector<R>({R{K::open, {}, {}}, R{K::save, "حفظ تصدير العائلات", "تصدير.xlsx"},
                          R{K::open, {}, {}}, R{K::save, "t", "n.xlsx"}, R{K::open, {}, {}}}));
}

// The dialogs of Qt itself (the offscreen platform has no native ones), over a window of the
// test, with the documents folder in a temporary home.
class QtFileDialogsTest : public ::testing::Test {
  protected:
    // HOME and XDG_CONFIG_HOME are pointed at the temporary directory, so the documents location
    // resolves inside it. The ASSERT_EQ confirms that redirect before any dialog is opened. The
    // window is shown and made active because QtFileDialogs parents its dialog to the active
    // window, as the parent checks below show.
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        savedHome_ = qgetenv("HOME");
        savedConfig_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_.filePath(".config").toUtf8());
        ASSERT_TRUE(QDir(home_.path()).mkpath("Documents"));
        documents_ = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        ASSERT_EQ(documents_, home_.filePath("Documents"));

        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        window_->show();
        activateWindow();
    }

    // A closed dialog leaves no window active on the offscreen platform.
    void activateWindow() {
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return QApplication::activeWindow() == window_.get(); }));
    }

    // The window is destroyed first, which also destroys any dialog still parented to it. Pending
    // events are then drained so deferred deletions run. Only after that are the environment
    // variables restored.
    void TearDown() override {
        window_.reset();
        testsupport::drainEvents();
        qputenv("HOME", savedHome_);
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // The dialog on screen now (one closed before may still await its deferred deletion).
    QFileDialog* openDialog() {
        // Polls until some child dialog is visible, keeping the last visible one found. If none
        // appears before waitUntil gives up, it returns nullptr, which every caller asserts
        // against.
        QFileDialog* open = nullptr;
        testsupport::waitUntil([&] {
            for (QFileDialog* dialog : window_->findChildren<QFileDialog*>()) {
                if (dialog->isVisible()) {
                    open = dialog;
                }
            }
            return open != nullptr;
        });
        return open;
    }

    // Deferred deletions run when control returns to an event loop, which a test has none of.
    static bool released(const QPointer<QFileDialog>& dialog) {
        // QPointer turns null once the dialog is destroyed. The result is false if the dialog is
        // still alive when waitUntil stops polling.
        return testsupport::waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        });
    }

    static QLineEdit* nameField(QFileDialog* dialog) {
        // Looks up a child by the object name Qt's own widget-based dialog gives it. The result is
        // nullptr if no such child exists.
        return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    }

    static QPushButton* acceptButton(QFileDialog* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (!box) {
            return nullptr;
        }
        // The accept button is found by its role rather than by a fixed standard button, so the
        // same helper works for both save and open dialogs.
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) {
                return qobject_cast<QPushButton*>(button);
            }
        }
        return nullptr;
    }

    static void cancel(QFileDialog* dialog) {
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // An ASSERT inside a void helper returns only from the helper. The calling test keeps
        // running after a missing button box.
        ASSERT_NE(box, nullptr);
        testsupport::click(box->button(QDialogButtonBox::Cancel));
    }

    QString inDocuments(const QString& name) const { return QDir(documents_).filePath(name); }

    QTemporaryDir home_;
    QByteArray savedHome_;
    QByteArray savedConfig_;
    QString documents_;
    std::unique_ptr<QWidget> window_;
    // The object under test. It is built before each test body, after the members above it.
    vfiles::QtFileDialogs dialogs_;
};

// The dialog opens already set to the given title and file name, in the documents folder, filtered
// to *.xlsx. Typing "تقرير" without a suffix yields "تقرير.xlsx" because of the default suffix.
// The answer is that absolute path inside Documents.
TEST_F(QtFileDialogsTest, SaveAsksInTheDocumentsFolderAndAddsTheSuffix) {
    Answer answer = dialogs_.saveXlsx("حفظ تصدير العائلات", "تصدير_العائلات.xlsx");

    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(answer.isFinished());
    EXPECT_EQ(dialog->parentWidget(), window_.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->windowTitle(), "حفظ تصدير العائلات");
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->directory().absolutePath(), documents_);
    EXPECT_EQ(dialog->nameFilters(), QStringList("*.xlsx"));
    EXPECT_EQ(dialog->defaultSuffix(), "xlsx");
    EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    ASSERT_NE(nameField(dialog), nullptr);
    EXPECT_EQ(nameField(dialog)->text(), "تصدير_العائلات.xlsx");

    testsupport::retype(nameField(dialog), "تقرير");
    testsupport::click(acceptButton(dialog));

    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.result(), std::optional<QString>(inDocuments("تقرير.xlsx")));
    EXPECT_FALSE(QFile::exists(inDocuments("تقرير.xlsx"))) << "the dialog writes nothing";
    // The raw pointer converts to a QPointer here, so its deletion can be watched.
    EXPECT_TRUE(released(dialog)) << "the dialog is released";
}

TEST_F(QtFileDialogsTest, CancellingGivesNothing) {
    // Both request kinds run through the same cancel flow. activateWindow() comes first on each
    // pass because the dialog closed on the previous pass left no window active.
    const std::function<Answer()> requests[] = {
        [&] { return dialogs_.saveXlsx("حفظ", "a.xlsx"); },
        [&] { return dialogs_.openXlsx(); },
    };
    for (const auto& request : requests) {
        activateWindow();
        Answer answer = request();
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        // Taken before cancelling so the deletion that follows can be observed.
        QPointer<QFileDialog> watched(dialog);
        cancel(dialog);
        ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
        EXPECT_EQ(answer.result(), std::nullopt);
        EXPECT_TRUE(released(watched));
    }
}

// A file named "قائمة.xlsx" already exists with the content "old". Answering No to the overwrite
// question keeps the dialog open and the answer pending. Yes gives the existing path. In neither
// case is the file touched.
TEST_F(QtFileDialogsTest, ReplacingAFileAsksFirst) {
    QFile existing(inDocuments("قائمة.xlsx"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replace" : "keep");
        activateWindow();
        Answer answer = dialogs_.saveXlsx("حفظ", "قائمة.xlsx");
        QFileDialog* dialog = openDialog();
        ASSERT_NE(dialog, nullptr);

        // Qt asks in a message box of its own while the click is being handled.
        QString question;
        // The overwrite message box is modal and runs its own event loop inside the accept click.
        // The click does not return until the box is answered, so a 10 ms timer, firing from that
        // nested loop, finds the box and presses Yes or No.
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    question = box->text();
                    testsupport::click(box->button(replace ? QMessageBox::Yes : QMessageBox::No));
                    answerer.stop();
                }
            }
        });
        answerer.start(10);
        // Blocks until the timer has answered the message box.
        testsupport::click(acceptButton(dialog));
        // Also stops the timer when no message box appeared, so it cannot fire into the next pass.
        answerer.stop();

        EXPECT_TRUE(question.contains("قائمة.xlsx")) << question.toStdString();
        if (replace) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
            EXPECT_EQ(answer.result(), std::optional<QString>(inDocuments("قائمة.xlsx")));
        } else {
            // Lets any pending result arrive before checking that none did.
            testsupport::drainEvents();
            EXPECT_FALSE(answer.isFinished()) << "the dialog stays open";
            EXPECT_TRUE(dialog->isVisible());
            cancel(dialog);
            ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
            EXPECT_EQ(answer.result(), std::nullopt);
        }
    }
    // Reopened after both passes to show the original bytes survive.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "old") << "the dialog writes nothing";
}

// The open dialog accepts only an existing file. Typing the name of the workbook created above
// selects it, and the answer is its absolute path.
TEST_F(QtFileDialogsTest, OpenTakesOneExistingWorkbook) {
    QFile workbook(inDocuments("الأسر.xlsx"));
    ASSERT_TRUE(workbook.open(QIODevice::WriteOnly));
    workbook.close();

    Answer answer = dialogs_.openXlsx();
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), window_.get());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList("*.xlsx"));
    EXPECT_EQ(dialog->directory().absolutePath(), documents_);

    testsupport::retype(nameField(dialog), "الأسر.xlsx");
    testsupport::click(acceptButton(dialog));

    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.result(), std::optional<QString>(inDocuments("الأسر.xlsx")));
}

// Deleting the parent window deletes the dialog with it. The pending answer then finishes as a
// cancel, not as an error.
TEST_F(QtFileDialogsTest, AWindowClosedUnderTheDialogGivesNothing) {
    Answer answer = dialogs_.openXlsx();
    ASSERT_NE(openDialog(), nullptr);

    window_.reset();

    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.result(), std::nullopt);
}

TEST_F(QtFileDialogsTest, WithoutAnActiveWindowTheDialogStandsAlone) {
    // With no active window, the dialog has no parent. It is then searched for among top-level
    // widgets, not among the window's children.
    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);

    Answer answer = dialogs_.saveXlsx("حفظ", "a.xlsx");
    QPointer<QFileDialog> dialog;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible()) {
                dialog = found;
            }
        }
        return !dialog.isNull();
    }));
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    testsupport::retype(nameField(dialog), "b");
    testsupport::click(acceptButton(dialog));

    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
    // "b" gets the default suffix as well, giving "b.xlsx" in Documents.
    EXPECT_EQ(answer.result(), std::optional<QString>(inDocuments("b.xlsx")));
    EXPECT_TRUE(released(dialog));
}

}  // namespace
