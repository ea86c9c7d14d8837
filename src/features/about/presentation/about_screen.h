#pragma once

#include <QWidget>

#include "platform/providers/providers.h"

class ScreenActionRunner;
class QLabel;

// "/about": what the application is, its privacy, terms and permissions, and the support
// contact from the deployment's settings.
class AboutScreen : public QWidget {
    Q_OBJECT
  public:
    explicit AboutScreen(vprov::ProviderContainer& container, QWidget* parent = nullptr);

  private:
    QWidget* _sectionCard(const QString& body, const QString& title, const QString& objectName);
    // Null when the settings give no way to reach the support.
    QWidget* _contactCard();
    void _openWhatsapp();

    vprov::ProviderContainer& _container;
    ScreenActionRunner* _actions = nullptr;
};
