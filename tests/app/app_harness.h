#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

#include "platform/prefs/preferences_store.h"
#include "platform/providers/providers.h"
#include "platform/router/router.h"
#include "src/app/korvane.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/preferences_providers.h"
#include "src/core/widgets/message_bar.h"
#include "tests/support/async_wait.h"

namespace testsupport {

// Points HOME at a fresh folder, so that the application-support folder (QStandardPaths test
// mode) is this test's own.
class TempAppData {
  public:
    TempAppData() : previousHome_(qgetenv("HOME")) { qputenv("HOME", dir_.path().toUtf8()); }
    ~TempAppData() { qputenv("HOME", previousHome_); }
    TempAppData(const TempAppData&) = delete;
    TempAppData& operator=(const TempAppData&) = delete;

    QString path() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
    QByteArray previousHome_;
};

// The root view in a shown window over a fresh container and application-support folder.
// Seed preferences before start(); the root view starts the router at "/splash".
class AppHarness {
  public:
    AppHarness() = default;
    ~AppHarness() {
        root_.reset();
        container_.dispose();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    vprov::ProviderContainer& container() { return container_; }
    std::shared_ptr<vprefs::PreferencesStore> store() {
        return container_.read(preferencesStoreProvider);
    }
    std::shared_ptr<vrouter::Router> router() { return container_.read(appRouterProvider); }

    void start() {
        root_ = std::make_unique<Korvane>(container_);
        root_->resize(1024, 720);
        root_->show();
        settle();
    }

    // Lets queued starts, navigations and deletions run.
    static void settle() {
        drainEvents(30);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void go(const QString& location) {
        router()->go(location);
        settle();
    }

    QWidget* page() { return router()->currentPage(); }
    QString location() { return router()->location(); }
    Korvane* root() { return root_.get(); }

    QString messageText() {
        MessageBar* bar = MessageBar::current(root_.get());
        return bar ? bar->text() : QString();
    }

  private:
    TempAppData appData_;
    vprov::ProviderContainer container_;
    std::unique_ptr<Korvane> root_;
};

}  // namespace testsupport
