/*
 * Builds the families screen and keeps it in step with several providers. The constructor
 * assembles an optional app bar and one scroll area. That area holds the camp header, counters,
 * filter summary, search field, SMS slot, buttons, action row and result pages. It then subscribes
 * to the filter, summary, camp, counter and result providers. Search text is debounced into
 * _query, which keys the result subscription. Each result is ordered, pruned of stale selections
 * and handed to FamilyListRows, which shows _visibleCount rows that grow a page at a time as the
 * scroll nears its end. Selections are held both as an ordered list and as a set.
 */
#include "src/features/home/presentation/family_list_screen.h"

#include <QFrame>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "platform/async/failure.h"
#include "src/core/errors/failure_line.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/services/preferences_providers.h"
#include "src/core/theme/app_colors.h"
#include "src/core/utils/digits.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/card_frame.h"
#include "src/core/widgets/floating_action_button.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/growing_text_edit.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/progress_line.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/widgets/state_pages.h"
#include "src/data/local/db/queries/home_counters.h"
#include "src/features/home/application/family_list_order.h"
#include "src/features/home/presentation/family_list_rows.h"
#include "src/features/home/providers/filter_providers.h"

namespace {

// Read once per run: a camp name changed in the settings shows here after the next start.
const vprov::FutureProvider<std::optional<QString>> _campNameProvider(
    "_campNameProvider", [](vprov::Ref& ref) {
        // The name is read synchronously and wrapped in an already-finished future.
        return QtFuture::makeReadyFuture(ref.read(appProfilePrefsProvider).getCampName());
    });

}  // namespace

FamilyListScreen::FamilyListScreen(vprov::ProviderContainer& container, bool embedded,
                                   QWidget* parent)
    : QWidget(parent),
      _container(container),
      _embedded(embedded),
      _actions(new ScreenActionRunner(this, vasync::FailureForm::Whole)),
      _export(_actions->newAction()),
      _smsStart(_actions->newAction()) {
    setObjectName(QStringLiteral("familyListScreen"));
    setAutoFillBackground(true);

    // The timer is single-shot and restarted on every edit, so only a pause of kDebounceMs in
    // typing reaches _onDebounceFired.
    _debounce.setSingleShot(true);
    _debounce.setInterval(kDebounceMs);
    connect(&_debounce, &QTimer::timeout, this, &FamilyListScreen::_onDebounceFired);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!_embedded) {
        layout->addWidget(_buildAppBar());
    }
    // Stretch 1 gives the scroll area all the height left under the app bar.
    layout->addWidget(_buildBody(), 1);

    // The button is created after the body because its size sets the column's bottom margin below.
    // It is parented to the screen and placed in no layout.
    _addButton = new FloatingActionButton(appIcon(AppIcon::Add, appColors().onPrimaryContainer),
                                          QStringLiteral("إضافة عائلة"), this);
    _addButton->setObjectName(QStringLiteral("familyListAddButton"));
    // Room at the list's foot for the floating button and its margins: scrolled to the end, the
    // last card ends above the button.
    QLayout* column = _scrollController->widget()->layout();
    // The margins are read and written back so that only the bottom changes; the other sides keep
    // the 16 and 12 set in _buildBody.
    QMargins margins = column->contentsMargins();
    margins.setBottom(_addButton->sizeHint().height() + 2 * FloatingActionButton::kMargin);
    column->setContentsMargins(margins);
    connect(_addButton, &QPushButton::clicked, this,
            [this] { _push(QStringLiteral("/family/new")); });

    // Cursor moves also call _onSearchChanged, whose equality check makes them no-ops unless the
    // text really changed.
    connect(_searchController, &GrowingTextEdit::textChanged, this,
            &FamilyListScreen::_onSearchChanged);
    connect(_searchController, &GrowingTextEdit::cursorPositionChanged, this,
            &FamilyListScreen::_onSearchChanged);
    QScrollBar* bar = _scrollController->verticalScrollBar();
    // Scrolling drives paging here, while FamilyListRows listens to the same bar to place its
    // cards.
    connect(bar, &QScrollBar::valueChanged, this, &FamilyListScreen::_onListScroll);
    // A shorter list pulls the position back to its new end: that is no scroll of the user's
    // and loads nothing. The bar announces the new range while it still holds the old value and
    // re-bounds it at once, so the one value change to skip is known here.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int min, int max) {
        _rangeClampPending = bar->value() < min || bar->value() > max;
    });

    // _listenToResult catches its own failures and shows them in the result area.
    _actions->guard(this, [this] { _listenToProviders(); });
    _listenToResult();
    _listenToSmsSnapshot();
}

