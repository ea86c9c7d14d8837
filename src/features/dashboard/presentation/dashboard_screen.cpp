/*
 * Builds the dashboard: a header, a tabs hint kept hidden unless preferences show it was never
 * dismissed, three counters fed by a live counts subscription, and buttons that navigate through
 * the app router or open the support chat. Construction only lays out the widgets and starts
 * listening to counts. The hint, the announcement and the pending push payload start once, through
 * runFirstFrameSteps, called by the shell or queued after the first show off it. Most slots and
 * steps are wrapped by the screen's ScreenActionRunner through guard, connectGuarded or run.
 * Embedded, a floating button opens a QuickActionsSheet laid over the whole window.
 */
#include "src/features/dashboard/presentation/dashboard_screen.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/async/when_finished.h"
#include "platform/launcher/url_launcher.h"
#include "src/core/errors/failure_line.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/app_settings_providers.h"
#include "src/core/services/preferences_providers.h"
#include "src/core/theme/app_colors.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/centred_scroll_column.h"
#include "src/core/widgets/floating_action_button.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/progress_line.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/widgets/screen_update_prompt.h"
#include "src/core/widgets/state_pages.h"
#include "src/data/local/db/queries/dashboard_counts.h"
#include "src/data/remote/firebase/firebase_providers.h"
#include "src/features/dashboard/presentation/announcement_dialog.h"
#include "src/services/app_announcement_service.h"
#include "src/services/push_messaging_service.h"

namespace {

// An Arabic label with Latin words, signs and brackets, read as one right-to-left run inside the
// left-to-right frame (a right-to-left isolate around it).
QString rightToLeftLine(const QString& text) {
    // U+2067 opens the isolate and U+2069 closes it. Both are invisible, and they must stay
    // paired: an isolate left open runs on to the end of the paragraph.
    return QChar(0x2067) + text + QChar(0x2069);
}

// Card padding shared by the text cards: 16 px at the sides, 14 px at top and bottom, 6 px between
// lines. The frame owns the layout.
QVBoxLayout* cardColumn(CardFrame* frame) {
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(6);
    return layout;
}

// A text line aligned with kArabicAlignment, at the given point size and weight.
QLabel* arabicLine(const QString& objectName, const QString& text, QWidget* parent, int size,
                   QFont::Weight weight = QFont::Normal) {
    QLabel* label = textLabel(objectName, text, parent);
    label->setAlignment(kArabicAlignment);
    setFontSize(label, size, weight);
    return label;
}

// A counter: the count large and bold over its label.
QWidget* counterTile(const QString& objectName, const QString& label, QLabel** value,
                     QWidget* parent) {
    auto* frame = new CardFrame(parent);
    frame->setObjectName(objectName);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 12, 12, 12);
    *value = plainLabel(objectName + QStringLiteral("Value"), frame, Qt::AlignCenter);
    setFontSize(*value, 26, QFont::Bold);
    QLabel* caption = plainLabel(objectName + QStringLiteral("Label"), frame, Qt::AlignCenter);
    caption->setText(label);
    layout->addWidget(*value);
    layout->addWidget(caption);
    return frame;
}

