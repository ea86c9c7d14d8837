#pragma once

#include <QDialog>
#include <QFuture>

#include "src/services/app_announcement.h"

// The operator's announcement: its title, its body (scrolling) and "حسناً". Closed by the
// button, Esc or a press outside it; the future finishes when it has closed.
class AnnouncementDialog : public QDialog {
    Q_OBJECT
  public:
    AnnouncementDialog(const AppAnnouncement& announcement, QWidget* parent);

    static QFuture<void> showFor(const AppAnnouncement& announcement, QWidget* parent);
};