FamilyListScreen::~FamilyListScreen() {
    // Every subscription is cancelled first, so no provider callback reaches the screen while its
    // members are being destroyed.
    _debounce.stop();
    _filterSub.cancel();
    _resultSub.cancel();
    _summarySub.cancel();
    _countersSub.cancel();
    _campSub.cancel();
    _smsSnapshotSub.cancel();
}

void FamilyListScreen::_listenToProviders() {
    // Any filter change starts again at the first page.
    _filterSub = _container.listen(filterStateProvider,
                                   [this](const FilterStateModelPtr&, const FilterStateModelPtr&) {
                                       _visibleCount = kPageSize;
                                       _showRows();
                                   });
    _summarySub = _container.listen(
        filterSummaryProvider,
        [this](const std::optional<QString>&, const std::optional<QString>& next) {
            _summary = next;
            // No summary means no filter: the box hides, and the action row is re-evaluated
            // because _isFilteredOrSearched reads _summary.
            _filterBox->setVisible(next.has_value());
            // With no summary the text is just the prefix, but the box is hidden then.
            _filterText->setText(QStringLiteral("الفلترة: ") + next.value_or(QString()));
            _updateActionRow();
        },
        true);
    _campSub = _container.listen(
        _campNameProvider,
        [this](const vasync::AsyncValue<std::optional<QString>>&,
               const vasync::AsyncValue<std::optional<QString>>& next) {
            // Loading and error both hide the header rather than showing a state of their own.
            if (!next.isData()) {
                _campHeader->hide();
                return;
            }
            const std::optional<QString>& name = next.value();
            const QString tent = QStringLiteral("\U0001F3D5\uFE0F ");
            // A missing, empty or blank name shows the fallback text; a set name is shown trimmed.
            _campHeader->setText(tent + (name && !name->trimmed().isEmpty()
                                             ? name->trimmed()
                                             : QStringLiteral("لم يتم تحديد اسم المخيم")));
            _campHeader->show();
        },
        true);
    _countersSub = _container.listen(
        homeCountersProvider,
        [this](const vasync::AsyncValue<HomeCounters>&,
               const vasync::AsyncValue<HomeCounters>& next) {
            // An error is shown even when a value is also present; with neither, the loading page
            // shows.
            if (next.hasError()) {
                _counters->showError(failureLine(QStringLiteral("تعذر تحميل الإحصائيات: "),
                                                 vasync::failureText(next.error()), next.error()));
            } else if (next.hasValue()) {
                _familyCount->setText(QStringLiteral("العائلات: ") +
                                      QString::number(next.value().familyCount));
                _personCount->setText(QStringLiteral("الأشخاص: ") +
                                      QString::number(next.value().personCount));
                _counters->showState(StatePages::State::Content);
            } else {
                _counters->showState(StatePages::State::Loading);
            }
        },
        true);
}

