/*
 * Builds the settings tab: a profile card on top, then three cards of tiles for data, help and a
 * sensitive delete, all in a centred scrolling column, with an app bar unless embedded. Most tiles
 * push router locations; the update tile runs one update check at a time, and the delete tile asks
 * for two confirmations before emptying the register tables. The profile card listens to a
 * provider that reads the stored profile once. Saving in the edit dialog, and every showEvent,
 * invalidates that provider so the card refills. Actions go through _actions->guard or run.
 */
#include "src/features/settings/presentation/settings_screen.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/async/when_finished.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/preferences_providers.h"
#include "src/core/services/profile_checks.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/digits.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/confirm_dialog.h"
#include "src/core/widgets/dialog_barrier.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/widgets/screen_update_prompt.h"
#include "src/core/utils/bidi_text.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/settings/application/clear_all_data.h"
#include "src/features/settings/presentation/settings_tile.h"
#include "src/features/splash/presentation/profile_fields.h"

namespace {

// A red used for both the title and the tile of the sensitive section.
const QColor kSensitive(0xC6, 0x28, 0x28);

// The profile as the card shows it; the empty text for a value not stored.
struct SettingsProfileSummary {
    QString campName;
    QString delegateName;
    QString mobile;
};

// Read, not watched: the profile dialog invalidates it after a save, so the card reads again.
const vprov::FutureProvider<SettingsProfileSummary> _settingsProfileSummaryProvider(
    "_settingsProfileSummaryProvider", [](vprov::Ref& ref) {
        // The prefs are read once per evaluation; a stored value that is absent becomes empty
        // text.
        const AppProfilePrefs prefs = ref.read(appProfilePrefsProvider);
        return QtFuture::makeReadyFuture(SettingsProfileSummary{
            prefs.getCampName().value_or(QString()), prefs.getDelegateName().value_or(QString()),
            prefs.getMobileName().value_or(QString())});
    });

QString orText(const std::optional<QString>& value) {
    return value.value_or(QString());
}

CardFrame* card(const QString& objectName, QWidget* parent) {
    auto* frame = new CardFrame(parent);
    frame->setObjectName(objectName);
    return frame;
}

}  // namespace

