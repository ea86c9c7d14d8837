#pragma once

#include <QString>

// The operator's announcement, as the dashboard shows it once.
struct AppAnnouncement {
    QString id;
    QString title;
    QString body;

    bool operator==(const AppAnnouncement&) const = default;
};
