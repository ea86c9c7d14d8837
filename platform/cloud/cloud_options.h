#pragma once

#include <QString>
#include <QUrl>

namespace vcloud {

// The cloud project's options, as the deployment's settings give them. Secret in part: the API
// key is never logged, shown or put in a failure text.
struct CloudOptions {
    QString apiKey;
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    // The document store's REST address (scheme and host, no path).
    QUrl documentStoreUrl;
};

}  // namespace vcloud
