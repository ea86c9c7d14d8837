/*
 * Builds the start screen: a header card with a drawn logo, a long-pressable title and a camp
 * line, a description card, the profile form and the start button, all in a centred scroll column.
 * After the constructor, bootstrap runs on a queued call and fills the form from the stored
 * profile. The form is shown only while a field is missing, and the screen navigates at once if
 * the profile is complete and the first run was already marked passed. Start, Enter or Return
 * validates and saves a shown form, marks the splash passed and navigates through goNextOnce,
 * which asks the router at most once. A long press on the title reopens the form with the stored
 * values.
 */
#include "src/features/splash/presentation/splash_screen.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/preferences_providers.h"
#include "src/core/services/profile_checks.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/digits.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/long_press_label.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/widgets/text_block.h"
#include "src/features/splash/presentation/app_description.h"
#include "src/features/splash/presentation/profile_fields.h"

namespace {

const QString kTitle = QStringLiteral("تطبيق Velmora");
const QString kCampLinePrefix = QStringLiteral("المخيم: ");
const QString kEditHint = QStringLiteral("يمكنك تعديل الاسمَين ثم الضغط على \"ابدأ\" للحفظ");
const QString kCampMissing = QStringLiteral("اكتب اسم المخيم");
const QString kDelegateMissing = QStringLiteral("اكتب اسم المندوب");
const QString kMobileMissing = QStringLiteral("اكتب رقم الجوال");
const QString kMobileInvalid = QStringLiteral("رقم الجوال غير صالح. أدخل من 9 إلى 15 رقم.");
const QString kSaved = QStringLiteral("تم الحفظ");

constexpr int kContentWidth = 560;
constexpr int kLogoSize = 48;

// The dynamic "card" property lets style sheets select these frames.
QFrame* card(const QString& objectName, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("card", true);
    return frame;
}

// A tent under a roof line, drawn rather than lettered: no font is needed for it.
QPixmap logoPixmap(int size, qreal ratio) {
    const AppColors& colors = appColors();
    // The pixmap is made in device pixels and tagged with the ratio, so it paints at `size`
    // logical pixels and stays sharp; size 48 at ratio 2 gives a 96 × 96 pixmap.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.primaryContainer);
    // Paint order matters: the disc, then the tent in the primary colour, then a smaller triangle
    // in the disc colour over the tent's foot.
    painter.drawEllipse(QRectF(0, 0, size, size));
    const qreal s = size;
    painter.setBrush(colors.primary);
    painter.drawPolygon(QPolygonF{QPointF(s * 0.5, s * 0.24), QPointF(s * 0.78, s * 0.7),
                                  QPointF(s * 0.22, s * 0.7)});
    painter.setBrush(colors.primaryContainer);
    painter.drawPolygon(QPolygonF{QPointF(s * 0.5, s * 0.46), QPointF(s * 0.6, s * 0.7),
                                  QPointF(s * 0.4, s * 0.7)});
    return pixmap;
}

// The forward arrow of a left-to-right layout, in the filled button's text colour.
QIcon forwardArrowIcon(int size, qreal ratio) {
    const AppColors& colors = appColors();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke scales with the icon: size 18 gives a pen 2 logical pixels wide.
    painter.setPen(QPen(colors.onPrimary, size / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal s = size;
    painter.drawLine(QPointF(s * 0.2, s * 0.5), QPointF(s * 0.8, s * 0.5));
    // The arrowhead's tip meets the shaft's end at 0.8 of the width.
    painter.drawPolyline(QPolygonF{QPointF(s * 0.52, s * 0.22), QPointF(s * 0.8, s * 0.5),
                                   QPointF(s * 0.52, s * 0.78)});
    return QIcon(pixmap);
}

}  // namespace

SplashScreen::SplashScreen(vprov::ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      prefs_(container.read(appProfilePrefsProvider)),
      firstRun_(container.read(firstRunPrefsProvider)),
      actions_(new ScreenActionRunner(this, vasync::FailureForm::Whole)) {
    setObjectName(QStringLiteral("splashScreen"));
    setAutoFillBackground(true);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("splashContent"));
    content->setMaximumWidth(kContentWidth);
    auto* column = new QVBoxLayout(content);
    // Tight enough that the whole form and "ابدأ" show in a 1280 × 720 window without scrolling.
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);
    // The column goes into its scroll area while still empty: the scroll area measures its widget
    // at once, and a filled column would be polished and laid out here, then again once the
    // screen is placed.
    QScrollArea* scroll =
        centredScrollColumn(content, QStringLiteral("splash"), QMargins(16, 0, 16, 0), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    column->addWidget(buildHeaderCard());
    column->addWidget(buildDescriptionCard());
    column->addWidget(buildProfileForm());

    startButton_ = roleButton(QStringLiteral("splashStartButton"), QStringLiteral("ابدأ"),
                              ButtonRole::Filled, content);
    // The icon is drawn for this widget's current device pixel ratio.
    startButton_->setIcon(forwardArrowIcon(18, devicePixelRatioF()));
    connect(startButton_, &QPushButton::clicked, this,
            [this] { actions_->guard(this, [this] { onStartPressed(); }); });
    column->addWidget(startButton_);
    column->addStretch();

    // The form stays hidden until bootstrap knows whether the stored profile is complete, so a
    // returning user who passes straight on never sees it.
    setProfileFormShown(false);
    // Started, not awaited: the first reads come back on a later turn of the event loop, after
    // the router has placed this screen.
    QMetaObject::invokeMethod(
        this, [this] { actions_->guard(this, [this] { bootstrap(); }); }, Qt::QueuedConnection);
}

QWidget* SplashScreen::buildHeaderCard() {
    QFrame* header = card(QStringLiteral("splashHeaderCard"), this);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(2);

    auto* logo = new QLabel(header);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setPixmap(logoPixmap(kLogoSize, devicePixelRatioF()));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);

    title_ = new LongPressLabel(header);
    title_->setObjectName(QStringLiteral("splashTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setText(kTitle);
    title_->setAlignment(Qt::AlignCenter);
    setFontSize(title_, 22, QFont::Bold);
    connect(title_, &LongPressLabel::longPressed, this,
            [this] { actions_->guard(this, [this] { onTitleLongPress(); }); });
    layout->addWidget(title_);

    // The line starts hidden and holds only the prefix; updateCampLine fills it in.
    campLine_ = plainLabel(QStringLiteral("splashCampLine"), header, Qt::AlignCenter);
    // The line keeps its place while it has nothing to say, so the first letter typed into the
    // camp field moves nothing below it.
    QSizePolicy keepPlace = campLine_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    campLine_->setSizePolicy(keepPlace);
    campLine_->setText(kCampLinePrefix);
    campLine_->hide();
    layout->addWidget(campLine_);
    return header;
}

QWidget* SplashScreen::buildDescriptionCard() {
    QFrame* description = card(QStringLiteral("splashDescriptionCard"), this);
    auto* layout = new QVBoxLayout(description);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->addWidget(appDescription(QStringLiteral("splashDescription"), description));
    return description;
}

QWidget* SplashScreen::buildProfileForm() {
    profileForm_ = card(QStringLiteral("splashProfileForm"), this);
    auto* layout = new QVBoxLayout(profileForm_);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(2);
    const ProfileFields fields = addProfileFields(layout, QStringLiteral("splash"), profileForm_);
    campField_ = fields.camp;
    delegateField_ = fields.delegate;
    mobileField_ = fields.mobile;
    // setText in bootstrap and onTitleLongPress also emits textChanged when the text differs, so
    // the stored camp appears in the header without typing.
    connect(campField_, &QLineEdit::textChanged, this, &SplashScreen::updateCampLine);
    return profileForm_;
}

void SplashScreen::bootstrap() {
    // Any of the three may be missing; a missing one leaves its field empty.
    const std::optional<QString> camp = prefs_.getCampName();
    const std::optional<QString> delegate = prefs_.getDelegateName();
    const std::optional<QString> mobile = prefs_.getMobileName();
    campField_->setText(camp.value_or(QString()));
    delegateField_->setText(delegate.value_or(QString()));
    mobileField_->setText(mobile.value_or(QString()));
    // Complete means all three are stored; an empty stored string still counts as present here.
    const bool complete = camp && delegate && mobile;
    setProfileFormShown(!complete);
    // Passing straight on needs both conditions. Otherwise the screen waits for start, with the
    // form shown only if something is missing.
    if (firstRun_.hasPassedSplash() && complete) {
        goNextOnce();
    }
}

void SplashScreen::goNextOnce() {
    // Bootstrap, a click and Enter can all arrive here. The flag, which is never reset, keeps the
    // router from being asked twice.
    if (navigating_) {
        return;
    }
    navigating_ = true;
    container_.read(appRouterProvider)->go(QString::fromLatin1(kNextLocation));
}

void SplashScreen::onStartPressed() {
    // With the form hidden, the stored profile stands as it is, and start only marks the splash
    // passed and navigates.
    if (showProfileForm_) {
        const QString camp = campField_->text().trimmed();
        const QString delegate = delegateField_->text().trimmed();
        const QString mobile = mobileField_->text().trimmed();
        // Checks run in field order and stop at the first failure, so only one message shows and
        // nothing is saved or marked.
        if (camp.isEmpty()) {
            showMessage(kCampMissing);
            return;
        }
        if (delegate.isEmpty()) {
            showMessage(kDelegateMissing);
            return;
        }
        if (mobile.isEmpty()) {
            showMessage(kMobileMissing);
            return;
        }
        // The mobile number is validated and stored in its normalizeDigits form, not as typed.
        const QString folded = normalizeDigits(mobile);
        if (!isValidProfileMobile(folded)) {
            showMessage(kMobileInvalid);
            return;
        }
        // The form is saved, then hidden, and the confirmation shows just before navigation.
        prefs_.saveProfile(camp, delegate, folded);
        setProfileFormShown(false);
        showMessage(kSaved);
    }
    // This also runs when the form was hidden, so later starts can pass straight on.
    firstRun_.markSplashPassed();
    goNextOnce();
}

void SplashScreen::onTitleLongPress() {
    // The fields are reloaded from storage, dropping unsaved edits, so the form shows exactly what
    // is kept.
    campField_->setText(prefs_.getCampName().value_or(QString()));
    delegateField_->setText(prefs_.getDelegateName().value_or(QString()));
    mobileField_->setText(prefs_.getMobileName().value_or(QString()));
    setProfileFormShown(true);
    showMessage(kEditHint);
}

// Enter in a field of the form or on "ابدأ" starts as the button does: neither takes the key, so
// it comes up to the screen. A held key starts once.
void SplashScreen::keyPressEvent(QKeyEvent* event) {
    // Any key other than Return or Enter goes to the base handler.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepting the key stops it from travelling further up to the parents.
    event->accept();
    if (!event->isAutoRepeat()) {
        actions_->guard(this, [this] { onStartPressed(); });
    }
}

void SplashScreen::setProfileFormShown(bool shown) {
    // The flag and the visibility change together, because onStartPressed reads the flag to decide
    // whether to validate.
    showProfileForm_ = shown;
    profileForm_->setVisible(shown);
}

void SplashScreen::updateCampLine() {
    // Whitespace alone counts as empty and hides the line; " North " shows the prefix followed by
    // "North".
    const QString camp = campField_->text().trimmed();
    campLine_->setText(kCampLinePrefix + camp);
    campLine_->setVisible(!camp.isEmpty());
}

void SplashScreen::showMessage(const QString& text) {
    MessageBar::show(this, text);
}
