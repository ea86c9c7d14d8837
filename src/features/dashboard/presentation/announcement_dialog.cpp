/*
 * Builds the announcement dialog and shows it without blocking, handing back a future that
 * finishes once the dialog is gone. The constructor lays out the title, the body and a default
 * button that accepts. showFor makes an instance that deletes itself on close, picks how it may be
 * dismissed, and ties one shared promise to both its finished and destroyed signals.
 */
#include "src/features/dashboard/presentation/announcement_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>

#include "src/core/widgets/dialog_barrier.h"
#include "src/core/widgets/form_builders.h"

AnnouncementDialog::AnnouncementDialog(const AppAnnouncement& announcement, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("announcementDialog"));
    setWindowTitle(announcement.title);
    setModal(true);
    QLabel* title = textLabel(QStringLiteral("announcementTitle"), announcement.title, this);
    title->setAlignment(kArabicAlignment);
    setFontSize(title, 20, QFont::DemiBold);
    QLabel* body = textLabel(QStringLiteral("announcementBody"), announcement.body, this);
    body->setAlignment(kArabicAlignment | Qt::AlignTop);
    QPushButton* ok = roleButton(QStringLiteral("announcementOk"), QStringLiteral("حسناً"),
                                 ButtonRole::Filled, this);
    // Default button, so Enter accepts the dialog.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    // The text first, as it reads; the button after it.
    chainTabOrder({noticeFrame(this, title, body, buttons), ok});
    resize(440, 280);
}

QFuture<void> AnnouncementDialog::showFor(const AppAnnouncement& announcement, QWidget* parent) {
    // Held by shared_ptr because both connected lambdas keep a copy, and the promise must outlive
    // this call until one of them finishes it.
    auto promise = std::make_shared<QPromise<void>>();
    // Started before returning, so the caller's future reports running until finish is called.
    promise->start();
    auto* dialog = new AnnouncementDialog(announcement, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With a parent, a press outside closes the dialog. Without one, the dialog is made
    // application-modal instead.
    if (parent) {
        closeOnPressOutside(dialog);
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
    }
    // finished and then destroyed (through WA_DeleteOnClose) can both fire for one dialog. The
    // isFinished check makes the second call do nothing.
    const auto finish = [promise] {
        if (!promise->future().isFinished()) {
            promise->finish();
        }
    };
    connect(dialog, &QDialog::finished, dialog, finish);
    // Connected without a context object, so it still runs while the dialog is being destroyed,
    // including for a dialog deleted without ever finishing.
    connect(dialog, &QObject::destroyed, finish);
    dialog->show();
    return promise->future();
}
