#pragma once

#include <QWidget>

#include "platform/async/action_runner.h"
#include "platform/providers/providers.h"

class LongPressLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class ScreenActionRunner;
class BusySpinner;

// "/onboarding": the application and its profile step on one screen. "?replay=1" (from the
// settings and the dashboard) always shows the profile form; finishing saves the profile, sets
// the first-run flag and goes to the dashboard.
class OnboardingScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kNextLocation = "/main/dashboard";

    // `replayParameter`: the location's "replay" query value, as given.
    OnboardingScreen(vprov::ProviderContainer& container, const QString& replayParameter,
                     QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    bool isBusy() const;
    bool isReplay() const { return _replay; }
    bool profileFormShown() const { return _profileFormShown; }
    ScreenActionRunner* actions() const { return _actions; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void _loadExisting();
    void _finish();
    void _saveAndGo();
    void _leaveReplay();
    void _setLoading(bool loading);
    void _setProfileFormShown(bool shown);
    void _updateCampLine();
    QWidget* _buildContent();

    vprov::ProviderContainer& _container;
    QString _replayParameter;
    ScreenActionRunner* _actions = nullptr;
    const vasync::ActionRunner::Action _finishing;
    QStackedWidget* _pages = nullptr;
    LongPressLabel* _title = nullptr;
    QLabel* _campLine = nullptr;
    QWidget* _profileForm = nullptr;
    QLineEdit* _camp = nullptr;
    QLineEdit* _delegate = nullptr;
    QLineEdit* _mobile = nullptr;
    QPushButton* _startButton = nullptr;
    bool _loading = true;
    bool _profileFormShown = false;
    bool _replay = false;
    bool _started = false;
};
