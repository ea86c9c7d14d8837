#pragma once

#include <QString>

// The update server's answer as the check reads it.
struct UpdateManifest {
    QString version;
    QString notes;
    // For this platform; empty when the server gives none.
    QString downloadUrl;

    bool operator==(const UpdateManifest&) const = default;
};