QWidget* FamilyListScreen::_buildAppBar() {
    _appBar = new AppBar(QStringLiteral("العائلات"), true, this);
    // Each row describes one app-bar button: its object name, icon, tooltip and the route pushed
    // on click.
    const struct {
        const char* name;
        AppIcon icon;
        QString tooltip;
        QString location;
    } actions[] = {
        {"familyListDashboard", AppIcon::Dashboard, QStringLiteral("لوحة التحكم"),
         QStringLiteral("/dashboard")},
        {"familyListSmsBatch", AppIcon::Sms, QStringLiteral("إرسال جماعي SMS"),
         QStringLiteral("/sms-batch")},
        {"familyListAid", AppIcon::Aid, QStringLiteral("توزيع المساعدات"),
         QStringLiteral("/aid-distribution")},
        {"familyListSearch", AppIcon::Filter, QStringLiteral("فلترة متقدمة"),
         QStringLiteral("/search")},
        {"familyListSettings", AppIcon::Settings, QStringLiteral("الإعدادات"),
         QStringLiteral("/settings")},
    };
    for (const auto& a : actions) {
        QToolButton* button =
            iconButton(QString::fromLatin1(a.name), a.icon, a.tooltip, _appBar, 24);
        // The route is copied out of the table so the lambda owns it; the table is local to this
        // function and is gone when the click comes.
        const QString location = a.location;
        connect(button, &QToolButton::clicked, this, [this, location] { _push(location); });
        _appBar->addAction(button);
    }
    _actions->connectGuarded(_appBar, &AppBar::backRequested, this,
                             [this] { _container.read(appRouterProvider)->pop(); });
    return _appBar;
}

QWidget* FamilyListScreen::_buildBody() {
    _scrollController = new QScrollArea(this);
    _scrollController->setObjectName(QStringLiteral("familyListScroll"));
    _scrollController->setFrameShape(QFrame::NoFrame);
    // Resizable content follows the viewport's width, which FamilyListRows uses to measure its
    // rows; horizontal scrolling is off.
    _scrollController->setWidgetResizable(true);
    _scrollController->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("familyListContent"));
    auto* column = new QVBoxLayout(content);
    // Its foot keeps room for the floating button, set once the button is made.
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    _campHeader = plainLabel(QStringLiteral("familyListCampHeader"), content);
    setFontSize(_campHeader, 18, QFont::Bold);
    _campHeader->hide();
    column->addWidget(_campHeader);
    column->addWidget(_buildCountersCard(content));
    column->addWidget(_buildFilterBox(content));
    column->addWidget(_buildSearchField(content));

    // The bulk SMS progress card's place.
    _smsProgressSlot = new QWidget(content);
    _smsProgressSlot->setObjectName(QStringLiteral("familyListSmsProgressSlot"));
    (new QVBoxLayout(_smsProgressSlot))->setContentsMargins(0, 0, 0, 0);
    _smsProgressSlot->hide();
    column->addWidget(_smsProgressSlot);

    column->addWidget(_buildButtonsRow(content));

    _actionRow = new QWidget(content);
    _actionRow->setObjectName(QStringLiteral("familyListActionRow"));
    auto* actions = new QHBoxLayout(_actionRow);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    _clearButton = roleButton(QStringLiteral("familyListClearButton"), QString(),
                              ButtonRole::Outlined, _actionRow);
    // One button does two jobs: with visible selections it clears them, otherwise it clears the
    // filters. _updateActionRow sets the button's text by the same test.
    _actions->connectGuarded(_clearButton, &QPushButton::clicked, this, [this] {
        if (_selectionMode && _selectedVisibleCount() > 0) {
            _clearSelection();
        } else {
            _clearFilters();
        }
    });
    _buildGroupActions(_actionRow);
    column->addWidget(_actionRow);

    auto* section = plainLabel(QStringLiteral("familyListSectionTitle"), content);
    section->setText(QStringLiteral("العائلات المضافة:"));
    setFontSize(section, 16, QFont::DemiBold);
    column->addWidget(section);
    // Stretch 1 lets the result pages take the leftover height when the list is short.
    column->addWidget(_buildResultArea(content), 1);

    _scrollController->setWidget(content);
    // Both are left unfilled, so the screen's own background, filled in the constructor, shows
    // through the scroll area.
    _scrollController->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    // This runs once now, so the action row and clear button start in the state the current fields
    // give, before any provider reports.
    _updateActionRow();
    return _scrollController;
}

