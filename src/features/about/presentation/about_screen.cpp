/*
 * Builds the about page as a scrolling column of cards under an app bar: a head card with the
 * name, version and summary, three fixed text cards, and a contact card that is drawn from the app
 * settings only when they give some way to reach support. cardLayout and line give every card the
 * same margins and every text the same alignment and font. The bar's back button and the chat
 * button both go through the screen's action runner. The chat button reads the settings again when
 * it is pressed, so the link it opens is the one set at that moment, not at construction.
 */
#include "src/features/about/presentation/about_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/launcher/url_launcher.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/app_settings_providers.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"

namespace {

// The layout is made with the frame as its parent, so the frame owns it, and every card gets
// margins of 16 by 14 with a spacing of 8.
QVBoxLayout* cardLayout(CardFrame* frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    return layout;
}

// Gives a label aligned for right-to-left text. Size and weight default to 14 and normal; titles
// pass 16 or 18 with bold.
QLabel* line(const QString& objectName, const QString& text, QWidget* parent, int size = 14,
             QFont::Weight weight = QFont::Normal) {
    QLabel* label = textLabel(objectName, text, parent);
    label->setAlignment(kArabicAlignment);
    setFontSize(label, size, weight);
    return label;
}

}  // namespace

AboutScreen::AboutScreen(vprov::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _container(container), _actions(new ScreenActionRunner(this)) {
    setObjectName(QStringLiteral("aboutScreen"));
    // The cards go into this inner widget, which centredScrollColumn wraps later; the screen's own
    // layout holds only the bar and that scroll column.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(12);

    auto* head = new CardFrame(content);
    head->setObjectName(QStringLiteral("aboutHeadCard"));
    QVBoxLayout* headLayout = cardLayout(head);
    headLayout->addWidget(line(QStringLiteral("aboutName"), QStringLiteral("Velmora"), head, 18,
                               QFont::Bold));
    headLayout->addWidget(line(QStringLiteral("aboutVersion"), QStringLiteral("الإصدار 1.0.0"), head));
    headLayout->addWidget(line(
        QStringLiteral("aboutSummary"),
        QStringLiteral("تطبيق محلي لإدارة بيانات العائلات والمساعدات، يعمل دون إنترنت مع استيراد/تصدير Excel، رسائل جماعية، ونسخ احتياطي."),
        head));
    column->addWidget(head);
    column->addWidget(_sectionCard(
        QStringLiteral("نحترم خصوصيتك ولا نشارك بياناتك مع أي طرف ثالث. كل البيانات تبقى محليًا على جهازك."),
        QStringLiteral("سياسة الخصوصية"), QStringLiteral("aboutPrivacyCard")));
    column->addWidget(_sectionCard(
        QStringLiteral("باستخدام هذا التطبيق فأنتِ/أنت توافق على عدم إساءة استخدام البيانات والالتزام بالقوانين المحلية."),
        QStringLiteral("شروط الاستخدام"), QStringLiteral("aboutTermsCard")));
    column->addWidget(_sectionCard(
        QStringLiteral("• التخزين: للنسخ الاحتياطي والاستيراد/التصدير.\n• الرسائل: لإرسال رسائل جماعية اختيارية.\n• الإنترنت: اختياري للتحديث/المزامنة لاحقًا."),
        QStringLiteral("الأذونات"), QStringLiteral("aboutPermissionsCard")));
    // _contactCard returns null when the settings give no way to reach support, so in that case no
    // card is added.
    if (QWidget* contact = _contactCard()) {
        column->addWidget(contact);
    }
    // The stretch keeps the cards at the top when the column is shorter than the view.
    column->addStretch();

    auto* appBar = new AppBar(QStringLiteral("عن التطبيق"), true, this);
    appBar->setObjectName(QStringLiteral("aboutAppBar"));
    // The router is read from the container at each press; the screen does not hold it.
    _actions->connectGuarded(appBar, &AppBar::backRequested, this,
                             [this] { _container.read(appRouterProvider)->back(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(appBar);
    // Stretch factor 1 gives the scroll column all the height left under the bar.
    layout->addWidget(
        centredScrollColumn(content, QStringLiteral("about"), QMargins(16, 0, 16, 0), this), 1);
}

// The label names are built from the card's own name. For example, "aboutPrivacyCard" gives
// "aboutPrivacyCardTitle" and "aboutPrivacyCardBody".
QWidget* AboutScreen::_sectionCard(const QString& body, const QString& title,
                                   const QString& objectName) {
    auto* frame = new CardFrame(this);
    frame->setObjectName(objectName);
    QVBoxLayout* layout = cardLayout(frame);
    layout->addWidget(line(objectName + QStringLiteral("Title"), title, frame, 16, QFont::Bold));
    layout->addWidget(line(objectName + QStringLiteral("Body"), body, frame));
    return frame;
}

// Only what the settings give is offered: no e-mail line without an address, no button
// without a chat link, and no card at all when none of the three is set.
QWidget* AboutScreen::_contactCard() {
    const AppSettings settings = _container.read(appSettingsProvider);
    // Only whether a chat link exists matters here. The link itself is read again when the button
    // is pressed.
    const bool chat = settings.supportChatUrl(QString()).has_value();
    if (settings.supportEmail().isEmpty() && settings.supportPhone().isEmpty() && !chat) {
        return nullptr;
    }
    auto* frame = new CardFrame(this);
    frame->setObjectName(QStringLiteral("aboutContactCard"));
    QVBoxLayout* layout = cardLayout(frame);
    layout->addWidget(line(QStringLiteral("aboutContactTitle"), QStringLiteral("تواصل معنا"), frame,
                           16, QFont::Bold));
    // Each line that is present starts with a newline, so the heading is followed by one line per
    // contact way. With only a phone set, the text is the heading, a newline, then the phone.
    QString text;
    if (!settings.supportEmail().isEmpty()) {
        text += QStringLiteral("\n📧 ") + settings.supportEmail();
    }
    if (!settings.supportPhone().isEmpty()) {
        text += QStringLiteral("\n📞 ") + settings.supportPhone();
    }
    if (!text.isEmpty()) {
        QLabel* contact = line(QStringLiteral("aboutContactText"),
                               QStringLiteral("للاستفسار والدعم:") + text, frame);
        // The text is selectable, so the address or number can be copied; no link activation is
        // turned on.
        contact->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(contact);
    }
    if (chat) {
        QPushButton* button = roleButton(QStringLiteral("aboutWhatsappButton"),
                                         QStringLiteral("مراسلة عبر واتساب"), ButtonRole::Outlined,
                                         frame);
        // The slot is a member of the screen, so clicks stop being delivered once the screen is
        // destroyed.
        connect(button, &QPushButton::clicked, this, &AboutScreen::_openWhatsapp);
        layout->addWidget(button, 0, Qt::AlignRight);
    }
    return frame;
}

void AboutScreen::_openWhatsapp() {
    // The settings may have changed since the card was built. If the link is now gone, the failure
    // message is shown and nothing is launched.
    _actions->guard(this, [this] {
        const std::optional<QUrl> url = _container.read(appSettingsProvider).supportChatUrl(QString());
        if (!url) {
            MessageBar::show(this, QStringLiteral("تعذّر فتح واتساب"));
            return;
        }
        // One message serves both failure ways: the launcher answering false, and the run's own
        // failure callback.
        const auto notOpened = [this] { MessageBar::show(this, QStringLiteral("تعذّر فتح واتساب")); };
        _actions->run(
            _container.read(urlLauncherProvider)->launch(*url), this,
            [notOpened](bool opened) {
                if (!opened) {
                    notOpened();
                }
            },
            QString(), notOpened);
    });
}
