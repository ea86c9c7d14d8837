/*
 * Shows a failed import with its message, optional details and a row of buttons, and returns a
 * future that finishes once the dialog is gone. A clicked button records its choice in a shared
 * value and then accepts. The finished handler finishes the future first and only then calls the
 * template or retry action. The support button does not close anything: it opens the chat link
 * through the launcher while the dialog stays up. If the dialog is destroyed without finishing,
 * the future still finishes and no action runs.
 */
#include "src/features/import_export/presentation/import_failure_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/async/when_finished.h"
#include "platform/launcher/url_launcher.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/utils/bidi_text.h"
#include "src/features/import_export/presentation/import_dialog_frame.h"

namespace {

// close is the starting choice, so the close button, Escape or the window's own close all end with
// no action called.
enum class FailureChoice { close, downloadTemplate, retry };

// Prefills the chat with a fixed greeting and puts the failure's title on a second line.
QString supportText(const ImportFileFailure& failure) {
    return QStringLiteral("مرحباً، واجهت مشكلة في استيراد ملف Excel.") + QLatin1Char('\n') +
           failure.title;
}

void openSupportChat(QDialog* dialog, const ImportFileFailure& failure,
                     const ImportSupportChat& support) {
    // With no link or no launcher the click does nothing.
    const std::optional<QUrl> url = support.settings.supportChatUrl(supportText(failure));
    if (!url || !support.launcher) {
        return;
    }
    // The launcher and link are captured by value, because the callback runs only after canLaunch
    // answers.
    const std::shared_ptr<vlaunch::UrlLauncher> launcher = support.launcher;
    const QUrl link = *url;
    vasync::whenFinished(launcher->canLaunch(link), dialog, [launcher, link](const QFuture<bool>& can) {
        // A future with no result, or with false, leaves the link unopened.
        if (can.resultCount() > 0 && can.result()) {
            launcher->launch(link);
        }
    });
}

}  // namespace

QFuture<void> showImportFailureDialog(QWidget* context, const ImportFileFailure& failure,
                                      std::function<void()> templateAction,
                                      std::function<void()> retryAction,
                                      const ImportSupportChat& support) {
    auto* dialog = new QDialog(context);
    const ImportDialogFrame frame =
        importDialogFrame(dialog, QStringLiteral("importFailureDialog"), failure.title, 560);
    frame.content->addWidget(
        importDialogLine(QStringLiteral("importFailureMessage"), failure.message, frame.body));
    // Absent details, or details that are only whitespace, add no line.
    if (failure.details && !failure.details->trimmed().isEmpty()) {
        // The failure's own text mixes Latin ("Exception:", entry paths) with Arabic: each Latin
        // run keeps its order and the line reads from the right.
        frame.content->addWidget(importDialogLine(QStringLiteral("importFailureDetails"),
                                                  isolateLatinRuns(*failure.details), frame.body,
                                                  "details"));
    }
    // The stretch holds the text at the top when the dialog is taller than its content.
    frame.content->addStretch();

    // Shared by the button handlers and the finished handler, which reads it after the dialog has
    // closed.
    auto choice = std::make_shared<FailureChoice>(FailureChoice::close);
    const auto button = [&](const char* name, const QString& text, ButtonRole role) {
        QPushButton* b = roleButton(QString::fromLatin1(name), text, role, dialog);
        // No button becomes the default on focus; only retry is made the default below, so Enter
        // always means retry.
        b->setAutoDefault(false);
        // The icon leads the Arabic label, at its right.
        b->setLayoutDirection(Qt::RightToLeft);
        frame.buttons->addWidget(b);
        return b;
    };
    QPushButton* close = button("importFailureClose", QStringLiteral("إغلاق"), ButtonRole::Text);
    close->setProperty(MessageBar::kBottomBarProperty, true);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    if (failure.offerTemplate) {
        QPushButton* download = button("importFailureTemplate",
                                       QStringLiteral("تنزيل قالب الاستيراد"), ButtonRole::Outlined);
        download->setIcon(appIcon(AppIcon::Download));
        QObject::connect(download, &QPushButton::clicked, dialog, [dialog, choice] {
            *choice = FailureChoice::downloadTemplate;
            dialog->accept();
        });
    }
    // Asks with empty text only to learn whether a chat link exists; the real text is built when
    // the button is clicked.
    if (support.settings.supportChatUrl(QString())) {
        QPushButton* chat =
            button("importFailureSupport", QStringLiteral("تواصل مع الدعم"), ButtonRole::Outlined);
        chat->setIcon(appIcon(AppIcon::Support));
        // The failure and the support settings are copied into the handler, so they remain valid
        // for clicks after this function returns.
        QObject::connect(chat, &QPushButton::clicked, dialog,
                         [dialog, failure, support] { openSupportChat(dialog, failure, support); });
    }
    QPushButton* retry =
        button("importFailureRetry", QStringLiteral("إعادة المحاولة"), ButtonRole::Filled);
    retry->setDefault(true);
    QObject::connect(retry, &QPushButton::clicked, dialog, [dialog, choice] {
        *choice = FailureChoice::retry;
        dialog->accept();
    });

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [promise, choice, templateAction = std::move(templateAction),
                      retryAction = std::move(retryAction)](int) {
                         // Only the first of finished and destroyed may finish the promise.
                         if (promise->future().isFinished()) {
                             return;
                         }
                         // The future is finished before the chosen action runs, so a retry that
                         // opens a new dialog starts after this one's future is done.
                         promise->finish();
                         if (*choice == FailureChoice::downloadTemplate && templateAction) {
                             templateAction();
                         } else if (*choice == FailureChoice::retry && retryAction) {
                             retryAction();
                         }
                     });
    // Connected with no context object, so it still fires when the dialog is destroyed without
    // finishing, for example together with its parent.
    QObject::connect(dialog, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished()) {
            promise->finish();
        }
    });
    showImportDialog(dialog);
    return promise->future();
}