QWidget* FamilyListScreen::_buildCountersCard(QWidget* parent) {
    auto* card = new CardFrame(parent);
    card->setObjectName(QStringLiteral("familyListCounters"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    _counters = new StatePages(StatePages::Sizing::TallestPage, card);

    _countersLoading = new ProgressLine(_counters);
    _countersLoading->setObjectName(QStringLiteral("familyListCountersLoading"));
    auto* loadingBox = new QWidget(_counters);
    auto* loadingLayout = new QVBoxLayout(loadingBox);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    // Stretches above and below center the progress line within the card's fixed height.
    loadingLayout->addStretch();
    loadingLayout->addWidget(_countersLoading);
    loadingLayout->addStretch();

    auto* values = new QWidget(_counters);
    auto* row = new QHBoxLayout(values);
    row->setContentsMargins(0, 0, 0, 0);
    _familyCount = plainLabel(QStringLiteral("familyListFamilyCount"), values, Qt::AlignCenter);
    _personCount = plainLabel(QStringLiteral("familyListPersonCount"), values, Qt::AlignCenter);
    setFontSize(_familyCount, 16, QFont::DemiBold);
    setFontSize(_personCount, 16, QFont::DemiBold);
    auto* divider = new QFrame(values);
    divider->setFrameShape(QFrame::VLine);
    // A dynamic property that style sheets can select on.
    divider->setProperty("divider", true);
    // Right to left: families first.
    row->addWidget(_personCount, 1);
    row->addWidget(divider);
    row->addWidget(_familyCount, 1);

    QLabel* error =
        plainLabel(QStringLiteral("familyListCountersError"), _counters, Qt::AlignCenter);
    error->setWordWrap(true);
    error->setLayoutDirection(Qt::RightToLeft);

    _counters->setPage(StatePages::State::Loading, loadingBox);
    _counters->setPage(StatePages::State::Content, values);
    _counters->setPage(StatePages::State::Error, error);
    // A fixed height keeps the card, and everything below it, from moving as the loading, values
    // and error pages switch.
    _counters->setFixedHeight(40);
    layout->addWidget(_counters);
    return card;
}

QWidget* FamilyListScreen::_buildFilterBox(QWidget* parent) {
    _filterBox = new CardFrame(parent);
    _filterBox->setObjectName(QStringLiteral("familyListFilterBox"));
    auto* layout = new QVBoxLayout(_filterBox);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    _filterText = plainLabel(QStringLiteral("familyListFilterSummary"), _filterBox);
    _filterText->setWordWrap(true);
    QLabel* hint = fieldLabel(
        QStringLiteral("بعد ضبط الشروط، استخدم زر \"تصدير\" أسفل النتائج لحفظ كشف Excel."),
        _filterBox);
    hint->setObjectName(QStringLiteral("familyListFilterHint"));
    hint->setWordWrap(true);
    layout->addWidget(_filterText);
    layout->addWidget(hint);
    // The box stays hidden until the summary listener reports a filter.
    _filterBox->hide();
    return _filterBox;
}

QWidget* FamilyListScreen::_buildSearchField(QWidget* parent) {
    _searchController = new GrowingTextEdit(1, 2, parent);
    _searchController->setObjectName(QStringLiteral("familyListSearchField"));
    _searchController->setSingleParagraph(true);
    _searchController->setHint(QStringLiteral("ابحث باسم العائلة أو الفرد أو رقم الهوية"));
    QTextOption option = _searchController->document()->defaultTextOption();
    option.setAlignment(kArabicAlignment);
    _searchController->document()->setDefaultTextOption(option);
    // The side margins keep typed text away from the two icons placed over the field below.
    _searchController->setSideMargins(28, 28);

    auto* icon = new QLabel(_searchController);
    icon->setObjectName(QStringLiteral("familyListSearchIcon"));
    icon->setPixmap(appIcon(AppIcon::Search).pixmap(20, 20));
    icon->setFixedSize(20, 20);
    _clearSearch = iconButton(QStringLiteral("familyListSearchClear"), AppIcon::Clear,
                              QStringLiteral("مسح"), _searchController, 18);
    _clearSearch->setFixedSize(24, 24);
    _clearSearch->hide();
    connect(_clearSearch, &QToolButton::clicked, _searchController, &GrowingTextEdit::clear);

    // Icons at the field's two ends, kept there as the field grows: the search icon where the
    // Arabic text begins (the right), the clear icon where it ends.
    struct Placer : QObject {
        QWidget* icon;
        QWidget* clear;
        Placer(QObject* parent, QWidget* i, QWidget* c) : QObject(parent), icon(i), clear(c) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Resize) {
                auto* field = static_cast<QWidget*>(watched);
                const int h = field->height();
                // For a field of 300 by 40, the 20-pixel icon goes to (268, 10) and the 24-pixel
                // clear button to (10, 8), both centered vertically.
                icon->move(field->width() - icon->width() - 12, (h - icon->height()) / 2);
                clear->move(10, (h - clear->height()) / 2);
            }
            // Returning false lets the field handle its own resize as well.
            return false;
        }
    };
    // The placer is the field's child, so it is destroyed together with the field it watches.
    _searchController->installEventFilter(new Placer(_searchController, icon, _clearSearch));
    return _searchController;
}

