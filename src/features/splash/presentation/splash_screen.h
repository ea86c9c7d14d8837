#pragma once

#include <QWidget>

#include "platform/providers/providers.h"
#include "src/core/services/app_profile_prefs.h"
#include "src/core/services/first_run_prefs.h"

class LongPressLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class ScreenActionRunner;

// The start screen: asks once for the delegate's profile, keeps it, and leads on to the main
// shell; on later starts it passes straight on when the profile is complete and the first run
// has been passed.
class SplashScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kNextLocation = "/main/dashboard";

    explicit SplashScreen(vprov::ProviderContainer& container, QWidget* parent = nullptr);

    bool profileFormShown() const { return showProfileForm_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void bootstrap();
    void goNextOnce();
    void onStartPressed();
    void onTitleLongPress();
    void setProfileFormShown(bool shown);
    void updateCampLine();
    void showMessage(const QString& text);

    QWidget* buildHeaderCard();
    QWidget* buildDescriptionCard();
    QWidget* buildProfileForm();

    vprov::ProviderContainer& container_;
    AppProfilePrefs prefs_;
    FirstRunPrefs firstRun_;
    ScreenActionRunner* actions_ = nullptr;

    LongPressLabel* title_ = nullptr;
    QLabel* campLine_ = nullptr;
    QWidget* profileForm_ = nullptr;
    QLineEdit* campField_ = nullptr;
    QLineEdit* delegateField_ = nullptr;
    QLineEdit* mobileField_ = nullptr;
    QPushButton* startButton_ = nullptr;

    bool showProfileForm_ = false;
    bool navigating_ = false;
};