SettingsScreen::SettingsScreen(vprov::ProviderContainer& container, bool embedded,
                               QWidget* parent)
    : QWidget(parent),
      _container(container),
      _embedded(embedded),
      _actions(new ScreenActionRunner(this, vasync::FailureForm::Whole)) {
    setObjectName(QStringLiteral("settingsScreen"));

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("settingsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 24);
    column->setSpacing(16);
    column->addWidget(_profileSummaryCard());

    // Import, backup and restore all open the same import and export screen; only export has its
    // own route.
    const QString importExport = QStringLiteral("/settings-import-export");
    auto* importTile = _settingsTile(QStringLiteral("settingsImportTile"), AppIcon::Add,
                                     QStringLiteral("استيراد من Excel"),
                                     QStringLiteral("تنزيل نموذج جاهز أو استيراد ملف عائلات ") +
                                         ltrIsolate(QStringLiteral("(.xlsx)")),
                                     false);
    auto* exportTile = _settingsTile(QStringLiteral("settingsExportTile"), AppIcon::Filter,
                                     QStringLiteral("تصدير إلى Excel"),
                                     QStringLiteral("حفظ نسخة قابلة للمراجعة والمشاركة"), false);
    auto* backupTile = _settingsTile(QStringLiteral("settingsBackupTile"), AppIcon::CheckCircle,
                                     QStringLiteral("حفظ نسخة احتياطية"),
                                     QStringLiteral("إنشاء نسخة أمان من بيانات التطبيق"), false);
    auto* restoreTile = _settingsTile(QStringLiteral("settingsRestoreTile"), AppIcon::Tune,
                                      QStringLiteral("استعادة نسخة احتياطية كاملة"),
                                      QStringLiteral("استرجاع البيانات من نسخة محفوظة سابقاً"),
                                      false);
    connect(importTile, &QPushButton::clicked, this, [this, importExport] { _push(importExport); });
    connect(exportTile, &QPushButton::clicked, this,
            [this] { _push(QStringLiteral("/settings-export")); });
    connect(backupTile, &QPushButton::clicked, this, [this, importExport] { _push(importExport); });
    connect(restoreTile, &QPushButton::clicked, this, [this, importExport] { _push(importExport); });
    column->addWidget(_settingsSection(QStringLiteral("settingsDataSection"),
                                       QStringLiteral("البيانات والنسخ الاحتياطي"),
                                       {importTile, exportTile, backupTile, restoreTile}, false));

    auto* guideTile = _settingsTile(QStringLiteral("settingsGuideTile"), AppIcon::Dashboard,
                                    QStringLiteral("شرح استخدام التطبيق للمناديب"),
                                    QStringLiteral("إعادة عرض شاشة الشرح وبيانات البداية"), false);
    auto* updateTile = _settingsTile(QStringLiteral("settingsUpdateTile"), AppIcon::Search,
                                     QStringLiteral("فحص التحديثات"),
                                     QStringLiteral("التأكد من توفر نسخة أحدث للتطبيق"), false);
    auto* aboutTile = _settingsTile(QStringLiteral("settingsAboutTile"), AppIcon::Settings,
                                    QStringLiteral("عن التطبيق"),
                                    QStringLiteral("معلومات عامة وبيانات الإصدار"), false);
    connect(guideTile, &QPushButton::clicked, this,
            [this] { _push(QStringLiteral("/onboarding?replay=1")); });
    connect(updateTile, &QPushButton::clicked, this, &SettingsScreen::_checkUpdates);
    connect(aboutTile, &QPushButton::clicked, this, [this] { _push(QStringLiteral("/about")); });
    column->addWidget(_settingsSection(QStringLiteral("settingsHelpSection"),
                                       QStringLiteral("المساعدة والتشغيل"),
                                       {guideTile, updateTile, aboutTile}, false));

    auto* deleteTile = _settingsTile(QStringLiteral("settingsDeleteAllTile"), AppIcon::Delete,
                                     QStringLiteral("حذف كل البيانات"),
                                     QStringLiteral("حذف جميع العائلات والأفراد والمساعدات من هذا الجهاز"),
                                     true);
    connect(deleteTile, &QPushButton::clicked, this, &SettingsScreen::_confirmClearAllData);
    column->addWidget(_settingsSection(QStringLiteral("settingsSensitiveSection"),
                                       QStringLiteral("إجراءات حساسة"), {deleteTile}, true));
    column->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An embedded screen sits inside another page and gets no app bar, so back navigation is left
    // to that page.
    if (!_embedded) {
        auto* appBar = new AppBar(QStringLiteral("الإعدادات"), true, this);
        appBar->setObjectName(QStringLiteral("settingsAppBar"));
        _actions->connectGuarded(appBar, &AppBar::backRequested, this,
                                 [this] { _container.read(appRouterProvider)->back(); });
        layout->addWidget(appBar);
    }
    layout->addWidget(
        centredScrollColumn(content, QStringLiteral("settings"), QMargins(16, 0, 16, 0), this), 1);
    // The listener is set up last, once the card's labels exist for its callback to fill.
    _actions->guard(this, [this] { _listenToProfileSummary(); });
}

bool SettingsScreen::isCheckingUpdates() const {
    // An invalid future means no check has started yet.
    return _updateCheck.isValid() && !_updateCheck.isFinished();
}

// Another screen (the onboarding replay) may have changed the profile while this tab stayed.
void SettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Invalidating makes the listened provider read the stored profile again.
    _actions->guard(this, [this] { _container.invalidate(_settingsProfileSummaryProvider); });
}

QWidget* SettingsScreen::_profileSummaryCard() {
    CardFrame* frame = card(QStringLiteral("settingsProfileCard"), this);
    _profileHeading = plainLabel(QStringLiteral("settingsProfileHeading"), frame);
    setFontSize(_profileHeading, 17, QFont::Bold);
    _profileCamp = plainLabel(QStringLiteral("settingsProfileCamp"), frame);
    // The chip shows loading text until the first value arrives.
    _infoChip = new Chip(QStringLiteral("جاري تحميل البيانات"), Chip::Style::Outlined, frame);
    _infoChip->setObjectName(QStringLiteral("settingsProfileMobile"));
    QToolButton* edit = iconButton(QStringLiteral("settingsProfileEdit"), AppIcon::Edit,
                                   QStringLiteral("تعديل البيانات"), frame);
    _actions->connectGuarded(edit, &QToolButton::clicked, this, [this] { _showProfileDialog(); });

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(_profileHeading);
    texts->addWidget(_profileCamp);
    auto* chipRow = new QHBoxLayout;
    chipRow->addStretch();
    chipRow->addWidget(_infoChip);
    texts->addLayout(chipRow);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 14, 16, 14);
    row->addWidget(edit, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    return frame;
}