QWidget* FamilyListScreen::_buildButtonsRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("familyListButtonsRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // The bulk SMS button's place, the equal other half of the row.
    auto* smsSlot = new QWidget(row);
    smsSlot->setObjectName(QStringLiteral("familyListSmsButtonSlot"));
    auto* smsLayout = new QVBoxLayout(smsSlot);
    smsLayout->setContentsMargins(0, 0, 0, 0);
    smsLayout->addWidget(_buildSmsButton(smsSlot));
    QPushButton* search = roleButton(QStringLiteral("familyListAdvancedSearch"),
                                     QStringLiteral("بحث متقدم"), ButtonRole::Outlined, row);
    search->setIcon(appIcon(AppIcon::Tune, appColors().primary));
    connect(search, &QPushButton::clicked, this, [this] { _push(QStringLiteral("/search")); });
    layout->addWidget(smsSlot, 1);
    layout->addWidget(search, 1);
    return row;
}

QWidget* FamilyListScreen::_buildResultArea(QWidget* parent) {
    _resultState = new StatePages(StatePages::Sizing::TallestPage, parent);
    _resultState->setObjectName(QStringLiteral("familyListResult"));

    auto* loading = new QWidget(_resultState);
    auto* loadingLayout = new QVBoxLayout(loading);
    _resultLoading = new BusySpinner(32, loading);
    _resultLoading->setObjectName(QStringLiteral("familyListLoading"));
    loadingLayout->addWidget(_resultLoading, 0, Qt::AlignHCenter | Qt::AlignTop);
    loadingLayout->addStretch();

    QLabel* error = plainLabel(QStringLiteral("familyListError"), _resultState,
                               Qt::AlignHCenter | Qt::AlignTop);
    error->setWordWrap(true);
    error->setLayoutDirection(Qt::RightToLeft);

    auto* data = new QWidget(_resultState);
    auto* dataLayout = new QVBoxLayout(data);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    dataLayout->setSpacing(8);
    _countLine = fieldLabel(QString(), data);
    _countLine->setObjectName(QStringLiteral("familyListCountLine"));
    _noResults = plainLabel(QStringLiteral("familyListNoResults"), data, Qt::AlignCenter);
    _noResults->setText(QStringLiteral("لا توجد نتائج مطابقة."));
    // The rows are built here because they need _scrollController, which _buildBody created before
    // calling this; they watch that area's scroll bar and viewport to place their cards.
    _familiesList = new FamilyListRows(_scrollController, data);
    // Taps go straight to _onCardTapped, which runs its own guard, while long presses are guarded
    // at connection.
    connect(_familiesList, &FamilyListRows::tapped, this, &FamilyListScreen::_onCardTapped);
    _actions->connectGuarded(_familiesList, &FamilyListRows::longPressed, this,
                             [this](qint64 id) { _toggleSelection(id); });
    _moreSpinner = new BusySpinner(24, data);
    _moreSpinner->setObjectName(QStringLiteral("familyListMoreSpinner"));
    dataLayout->addWidget(_countLine);
    dataLayout->addWidget(_noResults);
    dataLayout->addWidget(_familiesList);
    dataLayout->addWidget(_moreSpinner, 0, Qt::AlignHCenter);
    // The trailing stretch keeps the rows at the top when the page is taller than its content.
    dataLayout->addStretch();

    // These are the result area's three pages, and _onResult chooses among them.
    _resultState->setPage(StatePages::State::Loading, loading);
    _resultState->setPage(StatePages::State::Error, error);
    _resultState->setPage(StatePages::State::Content, data);
    return _resultState;
}

