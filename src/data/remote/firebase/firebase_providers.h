#pragma once

#include <QFuture>
#include <memory>

#include "platform/cloud/cloud_app.h"
#include "platform/cloud/document_store.h"
#include "platform/providers/providers.h"

// The default cloud app, or null: made at start-up from the settings when they hold. Without
// one, a default app made now would have no options, which fails: null too.
inline const vprov::FutureProvider<std::shared_ptr<vcloud::CloudApp>>
    firebaseInitializationProvider("firebaseInitializationProvider", [](vprov::Ref&) {
        std::shared_ptr<vcloud::CloudApp> app = vcloud::CloudApp::defaultApp();
        if (!app && vcloud::CloudApp::initializeDefault(vcloud::CloudOptions{})) {
            app = vcloud::CloudApp::defaultApp();
        }
        return QtFuture::makeReadyFuture(app);
    });

// The document store of the default cloud app; null when there is no app.
inline const vprov::Provider<std::shared_ptr<vcloud::DocumentStore>> firestoreProvider(
    "firestoreProvider", [](vprov::Ref&) -> std::shared_ptr<vcloud::DocumentStore> {
        std::shared_ptr<vcloud::CloudApp> app = vcloud::CloudApp::defaultApp();
        if (!app) {
            return nullptr;
        }
        return std::make_shared<vcloud::DocumentStore>(std::move(app));
    });
