/*
 * Builds a modal prompt that offers a new version and turns its two buttons into a future. The
 * constructor lays out the title, the version-and-notes text and the two buttons. Each button ends
 * the dialog with its own result code, and reject and closeEvent swallow every other way out.
 * showFor creates the dialog on the heap and shows it without blocking. It finishes a shared
 * promise from the finished signal or, failing that, when the dialog object is destroyed.
 */
#include "src/core/widgets/update_dialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>

#include "src/core/widgets/form_builders.h"

namespace {

// Result codes passed to done(). They differ from QDialog's Rejected (0) and Accepted (1), so only
// the download button's 3 ever maps to Download.
constexpr int kLater = 2;
constexpr int kDownload = 3;

// The version line comes first, then the notes after a blank line, but only when the notes hold
// more than whitespace. Notes of only spaces give the version line alone.
QString contentText(const UpdateManifest& manifest) {
    QString text = QStringLiteral("الإصدار: ") + manifest.version;
    if (!manifest.notes.trimmed().isEmpty()) {
        text += QStringLiteral("\n\n") + manifest.notes.trimmed();
    }
    return text;
}

}  // namespace

UpdateDialog::UpdateDialog(const UpdateManifest& manifest, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("updateDialog"));
    setWindowTitle(QStringLiteral("تحديث جديد متاح"));
    setModal(true);

    auto* title = textLabel(QStringLiteral("updateDialogTitle"),
                            QStringLiteral("تحديث جديد متاح"), this);
    title->setAlignment(kArabicAlignment);
    setFontSize(title, 20, QFont::DemiBold);

    auto* content = textLabel(QStringLiteral("updateDialogContent"), contentText(manifest), this);
    content->setAlignment(kArabicAlignment | Qt::AlignTop);
    content->setTextInteractionFlags(Qt::TextSelectableByMouse);

    later_ = roleButton(QStringLiteral("updateDialogLater"), QStringLiteral("لاحقًا"),
                        ButtonRole::Text, this);
    download_ = roleButton(QStringLiteral("updateDialogDownload"),
                           QStringLiteral("تحميل التحديث"), ButtonRole::Filled, this);
    // Gaining focus does not make either button the default, so moving focus to the later button
    // does not take the default role from the download button.
    later_->setAutoDefault(false);
    download_->setAutoDefault(false);
    download_->setDefault(true);
    connect(later_, &QPushButton::clicked, this, [this] { done(kLater); });
    connect(download_, &QPushButton::clicked, this, [this] { done(kDownload); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(later_);
    buttons->addWidget(download_);

    QScrollArea* scroll = noticeFrame(this, title, content, buttons);
    scroll->setObjectName(QStringLiteral("updateDialogScroll"));
    // The text first, as it reads; the buttons after it.
    chainTabOrder({scroll, later_, download_});
    resize(420, 260);
}

// Left empty so that Escape, which QDialog routes through reject, leaves the dialog open.
void UpdateDialog::reject() {}

void UpdateDialog::closeEvent(QCloseEvent* event) {
    event->ignore();
}

QFuture<UpdatePrompt::Choice> UpdateDialog::showFor(const UpdateManifest& manifest,
                                                    QWidget* parent) {
    auto promise = std::make_shared<QPromise<UpdatePrompt::Choice>>();
    promise->start();
    auto* dialog = new UpdateDialog(manifest, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With a parent, only that window is blocked; without one, the whole application is.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    connect(dialog, &QDialog::finished, dialog, [promise](int result) {
        // A second finished emission must not complete the promise twice.
        if (promise->future().isFinished()) {
            return;
        }
        // Any code other than kDownload, including QDialog's own 0, resolves as Later.
        promise->addResult(result == kDownload ? UpdatePrompt::Choice::Download
                                               : UpdatePrompt::Choice::Later);
        promise->finish();
    });
    // If the dialog is destroyed before finished fired, this finishes the future with no result,
    // so a waiting caller still sees it complete.
    connect(dialog, &QObject::destroyed, [promise] {
        if (!promise->future().isFinished()) {
            promise->finish();
        }
    });
    // show() returns at once, so the caller gets the future while the dialog is still open.
    dialog->show();
    return promise->future();
}