// A modal bottom sheet laid over the whole window: a press outside its panel, or Esc, closes it
// with nothing done; Tab stays among its entries.
class QuickActionsSheet : public QWidget {
  public:
    // A child of the window, not a top-level popup, so covering the window is a matter of
    // geometry. WA_NoMousePropagation keeps the presses it takes from reaching the window behind
    // it. It starts hidden until open.
    explicit QuickActionsSheet(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("dashboardQuickActionsSheet"));
        // Closing deletes the sheet, so _openQuickActionsSheet builds a new one for each open.
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        _panel = new CardFrame(this);
        _panel->setObjectName(QStringLiteral("dashboardQuickActionsPanel"));
        _layout = new QVBoxLayout(_panel);
        _layout->setContentsMargins(16, 16, 16, 16);
        _layout->setSpacing(8);
        // Watches the window's resizes, so that eventFilter can re-place the sheet while it is
        // visible.
        window->installEventFilter(this);
        hide();
    }

    // The shown text is the isolated form of the label. Each entry is recorded in _entries for the
    // Tab cycle in focusNextPrevChild; the caller connects its click.
    QPushButton* addEntry(const QString& objectName, const QString& text) {
        QPushButton* entry = roleButton(objectName, text, ButtonRole::Text, _panel);
        entry->setText(rightToLeftLine(text));
        _layout->addWidget(entry);
        _entries.append(entry);
        return entry;
    }

    void open() {
        // Remembered before the sheet takes focus, so hideEvent can hand focus back. The QPointer
        // turns null if that widget is deleted meanwhile.
        _returnFocus = QApplication::focusWidget();
        show();
        _place();
        // Raised above the window's other children, including any created after the sheet.
        raise();
        // The sheet itself takes the focus, so that no entry looks chosen; Tab reaches them.
        setFocus(Qt::PopupFocusReason);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returns false in every case, so the window still handles its own resize.
        if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) {
            _place();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        // Fills the whole sheet with the scrim colour. The panel, a child, paints over its own
        // part.
        QPainter painter(this);
        painter.fillRect(rect(), appColors().scrim);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepted wherever it lands, so no press reaches the widgets under the scrim. The panel
        // is a direct child, so its geometry is in sheet coordinates, the same as the event
        // position.
        event->accept();
        if (!_panel->geometry().contains(event->position().toPoint())) {
            close();
        }
    }
    // Releases, double clicks and wheel turns over the scrim are swallowed the same way.
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            close();
        }
        // Every key is accepted, so keys other than Esc do not travel on to the screen while the
        // sheet has focus.
        event->accept();
    }
    void hideEvent(QHideEvent* event) override {
        // close() hides the sheet, so focus goes back for every way it closes: Esc, an outside
        // press or a chosen entry.
        QWidget::hideEvent(event);
        if (_returnFocus) {
            _returnFocus->setFocus(Qt::PopupFocusReason);
        }
    }
    bool focusNextPrevChild(bool next) override {
        // Tab is consumed even with no entries, so focus cannot leave the sheet.
        if (_entries.isEmpty()) {
            return true;
        }
        const qsizetype at = _entries.indexOf(focusWidget());
        const qsizetype count = _entries.size();
        // Adding count - 1 steps back without going negative. With 3 entries, Shift+Tab from entry
        // 0 gives (0 + 2) % 3 = 2, and Tab from entry 2 gives (2 + 1) % 3 = 0. With focus on the
        // sheet itself, both directions go to entry 0.
        const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
        _entries[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

  private:
    // At the window's foot, across its width.
    void _place() {
        QWidget* window = parentWidget();
        // The sheet covers the whole window, so every press outside the panel lands on the scrim.
        setGeometry(window->rect());
        // heightForWidth returns -1 when the layout has no height-for-width, so max falls back to
        // the size hint. For example, a 180 px panel in a 600 px window is placed at y = 420. A
        // panel taller than the window is capped to the window's height.
        const int height = std::min(
            std::max(_panel->heightForWidth(width()), _panel->sizeHint().height()), this->height());
        _panel->setGeometry(0, this->height() - height, width(), height);
    }

    CardFrame* _panel = nullptr;
    QVBoxLayout* _layout = nullptr;
    QList<QPushButton*> _entries;
    // Null once that widget has been destroyed, so hideEvent skips it.
    QPointer<QWidget> _returnFocus;
};

}  // namespace

