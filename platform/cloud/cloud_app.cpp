/*
 * Checks cloud options before it makes an app, and keeps one process-wide default app in a
 * function-local static that initializeDefault, defaultApp and deleteDefault share.
 */
#include "platform/cloud/cloud_app.h"

#include <QRegularExpression>

#include "platform/net/url_rules.h"

namespace vcloud {
namespace {

// A function-local static is built on first use, so the slot exists before any caller reaches it.
std::shared_ptr<CloudApp>& defaultSlot() {
    static std::shared_ptr<CloudApp> app;
    return app;
}

bool matches(const QString& text, const QString& pattern) {
    // The patterns use \A and \z, so the whole text must match and not just part of it.
    return QRegularExpression(pattern).match(text).hasMatch();
}

}  // namespace

std::shared_ptr<CloudApp> CloudApp::create(const CloudOptions& options) {
    // For example, a 38-character key fails, and so does a sender id such as "12a".
    if (!matches(options.apiKey, QStringLiteral("\\A[A-Za-z0-9_-]{39}\\z")) ||
        !matches(options.messagingSenderId, QStringLiteral("\\A[0-9]+\\z")) ||
        options.appId.trimmed().isEmpty() || options.projectId.trimmed().isEmpty() ||
        !vnet::isFetchableUrl(options.documentStoreUrl)) {
        return nullptr;
    }
    return std::make_shared<CloudApp>(options);
}

bool CloudApp::initializeDefault(const CloudOptions& options) {
    // An existing default is kept even when the new options differ. A failed create leaves the
    // slot null, so a later call can try again.
    if (!defaultSlot()) {
        defaultSlot() = create(options);
    }
    return defaultSlot() != nullptr;
}

std::shared_ptr<CloudApp> CloudApp::defaultApp() {
    return defaultSlot();
}

void CloudApp::deleteDefault() {
    defaultSlot().reset();
}

}  // namespace vcloud