void FamilyListScreen::setLongPressDelay(int ms) {
    _familiesList->setLongPressDelay(ms);
}

void FamilyListScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An embedded screen has no app bar, so there is no back arrow to update.
    if (!_appBar) {
        return;
    }
    // A back arrow only when there is a page to go back to.
    if (auto* back = _appBar->findChild<QWidget*>(QStringLiteral("appBarBack"))) {
        // Not a failure to show: without a router there is no page to go back to.
        try {
            // The arrow is re-checked on every show.
            back->setVisible(_container.read(appRouterProvider)->canPop());
        } catch (...) {
            back->hide();
        }
    }
}

// --- quick search ---------------------------------------------------------------------------

void FamilyListScreen::_onSearchChanged() {
    const QString text = _searchController->text().trimmed();
    // The trimmed text is compared, so cursor moves and edits to outer spaces alone do nothing.
    if (text == _searchText) {
        return;
    }
    _searchText = text;
    _clearSearch->setVisible(!_searchText.isEmpty());
    // Ids and phones are stored in ASCII digits, as the forms fold them.
    _pendingQuery = normalizeDigits(text);
    // Restarting the timer drops any earlier pending fire: three letters typed quickly give one
    // query.
    _debounce.start();
}

void FamilyListScreen::_onDebounceFired() {
    _actions->guard(this, [this] {
        // Typing a letter and deleting it within the delay leaves the query unchanged; the
        // subscription is then kept and only the first page is shown again.
        const bool changed = _pendingQuery != _query;
        _query = _pendingQuery;
        _visibleCount = kPageSize;
        if (changed) {
            _listenToResult();
        } else {
            _showRows();
        }
    });
}

// --- the result -----------------------------------------------------------------------------

void FamilyListScreen::_listenToResult() {
    // A list that cannot be listened to is shown in the result area, as a failed run is.
    try {
        // The old key's entry goes once the new one is listened to: no gap without a listener
        // on a key that is kept.
        vasync::Subscription previous = std::move(_resultSub);
        // Each query keys its own provider entry; an empty query is passed as a present empty
        // string, not as nullopt.
        _resultSub = _container.listen(
            filteredFamiliesWithMatchProvider(std::optional<QString>(_query)),
            [this](const vasync::AsyncValue<QVector<FamilyWithFilterMatch>>&,
                   const vasync::AsyncValue<QVector<FamilyWithFilterMatch>>& next) {
                _onResult(next);
            },
            true);
    } catch (...) {
        _resultState->showError(
            _actions->failureLineOf(QStringLiteral("خطأ بالفلترة: "), std::current_exception()));
    }
}