// Builds the scrolling content column first, then the outer layout. The app bar is added only off
// the shell, and the floating quick-actions button only on it.
DashboardScreen::DashboardScreen(vprov::ProviderContainer& container, bool embedded,
                                 QWidget* parent)
    : QWidget(parent),
      _container(container),
      _embedded(embedded),
      _actions(new ScreenActionRunner(this, vasync::FailureForm::Whole)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 16, 0, 88);
    column->setSpacing(12);
    column->addWidget(_headerCard());
    _hint = _hintCard();
    // Added to the column while hidden; _loadHintState shows it and _dismissTabsHintCard hides it
    // again.
    _hint->hide();
    column->addWidget(_hint);
    column->addWidget(_counters());
    column->addWidget(_mainActionsCard());
    _addFullWidthButtons(column);
    column->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!_embedded) {
        auto* appBar = new AppBar(QStringLiteral("لوحة التحكم"), true, this);
        appBar->setObjectName(QStringLiteral("dashboardAppBar"));
        // Back goes through the router that the container keeps.
        _actions->connectGuarded(appBar, &AppBar::backRequested, this,
                                 [this] { _container.read(appRouterProvider)->back(); });
        layout->addWidget(appBar);
    }
    layout->addWidget(
        centredScrollColumn(content, QStringLiteral("dashboard"), QMargins(16, 0, 16, 0), this), 1);
    if (_embedded) {
        auto* fab = new FloatingActionButton(appIcon(AppIcon::Add), QString(), this);
        fab->setObjectName(QStringLiteral("dashboardQuickActionsButton"));
        fab->setAccessibleName(QStringLiteral("إجراءات سريعة"));
        connect(fab, &QPushButton::clicked, this, &DashboardScreen::_openQuickActionsSheet);
    }
    // Counts are listened to from construction, before any first-frame step, so the counters do
    // not wait for the first show.
    _actions->guard(this, [this] { _listenToCounts(); });
}

// As a tab the shell starts the steps after its own first frame, whichever tab it shows; on its
// own route the screen starts them after the frame its first show paints.
void DashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Off the shell, the steps are queued, so they run only after this show event has been
    // handled.
    if (!_embedded && !_started) {
        QMetaObject::invokeMethod(
            this, [this] { runFirstFrameSteps(); }, Qt::QueuedConnection);
    }
}

void DashboardScreen::runFirstFrameSteps() {
    // Several queued calls, or a queued call plus the shell's call, can arrive; only the first
    // does anything.
    if (_started) {
        return;
    }
    _started = true;
    // Started in order; none waits for another.
    _actions->guard(this, [this] { _loadHintState(); });
    _actions->guard(this, [this] { _maybeShowAnnouncement(); });
    _actions->guard(this, [this] { _handlePushNotificationOpen(); });
}

QWidget* DashboardScreen::_headerCard() {
    auto* frame = new CardFrame(this);
    frame->setObjectName(QStringLiteral("dashboardHeaderCard"));
    QVBoxLayout* layout = cardColumn(frame);
    layout->addWidget(arabicLine(QStringLiteral("dashboardTitle"),
                                 QStringLiteral("لوحة التحكم السريعة"), frame, 18, QFont::Bold));
    layout->addWidget(arabicLine(QStringLiteral("dashboardSubtitle"),
                                 QStringLiteral("ابحث، فلتر، أرسل، أو صدّر بسرعة"), frame, 14));
    return frame;
}

