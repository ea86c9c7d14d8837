#include "src/app/korvane.h"

#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

#include "src/core/navigation/app_router_provider.h"
#include "src/core/theme/app_theme.h"

namespace {

void applyAppFrame() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        return;
    }
    AppTheme::light().applyTo(*app);
    // Arabic texts in a left-to-right frame: the only locale is en_US, and only the dialogs
    // that say so turn right-to-left.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace

Korvane::Korvane(vprov::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("korvane"));
    setWindowTitle(QStringLiteral("Velmora"));
    applyAppFrame();

    const std::shared_ptr<vrouter::Router> router = container.read(appRouterProvider);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(router->view());
    // The host draws the first frame before its window is shown, so the first location cannot
    // wait for the view's first show.
    router->start();
}