void FamilyListScreen::_onResult(const vasync::AsyncValue<QVector<FamilyWithFilterMatch>>& value) {
    _actions->guard(this, [this, &value] {
        if (value.hasError()) {
            _hasResult = false;
            // On error the old list and order are dropped, so nothing stale can be shown or
            // counted.
            _result.clear();
            _order.clear();
            _resultState->showError(failureLine(QStringLiteral("خطأ بالفلترة: "),
                                                vasync::failureText(value.error()), value.error()));
            _updateActionRow();
            return;
        }
        if (!value.hasValue()) {
            _hasResult = false;
            // While loading, the previous result stays in _result, but _hasResult keeps counting
            // and paging away from it; it is handed to _retire when the new value arrives.
            _resultState->showState(StatePages::State::Loading);
            _updateActionRow();
            return;
        }
        _hasResult = true;
        // std::exchange installs the new result and passes the old one out, so freeing a large old
        // result can move off this thread.
        _retire(std::exchange(_result, value.value()));
        _order = _orderCache.order(_result);
        // Selections of families no longer in the result are dropped before the rows and the
        // action row read them.
        _pruneSelectionAgainstVisible(_result);
        _resultState->showState(StatePages::State::Content);
        _showRows();
    });
}

// A large result takes milliseconds to free. The one replaced is kept until the emission that
// replaced it has been handled (the container's copy of it goes then), and its last reference
// is then dropped on a pool thread, not between an emission and the page that shows it. Its
// data is implicitly shared with atomic counts, so the release is safe there.
void FamilyListScreen::_retire(QVector<FamilyWithFilterMatch> old) {
    // Results under twenty pages are freed right here, when old goes out of scope.
    if (old.size() < kPageSize * 20) {
        return;
    }
    _retired.append(std::move(old));
    // A queued call is already pending, and it will take this result together with the others.
    if (_retired.size() > 1) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The queued call moves all of _retired into the task at once, so results arriving
            // later start a new batch.
            QThreadPool::globalInstance()->start(
                [old = std::exchange(_retired, {})]() mutable { old.clear(); });
        },
        Qt::QueuedConnection);
}

void FamilyListScreen::_showRows() {
    if (!_hasResult) {
        _updateActionRow();
        return;
    }
    const int total = static_cast<int>(_order.size());
    const int shown = std::min(_visibleCount, total);
    // With 130 results and a visible count of 50, the line reports 50 shown of 130 and the spinner
    // shows.
    _countLine->setText(QStringLiteral("عرض ") + QString::number(shown) + QStringLiteral(" من ") +
                        QString::number(total));
    // With zero results the label replaces the rows; the rows still receive the empty list, which
    // brings their height to zero.
    _noResults->setVisible(total == 0);
    _familiesList->setVisible(total > 0);
    // Only rows up to shown are laid out, though the rows receive the whole result and order.
    _familiesList->setEntries(_result, _order, shown);
    // setEntries binds cards with the rows' previous set; this pushes the current set to every
    // bound card.
    _familiesList->setSelected(_selectedSet);
    _moreSpinner->setVisible(shown < total);
    _updateActionRow();
}

// --- paging ---------------------------------------------------------------------------------

void FamilyListScreen::_onListScroll() {
    // std::exchange reads and resets the flag in one step, so exactly one value change is skipped.
    if (std::exchange(_rangeClampPending, false)) {
        return;
    }
    _actions->guard(this, [this] {
        const QScrollBar* bar = _scrollController->verticalScrollBar();
        // Nothing loads when there is no scroll range or the bar is still at least
        // kLoadMoreDistance from the end, so a first page that fits the viewport does not page
        // further by scrolling.
        if (bar->maximum() <= 0 || bar->maximum() - bar->value() >= kLoadMoreDistance) {
            return;
        }
        // Without a result there is nothing to page.
        const int total = _hasResult ? static_cast<int>(_order.size()) : 0;
        if (total > 0 && _visibleCount < total) {
            _loadMoreFamilies(total);
        }
    });
}

void FamilyListScreen::_loadMoreFamilies(int total) {
    // std::clamp needs kPageSize not above total, and this is only called with _visibleCount below
    // total. If kPageSize were 50, a count of 100 out of 130 would become 130 rather than 150.
    _visibleCount = std::clamp(_visibleCount + kPageSize, kPageSize, total);
    _showRows();
}

// --- selection and filters ------------------------------------------------------------------