void SettingsScreen::_listenToProfileSummary() {
    _profileSub = _container.listen(
        _settingsProfileSummaryProvider,
        [this](const vasync::AsyncValue<SettingsProfileSummary>&,
               const vasync::AsyncValue<SettingsProfileSummary>& next) {
            const SettingsProfileSummary summary =
                next.hasValue() ? next.value() : SettingsProfileSummary{};
            const QString delegate = summary.delegateName.trimmed();
            const QString camp = summary.campName.trimmed();
            const QString mobile = summary.mobile.trimmed();
            _profileHeading->setText(delegate.isEmpty() ? QStringLiteral("بيانات المندوب")
                                                        : delegate);
            _profileCamp->setText(camp.isEmpty()
                                      ? QStringLiteral("لم يتم إدخال بيانات المخيم بعد")
                                      : labelledValue(QStringLiteral("المخيم: "), camp));
            // The chip alone tells loading apart from a value that is absent: no value gives
            // loading text, an empty mobile gives not-registered text.
            _infoChip->setText(!next.hasValue()   ? QStringLiteral("جاري تحميل البيانات")
                               : mobile.isEmpty() ? QStringLiteral("الجوال غير مسجل")
                                                  : mobile);
        },
        true);
}

void SettingsScreen::_showProfileDialog() {
    const AppProfilePrefs prefs = _container.read(appProfilePrefsProvider);
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("settingsProfileDialog"));
    dialog->setWindowTitle(QStringLiteral("بيانات المخيم والمندوب والجوال"));
    // The dialog deletes itself once closed, so nothing else keeps or frees it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFixedWidth(520);

    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    auto* title = plainLabel(QStringLiteral("settingsProfileDialogTitle"), dialog);
    title->setText(QStringLiteral("بيانات المخيم والمندوب والجوال"));
    setFontSize(title, 20, QFont::DemiBold);
    layout->addWidget(title);
    layout->addSpacing(8);
    const ProfileFields fields = addProfileFields(layout, QStringLiteral("settingsProfile"), dialog);
    fields.camp->setText(orText(prefs.getCampName()));
    fields.delegate->setText(orText(prefs.getDelegateName()));
    fields.mobile->setText(orText(prefs.getMobileName()));
    layout->addSpacing(12);
    const DialogButtonRow buttons =
        dialogButtonRow(dialog, {QStringLiteral("settingsProfileClose"), QStringLiteral("إغلاق")},
                        {QStringLiteral("settingsProfileSave"), QStringLiteral("حفظ")});
    layout->addLayout(buttons.layout);
    buttons.cancel->setProperty(MessageBar::kBottomBarProperty, true);

    // The QPointer becomes null if the dialog is gone, so the later checks and the message bar do
    // not reach a deleted widget.
    QPointer<QDialog> guarded(dialog);
    // With the dialog as context, this connection ends when the dialog is deleted.
    connect(buttons.confirm, &QPushButton::clicked, dialog, [this, guarded, fields] {
        _actions->guard(this, [&] {
            const QString camp = fields.camp->text().trimmed();
            const QString delegate = fields.delegate->text().trimmed();
            const QString typed = fields.mobile->text().trimmed();
            // All three fields are required; an empty one leaves the dialog open with a message on
            // it.
            if (camp.isEmpty() || delegate.isEmpty() || typed.isEmpty()) {
                MessageBar::show(guarded, QStringLiteral("اسم المخيم واسم المندوب ورقم الجوال مطلوبة."));
                return;
            }
            // Digits are normalised before checking and saving, so the stored and displayed number
            // is the normalised one.
            const QString mobile = normalizeDigits(typed);
            if (!isValidProfileMobile(mobile)) {
                MessageBar::show(guarded, QStringLiteral("رقم الجوال غير صالح. أدخل من 9 إلى 15 رقم."));
                return;
            }
            _container.read(appProfilePrefsProvider).saveProfile(camp, delegate, mobile);
            // The provider is read, not watched, so this invalidation is what refreshes the card
            // after a save.
            _container.invalidate(_settingsProfileSummaryProvider);
            if (guarded) {
                guarded->accept();
                // The confirmation is shown on the screen, not the dialog, because accept has just
                // closed the dialog.
                MessageBar::show(this, QStringLiteral("تم الحفظ: المخيم: ") + camp +
                                           QStringLiteral(" | المندوب: ") + delegate +
                                           QStringLiteral(" | الجوال: ") + mobile);
            }
        });
    });
    // A press outside closes it without saving, as "إغلاق" and Esc do.
    closeOnPressOutside(dialog);
    dialog->show();
}

