#pragma once

#include <QFuture>
#include <QWidget>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/core/widgets/app_icons.h"

class QLabel;
class QVBoxLayout;
class Chip;
class ScreenActionRunner;
class SettingsTile;

// The fourth tab (embedded) and the "/settings" screen: the delegate's profile, the ways to
// the spreadsheet screens, the onboarding replay, the manual update check, the about screen,
// and the deletion of all register data after two questions.
class SettingsScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
  public:
    SettingsScreen(vprov::ProviderContainer& container, bool embedded, QWidget* parent = nullptr);

    bool embedded() const { return _embedded; }
    ScreenActionRunner* actions() const { return _actions; }
    // True while a manual update check runs (its clicks are ignored meanwhile).
    bool isCheckingUpdates() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* _profileSummaryCard();
    void _listenToProfileSummary();
    void _showProfileDialog();
    void _confirmClearAllData();
    void _clearAllData();
    void _checkUpdates();
    QWidget* _settingsSection(const QString& objectName, const QString& title,
                              const QList<SettingsTile*>& tiles, bool sensitive);
    SettingsTile* _settingsTile(const QString& objectName, AppIcon icon, const QString& title,
                                const QString& subtitle, bool sensitive);
    void _push(const QString& location);

    vprov::ProviderContainer& _container;
    bool _embedded;
    ScreenActionRunner* _actions = nullptr;
    QLabel* _profileHeading = nullptr;
    QLabel* _profileCamp = nullptr;
    Chip* _infoChip = nullptr;
    QFuture<void> _updateCheck;
    vasync::Subscription _profileSub;
};