void FamilyListScreen::_toggleSelection(qint64 familyId) {
    // QSet::remove reports whether the id was there, which picks the branch. The list keeps
    // selection order, the set gives lookups, and both always change together.
    if (_selectedSet.remove(familyId)) {
        _selectedIds.removeOne(familyId);
    } else {
        _selectedSet.insert(familyId);
        _selectedIds.append(familyId);
    }
    // Selection mode lasts exactly as long as something is selected.
    _selectionMode = !_selectedIds.isEmpty();
    _familiesList->setSelected(_selectedSet);
    _updateActionRow();
}

void FamilyListScreen::_clearSelection() {
    _selectedIds.clear();
    _selectedSet.clear();
    _selectionMode = false;
    _familiesList->setSelected(_selectedSet);
    _updateActionRow();
}

void FamilyListScreen::_pruneSelectionAgainstVisible(
    const QVector<FamilyWithFilterMatch>& entries) {
    if (_selectedIds.isEmpty()) {
        return;
    }
    QSet<qint64> shown;
    shown.reserve(entries.size());
    for (const FamilyWithFilterMatch& e : entries) {
        shown.insert(e.family.id);
    }
    const qsizetype before = _selectedIds.size();
    // Ids are checked against the whole result, not only the rows shown so far, so a family
    // further down stays selected.
    _selectedIds.removeIf([&](qint64 id) { return !shown.contains(id); });
    if (_selectedIds.size() != before) {
        // The set is rebuilt from the list only when something was dropped, keeping the two equal.
        _selectedSet = QSet<qint64>(_selectedIds.begin(), _selectedIds.end());
        _selectionMode = !_selectedIds.isEmpty();
    }
}

int FamilyListScreen::_selectedVisibleCount() const {
    // While loading or after an error this returns 0, so the clear button falls back to clearing
    // filters.
    if (!_hasResult || _selectedIds.isEmpty()) {
        return 0;
    }
    int k = 0;
    // The count runs over the whole result: selected ids {3, 9} with only 3 in the result give 1.
    for (const FamilyWithFilterMatch& e : _result) {
        k += _selectedSet.contains(e.family.id) ? 1 : 0;
    }
    return k;
}

bool FamilyListScreen::_isFilteredOrSearched(const std::optional<QString>& summary) const {
    // A blank summary does not count as a filter.
    return (summary && !summary->trimmed().isEmpty()) || !_query.isEmpty();
}

void FamilyListScreen::_updateActionRow() {
    const bool filtered = _isFilteredOrSearched(_summary);
    const bool selected = _selectionMode && _selectedVisibleCount() > 0;
    _clearButton->setText(selected ? QStringLiteral("إلغاء التحديد")
                                   : QStringLiteral("مسح الفلاتر"));
    _clearButton->setVisible(filtered || selected);
    _actionRow->setVisible(filtered || selected);
    // The group actions receive a count only in selection mode, and zero otherwise.
    _updateGroupActions(filtered, selected, _selectionMode ? _selectedVisibleCount() : 0);
}

void FamilyListScreen::_clearFilters() {
    // Any change to _query from clearing the field comes later, through the debounce, so the first
    // page shown here still uses the old query.
    _container.notifier(filterStateProvider).clear();
    _searchController->clear();
    _clearSelection();
    _visibleCount = kPageSize;
    _showRows();
    MessageBar::show(this, QStringLiteral("تم مسح الفلاتر."));
}

void FamilyListScreen::_onCardTapped(qint64 familyId) {
    _actions->guard(this, [this, familyId] {
        // In selection mode a tap toggles the card, as a long press does, instead of opening the
        // family.
        if (_selectionMode) {
            _toggleSelection(familyId);
        } else {
            // The family id becomes the last segment of the route path.
            _push(QStringLiteral("/family/") + QString::number(familyId));
        }
    });
}

void FamilyListScreen::_push(const QString& location) {
    // The result is not awaited.
    _actions->guard(
        this, [this, &location] { (void)_container.read(appRouterProvider)->push(location); });
}
