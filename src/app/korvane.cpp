#include "src/app/korvane.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QVBoxLayout>

#include "platform/files/qt_file_dialogs.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/theme/app_theme.h"
#include "src/core/widgets/desktop_input.h"
#include "src/core/widgets/qt_excel_file_name_prompt.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/data/local/db/database_providers.h"
#include "src/services/excel_file_name_prompt.h"

namespace {

void applyAppFrame() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        return;
    }
    AppTheme::light().applyTo(*app);
    DesktopInput::install();
    // Arabic texts in a left-to-right frame: the only locale is en_US, and only the dialogs
    // that say so turn right-to-left.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace

Korvane::Korvane(vprov::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), actions_(new ScreenActionRunner(this)) {
    setObjectName(QStringLiteral("korvane"));
    setWindowTitle(QStringLiteral("Velmora"));
    applyAppFrame();
    // The window system's dialogs; a test that scripts them sets its own after this.
    container.setState(fileDialogsProvider, std::shared_ptr<vfiles::FileDialogs>(
                                                std::make_shared<vfiles::QtFileDialogs>()));
    container.setState(excelFileNamePromptProvider, std::shared_ptr<ExcelFileNamePrompt>(
                                                        std::make_shared<QtExcelFileNamePrompt>()));

    const std::shared_ptr<vrouter::Router> router = container.read(appRouterProvider);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(router->view());
    // The host draws the first frame before its window is shown, so the first location cannot
    // wait for the view's first show.
    router->start();
}

bool Korvane::event(QEvent* event) {
    // Sent to the window and on to its visible children, so also when the host holds this view.
    if (event->type() == QEvent::WindowActivate) {
        lookForOutsideChanges();
    }
    return QWidget::event(event);
}

// Another copy of the program on the same register file may have written while this window was
// in the background; its lists show that once the user comes back to it.
void Korvane::lookForOutsideChanges() {
    actions_->guard(this, [this] {
        actions_->run(container_.read(appDatabaseProvider)->checkForOutsideChanges(), this,
                      [](bool) {});
    });
}