void SettingsScreen::_confirmClearAllData() {
    vasync::whenFinished(
        ConfirmDialog::askAsync(this, QStringLiteral("تأكيد الحذف"),
                                QStringLiteral("سيتم حذف جميع البيانات المسجلة من قاعدة البيانات.\nهل أنت متأكد؟"),
                                QStringLiteral("نعم، متأكد"), QStringLiteral("إلغاء"),
                                ConfirmDialog::Kind::Destructive),
        this, [this](const QFuture<bool>& first) {
            // A dialog that returns no result counts as a no, just like cancelling.
            if (first.resultCount() == 0 || !first.result()) {
                return;
            }
            // The second, final question opens only after a yes to the first.
            vasync::whenFinished(
                ConfirmDialog::askAsync(this, QStringLiteral("تأكيد نهائي"),
                                        QStringLiteral("هذا الإجراء لا يمكن التراجع عنه.\nمتابعة الحذف الآن؟"),
                                        QStringLiteral("حذف الآن"), QStringLiteral("رجوع"),
                                        ConfirmDialog::Kind::Destructive),
                this, [this](const QFuture<bool>& second) {
                    if (second.resultCount() > 0 && second.result()) {
                        // The guard prefixes any failure message with the delete-failed text.
                        _actions->guard(this, [this] { _clearAllData(); },
                                        QStringLiteral("فشل حذف البيانات: "));
                    }
                });
        });
}

void SettingsScreen::_clearAllData() {
    // While another action runs, a further delete request is dropped.
    if (_actions->isBusy()) {
        return;
    }
    const std::shared_ptr<AppDatabase> db = _container.read(appDatabaseProvider);
    _actions->run(
        clearAllRegisterData(*db), this,
        [this] { MessageBar::show(this, QStringLiteral("تم حذف كل البيانات بنجاح.")); },
        QStringLiteral("فشل حذف البيانات: "));
}

void SettingsScreen::_checkUpdates() {
    // One check at a time: a second click while one runs would stack a second dialog.
    if (isCheckingUpdates()) {
        return;
    }
    // The future is kept so isCheckingUpdates can tell later clicks that a check is still running.
    _actions->guard(this, [this] { _updateCheck = checkForUpdatesOn(_container, this, true); });
}

QWidget* SettingsScreen::_settingsSection(const QString& objectName, const QString& title,
                                          const QList<SettingsTile*>& tiles, bool sensitive) {
    CardFrame* frame = card(objectName, this);
    const QColor color = sensitive ? kSensitive : appColors().primary;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 12, 4, 8);
    layout->setSpacing(0);
    auto* header = plainLabel(objectName + QStringLiteral("Title"), frame);
    header->setText(title);
    setFontSize(header, 16, QFont::Bold);
    // The colour goes through a style sheet, so the title is red in the sensitive section and
    // primary elsewhere.
    header->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    auto* headerIcon = new QLabel(frame);
    // The sensitive section carries the delete icon and the others carry the settings icon, tinted
    // like the title.
    headerIcon->setPixmap(appIcon(sensitive ? AppIcon::Delete : AppIcon::Settings, color).pixmap(20, 20));
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(12, 0, 12, 8);
    headerRow->setSpacing(6);
    headerRow->addStretch();
    headerRow->addWidget(header);
    headerRow->addWidget(headerIcon);
    layout->addLayout(headerRow);
    for (int i = 0; i < tiles.size(); ++i) {
        // A divider goes only between tiles, so one tile gets none and three tiles get two.
        if (i > 0) {
            auto* divider = new QFrame(frame);
            divider->setFrameShape(QFrame::HLine);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(appColors().outlineVariant.name()));
            layout->addWidget(divider);
        }
        // The tiles were created as children of the screen and are moved into this card so they
        // lie inside it.
        tiles[i]->setParent(frame);
        layout->addWidget(tiles[i]);
    }
    return frame;
}

SettingsTile* SettingsScreen::_settingsTile(const QString& objectName, AppIcon icon,
                                            const QString& title, const QString& subtitle,
                                            bool sensitive) {
    // Sensitive tiles get the red colour and the sensitive flag, and all others get the theme's
    // primary colour.
    return new SettingsTile(objectName, icon, title, subtitle,
                            sensitive ? kSensitive : appColors().primary, sensitive, this);
}

void SettingsScreen::_push(const QString& location) {
    // The router is read at click time and the push is guarded like the other actions.
    _actions->guard(this, [this, location] { _container.read(appRouterProvider)->push(location); });
}