QWidget* DashboardScreen::_hintCard() {
    auto* frame = new CardFrame(this);
    frame->setObjectName(QStringLiteral("dashboardTabsHint"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 10, 12, 10);
    QPushButton* gotIt = roleButton(QStringLiteral("dashboardTabsHintDismiss"),
                                    QStringLiteral("فهمت"), ButtonRole::Text, frame);
    // Dismissing also stores the preference, so _loadHintState keeps the card hidden on later
    // starts.
    _actions->connectGuarded(gotIt, &QPushButton::clicked, this,
                             [this] { _dismissTabsHintCard(); });
    QLabel* text = arabicLine(QStringLiteral("dashboardTabsHintText"),
                              QStringLiteral("التبويبات بالأسفل: اللوحة، العائلات، توزيع المساعدات، الإعدادات."),
                              frame, 14);
    text->setAlignment(kArabicAlignment | Qt::AlignVCenter);
    auto* icon = new QLabel(frame);
    icon->setPixmap(appIcon(AppIcon::CheckCircle).pixmap(22, 22));
    row->addWidget(gotIt);
    row->addWidget(text, 1);
    row->addWidget(icon);
    return frame;
}

QWidget* DashboardScreen::_counters() {
    // A stack of three pages (loading, error and tiles). _listenToCounts switches between them.
    _countersStack = new StatePages(StatePages::Sizing::TallestPage, this);
    _countersStack->setObjectName(QStringLiteral("dashboardCounters"));
    auto* loading = new ProgressLine(_countersStack);
    loading->setObjectName(QStringLiteral("dashboardCountersLoading"));
    // Empty here; showError supplies the message later.
    QLabel* error = textLabel(QStringLiteral("dashboardCountersError"), QString(), _countersStack);
    error->setAlignment(kArabicAlignment);
    auto* tiles = new QWidget(_countersStack);
    auto* row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Read from the right: families first.
    row->addWidget(counterTile(QStringLiteral("dashboardAidsTile"), QStringLiteral("المساعدات"),
                               &_aidsValue, tiles));
    row->addWidget(counterTile(QStringLiteral("dashboardPersonsTile"), QStringLiteral("الأفراد"),
                               &_personsValue, tiles));
    row->addWidget(counterTile(QStringLiteral("dashboardFamiliesTile"), QStringLiteral("العائلات"),
                               &_familiesValue, tiles));
    _countersStack->setPage(StatePages::State::Loading, loading);
    _countersStack->setPage(StatePages::State::Error, error);
    _countersStack->setPage(StatePages::State::Content, tiles);
    return _countersStack;
}

QWidget* DashboardScreen::_mainActionsCard() {
    auto* frame = new CardFrame(this);
    frame->setObjectName(QStringLiteral("dashboardMainActions"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 12, 12, 12);
    QPushButton* search = roleButton(QStringLiteral("dashboardSearchButton"), QStringLiteral("بحث"),
                                     ButtonRole::Outlined, frame);
    QPushButton* add = roleButton(QStringLiteral("dashboardNewFamilyButton"),
                                  QStringLiteral("عائلة جديدة"), ButtonRole::Filled, frame);
    // Connected directly, since _goSearch and _push wrap their own work in the guard.
    connect(search, &QPushButton::clicked, this, &DashboardScreen::_goSearch);
    connect(add, &QPushButton::clicked, this, [this] { _push(QStringLiteral("/family/new")); });
    row->addWidget(search, 1);
    row->addWidget(add, 1);
    return frame;
}

// Builds the full-width buttons from a table. The filter and export entries both lead to search,
// and the support entry is left out when the settings give no chat link.
void DashboardScreen::_addFullWidthButtons(QVBoxLayout* column) {
    // name doubles as the button's object name and as the key that picks out the support entry.
    struct Entry {
        const char* name;
        QString text;
        ButtonRole role;
        std::function<void()> action;
    };
    const QList<Entry> entries = {
        {"dashboardFilterButton", QStringLiteral("بحث وفلترة العائلات"), ButtonRole::Tonal,
         [this] { _goSearch(); }},
        {"dashboardExportButton", QStringLiteral("تصدير كشف حسب شرط (فلترة + Excel)"),
         ButtonRole::Tonal, [this] { _goSearch(); }},
        {"dashboardAidButton", QStringLiteral("إدارة الاستلام والمساعدات"), ButtonRole::Tonal,
         [this] { _go(QStringLiteral("/main/aid")); }},
        {"dashboardSettingsButton", QStringLiteral("تصدير / استيراد من الإعدادات"),
         ButtonRole::Tonal, [this] { _go(QStringLiteral("/main/settings")); }},
        {"dashboardSupportButton", QStringLiteral("تواصل مع الدعم (واتساب)"), ButtonRole::Filled,
         [this] { _openSupportWhatsApp(); }},
        {"dashboardAboutButton", QStringLiteral("حول التطبيق"), ButtonRole::Tonal,
         [this] { _push(QStringLiteral("/about")); }},
        {"dashboardReplayButton", QStringLiteral("إعادة عرض الشرح"), ButtonRole::Tonal,
         [this] { _push(QStringLiteral("/onboarding?replay=1")); }},
    };
    // The support chat is offered only with a chat link in the settings.
    const bool hasSupport = _container.read(appSettingsProvider).supportChatUrl(QString()).has_value();
    for (const Entry& entry : entries) {
        // The support entry is matched by its object name.
        if (!hasSupport && QLatin1String(entry.name) == QLatin1String("dashboardSupportButton")) {
            continue;
        }
        QPushButton* button =
            roleButton(QString::fromLatin1(entry.name), entry.text, entry.role, this);
        // roleButton gets the bare text, and the label actually shown is replaced with the
        // isolated form.
        button->setText(rightToLeftLine(entry.text));
        _actions->connectGuarded(button, &QPushButton::clicked, this, entry.action);
        column->addWidget(button);
    }
}

// Keeps the subscription in _countsSub. Each new AsyncValue selects a page: the error page first,
// then the tiles with the values, otherwise loading.
void DashboardScreen::_listenToCounts() {
    _countsSub = _container.listen(
        dashboardCountsProvider,
        [this](const vasync::AsyncValue<DashboardCounts>&,
               const vasync::AsyncValue<DashboardCounts>& next) {
            // Tested before hasValue, so a value that also carries an error shows the error page.
            if (next.hasError()) {
                _countersStack->showError(failureLine(QStringLiteral("تعذر قراءة الإحصائيات: "),
                                                      vasync::failureText(next.error()),
                                                      next.error()));
            } else if (next.hasValue()) {
                // Plain decimal, for example 1250 shows as "1250".
                _familiesValue->setText(QString::number(next.value().families));
                _personsValue->setText(QString::number(next.value().persons));
                _aidsValue->setText(QString::number(next.value().aids));
                _countersStack->showState(StatePages::State::Content);
            } else {
                _countersStack->showState(StatePages::State::Loading);
            }
        },
        true);
}

// Off the shell the hint is never shown, whatever the stored preference says.
void DashboardScreen::_loadHintState() {
    if (!_embedded) {
        return;
    }
    const auto shown =
        _container.read(preferencesStoreProvider)->getBool(QLatin1String(kTabsHintShownKey));
    // No stored value counts as not yet shown, so the hint appears.
    if (!shown.value_or(false)) {
        _hint->show();
    }
}

void DashboardScreen::_dismissTabsHintCard() {
    // Hidden before the preference is written, so the card goes away even if the write throws.
    _hint->hide();
    _container.read(preferencesStoreProvider)->setBool(QLatin1String(kTabsHintShownKey), true);
}

// Fetches the active announcement, lets the service decide whether to show it, shows the dialog,
// and marks the id shown once the dialog's future finishes. Both callbacks capture the service by
// shared_ptr, so it lives until markShown has run.
void DashboardScreen::_maybeShowAnnouncement() {
    auto service = std::make_shared<AppAnnouncementService>(
        _container.read(firestoreProvider), _container.read(preferencesStoreProvider));
    vasync::whenFinished(service->fetchActive(), this,
                         [this, service](const QFuture<std::optional<AppAnnouncement>>& done) {
                             _actions->guard(this, [&] {
                                 // result() rethrows a failure stored in the fetch future; here
                                 // that happens inside the guard.
                                 const std::optional<AppAnnouncement> announcement = done.result();
                                 if (!announcement || !service->shouldShow(*announcement)) {
                                     return;
                                 }
                                 // Copied, because announcement goes out of scope long before the
                                 // dialog closes.
                                 const QString id = announcement->id;
                                 vasync::whenFinished(
                                     AnnouncementDialog::showFor(*announcement, this), this,
                                     [this, service, id](const QFuture<void>&) {
                                         // The future finishes when the dialog closes or is
                                         // destroyed, so any kind of dismissal marks the id as
                                         // shown.
                                         _actions->guard(this, [&] { service->markShown(id); });
                                     });
                             });
                         });
}

void DashboardScreen::_handlePushNotificationOpen() {
    const std::optional<QVariantMap> payload = PushMessagingService::consumePendingPayload(
        *_container.read(preferencesStoreProvider));
    // Only a payload whose type is "update" leads anywhere: to an update check on this screen. Any
    // other payload is ignored here.
    if (payload && payload->value(QStringLiteral("type")).toString() == QLatin1String("update")) {
        checkForUpdatesOn(_container, this, true);
    }
}

// Absent, empty and whitespace-only values all give the placeholder, and other values come back
// trimmed: " Camp 3 " gives "Camp 3".
QString DashboardScreen::_safe(const std::optional<QString>& text) {
    const QString trimmed = text.value_or(QString()).trimmed();
    return trimmed.isEmpty() ? QStringLiteral("غير محدد") : trimmed;
}

QString DashboardScreen::supportMessage(const std::optional<QString>& camp,
                                        const std::optional<QString>& delegate,
                                        const std::optional<QString>& mobile) {
    // Five lines joined with newlines, with no trailing newline. The version line is always "-".
    return QStringList{QStringLiteral("مرحبا فريق الدعم."),
                       QStringLiteral("المخيم: ") + _safe(camp),
                       QStringLiteral("المندوب: ") + _safe(delegate),
                       QStringLiteral("اسم الجوال: ") + _safe(mobile),
                       QStringLiteral("الإصدار: ") + QStringLiteral("-")}
        .join(QLatin1Char('\n'));
}

// Builds the message from the profile preferences, asks the settings for a chat URL that carries
// it, and launches that URL. No URL, and a launch that reports false, both show the same message
// bar.
void DashboardScreen::_openSupportWhatsApp() {
    const AppProfilePrefs prefs = _container.read(appProfilePrefsProvider);
    const QString message =
        supportMessage(prefs.getCampName(), prefs.getDelegateName(), prefs.getMobileName());
    const std::optional<QUrl> url = _container.read(appSettingsProvider).supportChatUrl(message);
    if (!url) {
        MessageBar::show(this, QStringLiteral("تعذر فتح واتساب."));
        return;
    }
    // Only a false result needs handling; a successful launch leaves the screen as it is.
    _actions->run(_container.read(urlLauncherProvider)->launch(*url), this, [this](bool opened) {
        if (!opened) {
            MessageBar::show(this, QStringLiteral("تعذر فتح واتساب."));
        }
    });
}

void DashboardScreen::_openQuickActionsSheet() {
    // A new sheet each time, parented to the top-level window so it can cover the whole window.
    auto* sheet = new QuickActionsSheet(window());
    // The sheet lives on the window: it must not outlast the screen whose actions it holds.
    connect(this, &QObject::destroyed, sheet, &QObject::deleteLater);
    const std::pair<const char*, QString> entries[] = {
        {"quickActionNewFamily", QStringLiteral("عائلة جديدة")},
        {"quickActionSearch", QStringLiteral("بحث")},
        {"quickActionFilterExport", QStringLiteral("كشف حسب شرط + تصدير Excel")},
    };
    for (const auto& [name, text] : entries) {
        QPushButton* entry = sheet->addEntry(QString::fromLatin1(name), text);
        // Only the new-family entry opens the form; the other two both lead to search.
        const bool newFamily = QLatin1String(name) == QLatin1String("quickActionNewFamily");
        _actions->connectGuarded(entry, &QPushButton::clicked, this, [this, sheet, newFamily] {
            // With WA_DeleteOnClose, close() schedules deletion rather than deleting at once, so
            // the raw sheet pointer is still valid while this slot runs.
            sheet->close();
            if (newFamily) {
                _push(QStringLiteral("/family/new"));
            } else {
                _goSearch();
            }
        });
    }
    sheet->open();
}

void DashboardScreen::_goSearch() {
    // Going may replace this screen: the router, which the container keeps, does both steps.
    _actions->guard(this, [this] {
        // Copied into a local before go, so push needs nothing from this screen, which go may
        // already have destroyed.
        const std::shared_ptr<vrouter::Router> router = _container.read(appRouterProvider);
        router->go(QStringLiteral("/main/home"));
        router->push(QStringLiteral("/search"));
    });
}

// Every navigation from this screen passes through the guard, as _goSearch does.
void DashboardScreen::_push(const QString& location) {
    _actions->guard(this, [this, location] { _container.read(appRouterProvider)->push(location); });
}

void DashboardScreen::_go(const QString& location) {
    _actions->guard(this, [this, location] { _container.read(appRouterProvider)->go(location); });
}
