/*
 * Builds the first-run screen: a stacked widget switches between a spinner and a scrolling column
 * that holds a header card, the app description, a profile form and a start button. After the
 * first show, a queued load reads the stored profile and the first-run flag. It then either moves
 * straight on to the next location or fills the fields and reveals the form. Starting checks the
 * fields when the form is shown, saves the profile, marks the first run passed and navigates. A
 * guarded action tracks the finish so the start button stays disabled while it runs. A replay adds
 * a back bar and an Escape shortcut that leave without saving.
 */
#include "src/features/onboarding/presentation/onboarding_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/preferences_providers.h"
#include "src/core/services/profile_checks.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/digits.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/long_press_label.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/widgets/text_block.h"
#include "src/features/splash/presentation/app_description.h"
#include "src/features/splash/presentation/profile_fields.h"

// _finishing is built from _actions in the initialiser list, so _actions must be declared before
// _finishing; swapping those members would call newAction on an unset pointer.
OnboardingScreen::OnboardingScreen(vprov::ProviderContainer& container,
                                   const QString& replayParameter, QWidget* parent)
    : QWidget(parent),
      _container(container),
      _replayParameter(replayParameter),
      _actions(new ScreenActionRunner(this, vasync::FailureForm::Whole)),
      _finishing(_actions->newAction()) {
    setObjectName(QStringLiteral("onboardingScreen"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, appColors().onboardingBackground);
    setPalette(background);

    // Page 0 is the spinner and page 1 the content; _setLoading maps loading to these two indices,
    // so the order they are added in matters.
    _pages = new QStackedWidget(this);
    auto* loadingPage = new QWidget(_pages);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    auto* spinner = new BusySpinner(32, loadingPage);
    spinner->setObjectName(QStringLiteral("onboardingLoading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _pages->addWidget(loadingPage);
    _pages->addWidget(
        centredScrollColumn(_buildContent(), QStringLiteral("onboarding"), QMargins(16, 0, 16, 0), _pages));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A replay is opened over another screen and may be left as it came, the profile untouched;
    // the first run has nowhere to go back to.
    if (_replayParameter == QLatin1String("1")) {
        auto* appBar = new AppBar(QString(), true, this);
        appBar->setObjectName(QStringLiteral("onboardingAppBar"));
        connect(appBar, &AppBar::backRequested, this, &OnboardingScreen::_leaveReplay);
        layout->addWidget(appBar);
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, &OnboardingScreen::_leaveReplay);
    }
    layout->addWidget(_pages, 1);
    // The form starts hidden and the spinner shown, and isLoading stays true, until _loadExisting
    // has decided what to display.
    _setProfileFormShown(false);
    _setLoading(true);
}

QWidget* OnboardingScreen::_buildContent() {
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(12);

    auto* header = new CardFrame(content);
    header->setObjectName(QStringLiteral("onboardingHeaderCard"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    auto* icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("onboardingIcon"));
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 28px;")
                            .arg(appColors().primaryContainer.name()));
    icon->setPixmap(appIcon(AppIcon::Dashboard, appColors().primary).pixmap(30, 30));
    headerLayout->addWidget(icon, 0, Qt::AlignCenter);
    _title = new LongPressLabel(header);
    _title->setObjectName(QStringLiteral("onboardingTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setText(QStringLiteral("تطبيق Velmora"));
    _title->setAlignment(Qt::AlignCenter);
    setFontSize(_title, 22, QFont::Bold);
    // A long press on the title reveals the profile form even when a stored profile would keep it
    // hidden, so the details can be edited; once shown, _saveAndGo validates them.
    _actions->connectGuarded(_title, &LongPressLabel::longPressed, this,
                             [this] { _setProfileFormShown(true); });
    headerLayout->addWidget(_title);
    _campLine = plainLabel(QStringLiteral("onboardingCampLine"), header, Qt::AlignCenter);
    _campLine->hide();
    headerLayout->addWidget(_campLine);
    column->addWidget(header);

    auto* description = new CardFrame(content);
    description->setObjectName(QStringLiteral("onboardingDescriptionCard"));
    auto* descriptionLayout = new QVBoxLayout(description);
    descriptionLayout->setContentsMargins(20, 10, 20, 10);
    descriptionLayout->addWidget(appDescription(QStringLiteral("onboardingDescription"), description));
    column->addWidget(description);

    _profileForm = new QWidget(content);
    _profileForm->setObjectName(QStringLiteral("onboardingProfileForm"));
    auto* formLayout = new QVBoxLayout(_profileForm);
    formLayout->setContentsMargins(0, 0, 0, 0);
    const ProfileFields fields = addProfileFields(formLayout, QStringLiteral("onboarding"), _profileForm);
    _camp = fields.camp;
    _delegate = fields.delegate;
    _mobile = fields.mobile;
    _camp->setPlaceholderText(QStringLiteral("اسم المخيم (مثال: مخيم عائدون)"));
    _delegate->setPlaceholderText(QStringLiteral("اسم المندوب (مثال: أبو أحمد)"));
    _mobile->setPlaceholderText(QStringLiteral("رقم الجوال"));
    // Each edit of the camp field refreshes the camp line under the title.
    connect(_camp, &QLineEdit::textChanged, this, &OnboardingScreen::_updateCampLine);
    column->addWidget(_profileForm);

    QLabel* version = plainLabel(QStringLiteral("onboardingVersion"), content, Qt::AlignCenter);
    version->setText(QStringLiteral("الإصدار 2.0"));
    column->addWidget(version);

    _startButton = roleButton(QStringLiteral("onboardingStartButton"), QStringLiteral("ابدأ"),
                              ButtonRole::Filled, content);
    _startButton->setIcon(appIcon(AppIcon::ChevronLeft, appColors().onPrimary));
    _actions->connectGuarded(_startButton, &QPushButton::clicked, this, [this] { _finish(); });
    // While the finishing action is busy the start button is disabled; together with the isBusy
    // check in _finish this keeps a second tap from saving twice.
    _actions->onBusyChanged(_finishing, this,
                            [this](bool busy) { _startButton->setEnabled(!busy); });
    column->addWidget(_startButton);
    column->addStretch();
    return content;
}

void OnboardingScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show starts the load; hiding and showing the screen again neither reloads nor
    // re-routes.
    if (_started) {
        return;
    }
    _started = true;
    // Queued so that the show completes and the spinner is painted before the preferences are
    // read; guarded so the call does nothing once the screen is gone.
    QMetaObject::invokeMethod(this, _actions->guarded(this, [this] { _loadExisting(); }),
                              Qt::QueuedConnection);
}

// A profile that cannot be read is asked for again: the form shows with what the fields hold.
void OnboardingScreen::_loadExisting() {
    _actions->quietly([this] {
        // _replay is set only here, so isReplay reads false until the load has run.
        _replay = _replayParameter == QLatin1String("1");
        const AppProfilePrefs prefs = _container.read(appProfilePrefsProvider);
        const QString camp = prefs.getCampName().value_or(QString());
        const QString delegate = prefs.getDelegateName().value_or(QString());
        const QString mobile = prefs.getMobileName().value_or(QString());
        const bool hasProfile = prefs.hasProfile();
        const bool passed = _container.read(firstRunPrefsProvider).hasPassedSplash();
        // All four must hold to skip this screen: the first run passed, a profile stored, a
        // non-blank mobile, and no replay. If any fails, the stored values fill the fields and the
        // form is shown only for a replay or a missing profile.
        if (passed && hasProfile && !mobile.trimmed().isEmpty() && !_replay) {
            // After the next frame; the loading indicator stays until then.
            QMetaObject::invokeMethod(
                this,
                _actions->guarded(
                    this,
                    [this] {
                        _container.read(appRouterProvider)->go(QLatin1String(kNextLocation));
                    }),
                Qt::QueuedConnection);
            return;
        }
        _camp->setText(camp);
        _delegate->setText(delegate);
        _mobile->setText(mobile);
        _startButton->setText(_replay ? QStringLiteral("بدء الشرح") : QStringLiteral("ابدأ"));
        _setProfileFormShown(_replay || !hasProfile);
        _setLoading(false);
    }, [this] {
        _setLoading(false);
        _setProfileFormShown(true);
    });
}

void OnboardingScreen::_finish() {
    // A tap that arrives while a finish is still running is ignored.
    if (isBusy()) {
        return;
    }
    // Running under _finishing marks the action busy for its whole run, which disables the start
    // button through onBusyChanged.
    _actions->guard(_finishing, this, [this] { _saveAndGo(); });
}

void OnboardingScreen::_saveAndGo() {
    const QString camp = _camp->text().trimmed();
    const QString delegate = _delegate->text().trimmed();
    const QString typed = _mobile->text().trimmed();
    // The fields are checked only while the form is shown; with the form hidden, the values loaded
    // into the fields are saved as they stand.
    if (_profileFormShown && (camp.isEmpty() || delegate.isEmpty() || typed.isEmpty())) {
        MessageBar::show(this, QStringLiteral("اكتب اسم المخيم واسم المندوب ورقم/اسم الجوال أولاً."));
        return;
    }
    // Digits are normalised before validation and before saving, so the stored mobile is always
    // the normalised text.
    const QString mobile = normalizeDigits(typed);
    if (_profileFormShown && !isValidProfileMobile(mobile)) {
        MessageBar::show(this, QStringLiteral("رقم الجوال غير صالح. أدخل من 9 إلى 15 رقم."));
        return;
    }
    // The profile is saved and the first-run flag set before navigating, so a later load with a
    // non-blank mobile and no replay skips this screen.
    _container.read(appProfilePrefsProvider).saveProfile(camp, delegate, mobile);
    _container.read(firstRunPrefsProvider).markSplashPassed();
    _container.read(appRouterProvider)->go(QLatin1String(kNextLocation));
}

void OnboardingScreen::_leaveReplay() {
    // Goes back without saving anything; it is reachable only in a replay, where the bar and the
    // Escape shortcut exist.
    _actions->guard(this, [this] { _container.read(appRouterProvider)->back(); });
}

void OnboardingScreen::_setLoading(bool loading) {
    _loading = loading;
    _pages->setCurrentIndex(loading ? 0 : 1);
}

void OnboardingScreen::_setProfileFormShown(bool shown) {
    _profileFormShown = shown;
    _profileForm->setVisible(shown);
}

bool OnboardingScreen::isBusy() const {
    return _actions->isBusy(_finishing);
}

// A camp made only of spaces counts as empty and hides the line.
void OnboardingScreen::_updateCampLine() {
    const QString camp = _camp->text().trimmed();
    _campLine->setText(labelledValue(QStringLiteral("المخيم: "), camp));
    _campLine->setVisible(!camp.isEmpty());
}
