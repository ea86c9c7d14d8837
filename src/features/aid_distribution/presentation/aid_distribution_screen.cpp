/*
 * Runs the aid distribution screen: the user picks an aid type and a scope filter, searches, pages
 * and selects families, and marks them as having received or paid, either in bulk or on each card.
 * The constructor builds every widget first. Inside the runner's guard it then tells the pending
 * scope claim that the screen opened, subscribes to the providers and renders once. Every
 * subscribed provider change goes through `_refresh`, which in order applies any pending scope,
 * keeps the paid-count subscription in step, and redraws the fees line, type row, list and busy
 * buttons. `_list` holds the search, page and selection state. Family cards are pooled and reused
 * across pages. Marks made on a card invalidate providers, and their subscriptions bring the
 * screen back through `_refresh`.
 */
#include "src/features/aid_distribution/presentation/aid_distribution_screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/async/when_finished.h"
#include "src/core/navigation/app_router_provider.h"
#include "src/core/widgets/app_bar.h"
#include "src/core/widgets/app_icons.h"
#include "src/core/widgets/busy_spinner.h"
#include "src/core/widgets/chip.h"
#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/long_press_filter.h"
#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/progress_line.h"
#include "src/core/widgets/screen_action_runner.h"
#include "src/core/widgets/state_pages.h"
#include "src/core/widgets/wheel_guard.h"
#include "src/features/aid_distribution/application/aid_fees.h"
#include "src/features/aid_distribution/presentation/aid_export_columns_dialog.h"
#include "src/features/aid_distribution/presentation/family_aid_card.h"
#include "src/features/aid_distribution/providers/aid_distribution_providers.h"
#include "src/features/home/providers/filter_providers.h"
#include "src/services/excel_export_service_provider.h"

namespace {

using PaidCountKey = QPair<QString, qint64>;

// Dropped once nobody watches it: every distribution looked at would otherwise keep a count
// re-running after each mark for the rest of the run.
const vprov::StreamProviderFamily<PaidCountKey, qint64> _paidCountProvider(
    "_paidCountProvider",
    [](vprov::Ref& ref, const PaidCountKey& key) {
        // The key's first part is the date already cut by `clampDate10`, and its second part is
        // the aid type id.
        return ref.read(aidScopeDaoProvider)->watchPaidCountInScope(key.first, key.second);
    },
    vprov::Options{.autoDispose = true});

// Each label's index is cast straight to `AidScopeFilter` when chosen and read back as an int to
// select it, so the order here must follow that enum.
const QStringList kScopeFilterLabels = {
    QStringLiteral("الجميع"), QStringLiteral("من استلم"), QStringLiteral("من لم يستلم"),
    QStringLiteral("من دفع"), QStringLiteral("من لم يدفع")};

// These are the page sizes offered. Each one is stored as its combo item's data and read back when
// picked.
const int kPageSizes[] = {25, 50, 100};

// The undo bar stays up for 6000 ms, which is six seconds.
constexpr int kUndoBarMs = 6000;

}  // namespace

// The four actions are created in the initializer list because `_buildFrame` wires buttons through
// `_actions`. Their busy states drive the button texts in `_refreshBusy`.
AidDistributionScreen::AidDistributionScreen(vprov::ProviderContainer& container, bool embedded,
                                             QWidget* parent)
    : QWidget(parent),
      _container(container),
      _embedded(embedded),
      _actions(new ScreenActionRunner(this, vasync::FailureForm::Whole)),
      _addType(_actions->newAction()),
      _export(_actions->newAction()),
      _applyScope(_actions->newAction()),
      _bulkMark(_actions->newAction()),
      _list(this) {
    setObjectName(QStringLiteral("aidDistributionScreen"));
    // This must exist before `_buildFrame`, because `_buildListPart` connects to its `tapped` and
    // `longPressed` signals.
    _longPress = new LongPressFilter(this);
    _buildFrame();
    // A busy change on any of the four actions only re-runs `_refreshBusy`, not a full refresh.
    for (const vasync::ActionRunner::Action action : {_addType, _export, _applyScope, _bulkMark}) {
        _actions->onBusyChanged(action, this, [this](bool) { _refreshBusy(); });
    }
    _actions->guard(this, [this] {
        // Startup runs in the runner's guard. The order is: report that the screen opened,
        // subscribe, then draw once from the current provider values.
        _container.read(pendingAidScopeClaimProvider)->screenOpened();
        _listen();
        _refresh();
    });
}

AidDistributionScreen::~AidDistributionScreen() = default;

// This is true for as long as the export action is running.
bool AidDistributionScreen::exporting() const {
    return _actions->isBusy(_export);
}

// The count includes parked, hidden cards, because the pool never shrinks.
int AidDistributionScreen::cardCount() const {
    return int(_cardPool.size());
}

void AidDistributionScreen::_buildFrame() {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("aidDistributionContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 88);
    column->setSpacing(10);

    QLabel* heading = plainLabel(QStringLiteral("aidHeading"), content);
    heading->setText(QStringLiteral("توزيع المساعدات"));
    setFontSize(heading, 20, QFont::Bold);
    column->addWidget(heading);
    _paidFeesLabel = plainLabel(QStringLiteral("aidPaidFeesLine"), content);
    column->addWidget(_paidFeesLabel);
    column->addWidget(_buildTopButtons());
    column->addWidget(_buildTypeRow());

    // A text change only triggers a refresh when `_list.setSearch` reports that the search
    // actually changed.
    _searchController = lineField(QStringLiteral("aidSearchField"), content);
    _searchController->setPlaceholderText(QStringLiteral("بحث باسم رب الأسرة"));
    _searchController->addAction(appIcon(AppIcon::Search), QLineEdit::TrailingPosition);
    _searchController->setAlignment(kArabicAlignment);
    _actions->connectGuarded(_searchController, &QLineEdit::textChanged, this,
                             [this](const QString& text) { _onSearchChanged(text); });
    column->addWidget(_searchController);

    QLabel* hint = plainLabel(QStringLiteral("aidLongPressHint"), content);
    hint->setText(QStringLiteral("نقر مطوّل على بطاقة لتفعيل التحديد المتعدد"));
    setFontSize(hint, 12);
    column->addWidget(hint);
    column->addWidget(_buildListPart());
    column->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("aidDistributionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // An app bar with a back action is added only when the screen stands alone. Back asks the app
    // router to leave.
    if (!_embedded) {
        auto* appBar = new AppBar(QStringLiteral("توزيع المساعدات"), true, this);
        appBar->setObjectName(QStringLiteral("aidDistributionAppBar"));
        _actions->connectGuarded(appBar, &AppBar::backRequested, this,
                                 [this] { _container.read(appRouterProvider)->back(); });
        layout->addWidget(appBar);
    }
    layout->addWidget(scroll, 1);
}

QWidget* AidDistributionScreen::_buildTopButtons() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // While a scope is being applied, `_refreshBusy` disables this button and shows the spinner
    // next to it.
    _scopeButton = iconButton(QStringLiteral("aidApplyScopeButton"), AppIcon::Filter,
                              QStringLiteral("اعتماد نطاق الفلترة الحالية"), row);
    _scopeSpinner = new BusySpinner(20, row);
    _scopeSpinner->setObjectName(QStringLiteral("aidApplyScopeSpinner"));
    _scopeSpinner->hide();
    _exportButton = roleButton(QStringLiteral("aidExportButton"), QStringLiteral("تصدير"),
                               ButtonRole::Outlined, row);
    _addButton = roleButton(QStringLiteral("aidAddTypeButton"), QStringLiteral("إضافة نوع مساعدة"),
                            ButtonRole::Filled, row);
    layout->addWidget(_scopeButton);
    layout->addWidget(_scopeSpinner);
    layout->addStretch();
    layout->addWidget(_exportButton);
    layout->addWidget(_addButton);
    _actions->connectGuarded(_addButton, &QPushButton::clicked, this,
                             [this] { _openAddAidTypeDialog(); });
    // The export gets every row that passes the current filter and search, not only the rows on
    // the visible page.
    _actions->connectGuarded(_exportButton, &QPushButton::clicked, this,
                             [this] { _exportVisibleFamilies(_listedRows()); });
    _actions->connectGuarded(_scopeButton, &QToolButton::clicked, this,
                             [this] { _applyScopeFromFilters(); });
    return row;
}

QWidget* AidDistributionScreen::_buildTypeRow() {
    // This shows loading, error, empty or the two combos, as chosen by `_refreshTypeRow` from the
    // aid types stream.
    _typeRow = new StatePages(StatePages::Sizing::ShownPage, this);
    _typeRow->setObjectName(QStringLiteral("aidTypeRow"));
    auto* loading = new ProgressLine(_typeRow);
    loading->setObjectName(QStringLiteral("aidTypesLoading"));
    QLabel* error = textLabel(QStringLiteral("aidTypesError"), QString(), _typeRow);
    QLabel* none = textLabel(QStringLiteral("aidTypesEmpty"),
                             QStringLiteral("لا توجد أنواع مساعدات حتى الآن."), _typeRow);
    none->setAlignment(kArabicAlignment);
    auto* fields = new QWidget(_typeRow);
    auto* layout = new QHBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    _filterField = new QComboBox(fields);
    _filterField->setObjectName(QStringLiteral("aidScopeFilterField"));
    _filterField->addItems(kScopeFilterLabels);
    WheelGuard::install(_filterField);
    _typeField = new QComboBox(fields);
    _typeField->setObjectName(QStringLiteral("aidTypeField"));
    WheelGuard::install(_typeField);
    layout->addWidget(_filterField, 1);
    layout->addWidget(_typeField, 2);
    _typeRow->setPage(StatePages::State::Loading, loading);
    _typeRow->setPage(StatePages::State::Error, error);
    _typeRow->setPage(StatePages::State::Empty, none);
    _typeRow->setPage(StatePages::State::Content, fields);
    // `activated` fires only on a user choice. The programmatic `setCurrentIndex` calls in
    // `_refreshTypeRow` do not land here.
    _actions->connectGuarded(_typeField, qOverload<int>(&QComboBox::activated), this,
                             [this](int index) { _chooseType(index); });
    _actions->connectGuarded(
        _filterField, qOverload<int>(&QComboBox::activated), this, [this](int index) {
            // The page goes back to the first one before the filter changes. The state write
            // reaches `_refresh` through `_filterSub`.
            _list.setPage(0);
            _container.setState(selectedAidScopeFilterProvider, AidScopeFilter(index));
        });
    return _typeRow;
}

QWidget* AidDistributionScreen::_buildListPart() {
    _listPart = new StatePages(StatePages::Sizing::ShownPage, this);
    _listPart->setObjectName(QStringLiteral("aidListPart"));
    QLabel* error = textLabel(QStringLiteral("aidListError"), QString(), _listPart);
    error->setAlignment(kArabicAlignment);
    _listMessage = textLabel(QStringLiteral("aidListMessage"), QString(), _listPart);
    _listMessage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto* list = new QWidget(_listPart);
    list->setObjectName(QStringLiteral("aidList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    _pageSizeField = new QComboBox(list);
    _pageSizeField->setObjectName(QStringLiteral("aidPageSizeField"));
    for (int size : kPageSizes) {
        // The number itself is kept as item data, and that data is what the page-size handler
        // passes to `_list`.
        _pageSizeField->addItem(QString::number(size) + QStringLiteral(" / صفحة"), size);
    }
    WheelGuard::install(_pageSizeField);
    _pageHeader = plainLabel(QStringLiteral("aidPageHeader"), list);
    header->addWidget(_pageSizeField);
    header->addWidget(_pageHeader, 1);
    column->addLayout(header);

    auto* controls = new QHBoxLayout;
    _previousPage = iconButton(QStringLiteral("aidPreviousPage"), AppIcon::ChevronLeft,
                               QStringLiteral("الصفحة السابقة"), list);
    _nextPage = iconButton(QStringLiteral("aidNextPage"), AppIcon::ChevronRight,
                           QStringLiteral("الصفحة التالية"), list);
    QPushButton* selectAll = roleButton(QStringLiteral("aidSelectAll"), QStringLiteral("تحديد الكل"),
                                        ButtonRole::Text, list);
    _clearSelectionButton = roleButton(QStringLiteral("aidClearSelection"),
                                       QStringLiteral("إلغاء التحديد"), ButtonRole::Text, list);
    _selectionChip = new Chip(QString(), Chip::Style::Tag, list);
    _selectionChip->setObjectName(QStringLiteral("aidSelectionChip"));
    controls->addWidget(_selectionChip);
    controls->addStretch();
    controls->addWidget(_clearSelectionButton);
    controls->addWidget(selectAll);
    controls->addWidget(_nextPage);
    controls->addWidget(_previousPage);
    column->addLayout(controls);

    // The bulk row is shown only while at least one family is selected. The pay button inside it
    // also depends on the type having a fee.
    _bulkRow = new QWidget(list);
    _bulkRow->setObjectName(QStringLiteral("aidBulkRow"));
    auto* bulk = new QHBoxLayout(_bulkRow);
    bulk->setContentsMargins(0, 0, 0, 0);
    QPushButton* exportSelected = roleButton(QStringLiteral("aidExportSelected"),
                                             QStringLiteral("تصدير المحدد"),
                                             ButtonRole::Outlined, _bulkRow);
    _bulkReceiveButton = roleButton(QStringLiteral("aidBulkReceive"),
                                    QStringLiteral("استلام للمحدد"), ButtonRole::Tonal, _bulkRow);
    _bulkPayButton = roleButton(QStringLiteral("aidBulkPay"), QStringLiteral("دفع للمحدد"),
                                ButtonRole::Tonal, _bulkRow);
    bulk->addWidget(exportSelected);
    bulk->addWidget(_bulkReceiveButton);
    bulk->addWidget(_bulkPayButton);
    bulk->addStretch();
    column->addWidget(_bulkRow);

    _cards = new QVBoxLayout;
    _cards->setSpacing(8);
    column->addLayout(_cards);

    // Only the content page holds the cards. New cards are parented to it in `_addCard`.
    _listPart->setPage(StatePages::State::Loading,
                       StatePages::spinnerPage(QStringLiteral("aidListLoading"), 32, _listPart));
    _listPart->setPage(StatePages::State::Error, error);
    _listPart->setPage(StatePages::State::Empty, _listMessage);
    _listPart->setPage(StatePages::State::Content, list);

    _actions->connectGuarded(_pageSizeField, qOverload<int>(&QComboBox::activated), this,
                             [this](int index) {
                                 // The size comes from the item data, not the label text.
                                 _list.setPageSize(_pageSizeField->itemData(index).toInt());
                                 _refresh();
                             });
    _actions->connectGuarded(_previousPage, &QToolButton::clicked, this, [this] {
        _list.previousPage();
        _refresh();
    });
    _actions->connectGuarded(_nextPage, &QToolButton::clicked, this, [this] {
        _list.nextPage();
        _refresh();
    });
    _actions->connectGuarded(selectAll, &QPushButton::clicked, this, [this] {
        _list.selectAll(_listedRows());
        _refresh();
    });
    _actions->connectGuarded(_clearSelectionButton, &QPushButton::clicked, this, [this] {
        _list.clearSelection();
        _refresh();
    });
    _actions->connectGuarded(_bulkReceiveButton, &QPushButton::clicked, this,
                             [this] { _bulkReceive(); });
    _actions->connectGuarded(_bulkPayButton, &QPushButton::clicked, this, [this] { _bulkPay(); });
    _actions->connectGuarded(exportSelected, &QPushButton::clicked, this,
                             [this] { _exportSelected(); });
    // The filter is installed only on `FamilyAidCard` widgets, which is why the cast holds. A
    // plain tap toggles a card only in selection mode, while a long press turns selection mode on
    // and toggles the card it landed on.
    _actions->connectGuarded(_longPress, &LongPressFilter::tapped, this, [this](QWidget* target) {
        if (_list.selectionMode()) {
            _toggle(static_cast<FamilyAidCard*>(target)->familyId());
        }
    });
    _actions->connectGuarded(_longPress, &LongPressFilter::longPressed, this,
                             [this](QWidget* target) {
                                 _list.setSelectionMode(true);
                                 _toggle(static_cast<FamilyAidCard*>(target)->familyId());
                             });
    return _listPart;
}

void AidDistributionScreen::_listen() {
    // One guarded callback is shared by all six subscriptions, so any of these providers changing
    // redraws the whole screen.
    const auto refresh = _actions->guarded(this, [this] { _refresh(); });
    _typesSub = _container.listen(aidTypesStreamProvider, refresh);
    _filterSub = _container.listen(selectedAidScopeFilterProvider, refresh);
    _scopedSub = _container.listen(scopedAidFamiliesProvider, refresh);
    _typeIdSub = _container.listen(selectedAidTypeIdProvider, refresh);
    _dateSub = _container.listen(selectedAidDateProvider, refresh);
    _pendingSub = _container.listen(pendingAidScopeFamilyIdsProvider, refresh);
}

// Keeps at most one subscription to the paid count, keyed by the clamped date and the type. Its
// callback updates only the fees line.
void AidDistributionScreen::_listenToPaidCount() {
    const std::optional<qint64> typeId = _container.read(selectedAidTypeIdProvider);
    const std::optional<QString> date = _chosenDate();
    std::optional<PaidCountKey> key;
    // A key exists only when both a type id and a non-blank date are chosen.
    if (typeId && date) {
        key = PaidCountKey(AidTargetDao::clampDate10(*date), *typeId);
    }
    // This skips the work when the key is unchanged and its subscription is still live, or when
    // there was no key before and none now. The same key with a dead subscription is subscribed
    // again.
    if (key == _paidCountKey && (_paidCountSub.active() || !key)) {
        return;
    }
    _paidCountSub.cancel();
    _paidCountKey = key;
    // The count is zeroed so the fees line does not show the previous distribution's count until
    // the new stream reports.
    _paidCount = 0;
    if (!key) {
        return;
    }
    _paidCountSub = _container.listen(
        _paidCountProvider(*key),
        [this](const vasync::AsyncValue<qint64>&, const vasync::AsyncValue<qint64>& next) {
            // A loading or failed value counts as 0.
            _paidCount = next.valueOrNull().value_or(0);
            _paidFeesLabel->setText(paidFeesLine(_currentAidType(), _paidCount));
        },
        true);
}

// A missing date and a blank one are treated alike. For example, "   " trims to empty and yields
// nullopt.
std::optional<QString> AidDistributionScreen::_chosenDate() const {
    const std::optional<QString> date = _container.read(selectedAidDateProvider);
    if (!date || date->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return date;
}

// Yields nullopt while the types are loading or failed, when no type is chosen, or when the chosen
// id is not in the loaded list.
std::optional<AidType> AidDistributionScreen::_currentAidType() const {
    const std::optional<qint64> typeId = _container.read(selectedAidTypeIdProvider);
    const auto types = _container.read(aidTypesStreamProvider);
    if (!typeId || !types.hasValue()) {
        return std::nullopt;
    }
    for (const AidType& type : types.value()) {
        if (type.id == *typeId) {
            return type;
        }
    }
    return std::nullopt;
}

void AidDistributionScreen::_refresh() {
    const std::optional<qint64> typeId = _container.read(selectedAidTypeIdProvider);
    const std::optional<QString> date = _container.read(selectedAidDateProvider);
    // The pending scope goes first because applying it may change the state that the steps below
    // read.
    _tryApplyPendingScope(date, typeId, _container.read(pendingAidScopeFamilyIdsProvider));
    // The subscription is brought in step before the fees line is drawn, so that a key change has
    // already reset `_paidCount` to 0.
    _listenToPaidCount();
    _paidFeesLabel->setText(paidFeesLine(_currentAidType(), _paidCount));
    _refreshTypeRow();
    _refreshList();
    _refreshBusy();
}

void AidDistributionScreen::_refreshBusy() {
    // Each busy action swaps its button to a progress text and disables it until the action
    // finishes.
    const bool adding = _actions->isBusy(_addType);
    _addButton->setText(adding ? QStringLiteral("جاري الإضافة...")
                               : QStringLiteral("إضافة نوع مساعدة"));
    _addButton->setEnabled(!adding);
    _exportButton->setText(exporting() ? QStringLiteral("جاري التصدير...")
                                       : QStringLiteral("تصدير"));
    _exportButton->setEnabled(!exporting());
    const bool applying = _actions->isBusy(_applyScope);
    _scopeButton->setEnabled(!applying);
    _scopeSpinner->setVisible(applying);
    const bool marking = _actions->isBusy(_bulkMark);
    _bulkPayButton->setEnabled(!marking);
    _bulkReceiveButton->setEnabled(!marking);
}

void AidDistributionScreen::_refreshTypeRow() {
    const auto types = _container.read(aidTypesStreamProvider);
    // A missing value is either an error, shown with its failure text, or still loading.
    if (!types.hasValue()) {
        if (types.hasError()) {
            _typeRow->showError(QStringLiteral("خطأ تحميل الأنواع: ") +
                                vasync::failureText(types.error()));
        } else {
            _typeRow->showState(StatePages::State::Loading);
        }
        return;
    }
    const QVector<AidType>& list = types.value();
    if (list.isEmpty()) {
        _typeRow->showState(StatePages::State::Empty);
        return;
    }
    _typeRow->showState(StatePages::State::Content);
    const std::optional<qint64> chosen = _container.read(selectedAidTypeIdProvider);
    // Signals are blocked while the combo is cleared and refilled, so the rebuild emits nothing to
    // the combo's listeners.
    _typeField->blockSignals(true);
    _typeField->clear();
    // If the chosen id is not found, or nothing is chosen, the last type is shown. For three
    // types, that is index 2.
    int shown = int(list.size()) - 1;
    for (int i = 0; i < list.size(); ++i) {
        // The date in a left-to-right isolate, so that the Arabic name does not reorder it.
        _typeField->addItem(list[i].name + QStringLiteral(" (") + QChar(0x2066) +
                                AidTargetDao::clampDate10(list[i].createdAt) + QChar(0x2069) +
                                QStringLiteral(")"),
                            list[i].id);
        if (chosen && list[i].id == *chosen) {
            shown = i;
        }
    }
    _typeField->setCurrentIndex(shown);
    _typeField->blockSignals(false);
    _filterField->setCurrentIndex(int(_container.read(selectedAidScopeFilterProvider)));
    // With no type chosen, one auto-choice of the last type is queued, and the flag keeps repeated
    // refreshes from queuing more. The state is written after this refresh returns rather than
    // inside it. When it runs, it checks again, because a type may have been chosen or the list
    // emptied in the meantime.
    if (!chosen && !_autoChoiceQueued) {
        _autoChoiceQueued = true;
        QMetaObject::invokeMethod(
            this,
            _actions->guarded(
                this,
                [this] {
                    _autoChoiceQueued = false;
                    const auto now = _container.read(aidTypesStreamProvider);
                    if (_container.read(selectedAidTypeIdProvider) || !now.hasValue() ||
                        now.value().isEmpty()) {
                        return;
                    }
                    const AidType& last = now.value().last();
                    _container.setState(selectedAidTypeIdProvider, std::optional<qint64>(last.id));
                    // The date is set from the type's creation date, clamped the same way as
                    // elsewhere, so the type and the date stay paired.
                    _container.setState(
                        selectedAidDateProvider,
                        std::optional<QString>(AidTargetDao::clampDate10(last.createdAt)));
                }),
            Qt::QueuedConnection);
    }
}

void AidDistributionScreen::_chooseType(int index) {
    const auto types = _container.read(aidTypesStreamProvider);
    // The combo rows were added in the same order as the types list, so the index maps straight
    // into it. Out-of-range or stale indexes are ignored.
    if (!types.hasValue() || index < 0 || index >= types.value().size()) {
        return;
    }
    const AidType type = types.value()[index];
    // A new type starts on the first page with an empty selection before the state change triggers
    // a refresh.
    _list.setPage(0);
    _list.clearSelection();
    _container.setState(selectedAidTypeIdProvider, std::optional<qint64>(type.id));
    _container.setState(selectedAidDateProvider,
                        std::optional<QString>(AidTargetDao::clampDate10(type.createdAt)));
}

void AidDistributionScreen::_onSearchChanged(const QString& text) {
    if (_list.setSearch(text)) {
        _refresh();
    }
}

// Returns `_list`'s own filtered result for the loaded families, using an empty vector while they
// are not loaded yet.
const QVector<ScopedFamilyAidStatus>& AidDistributionScreen::_listedRows() {
    const auto value = _container.read(scopedAidFamiliesProvider);
    return _list.listed(value.valueOrNull().value_or(QVector<ScopedFamilyAidStatus>()));
}

// The checks run in order: load state of the families, then whether a type and date are chosen,
// then whether any rows match, then whether the type is in the loaded list. The content page is
// shown only when all of them pass.
void AidDistributionScreen::_refreshList() {
    const auto value = _container.read(scopedAidFamiliesProvider);
    if (!value.hasValue()) {
        if (value.hasError()) {
            _listPart->showError(QStringLiteral("خطأ: ") + vasync::failureText(value.error()));
        } else {
            _listPart->showState(StatePages::State::Loading);
        }
        return;
    }
    const bool chosen = _container.read(selectedAidTypeIdProvider) && _chosenDate();
    if (!chosen) {
        _listMessage->setText(QStringLiteral("اختر نوع المساعدة أولاً."));
        _listPart->showState(StatePages::State::Empty);
        return;
    }
    const QVector<ScopedFamilyAidStatus>& listed = _listedRows();
    if (listed.isEmpty()) {
        _listMessage->setText(QStringLiteral("لا توجد بيانات مطابقة."));
        _listPart->showState(StatePages::State::Empty);
        return;
    }
    // A type id can be set while the types list is still loading or no longer holds that id. The
    // list waits in that case, because `_refreshPage` needs the full type.
    if (!_currentAidType()) {
        _listMessage->setText(QStringLiteral("اختر نوع المساعدة أولاً."));
        _listPart->showState(StatePages::State::Empty);
        return;
    }
    _refreshPage(listed);
    _listPart->showState(StatePages::State::Content);
}

// This relies on `_refreshList` having checked that the type, the id and a non-blank date are all
// present, so the dereferences hold.
void AidDistributionScreen::_refreshPage(const QVector<ScopedFamilyAidStatus>& listed) {
    const AidType aidType = *_currentAidType();
    const qint64 typeId = *_container.read(selectedAidTypeIdProvider);
    const QString date = AidTargetDao::clampDate10(*_chosenDate());
    const int n = int(listed.size());
    // The range is half-open. Rows `start` up to `end - 1` fill the page.
    const auto [page, pages, start, end] = _list.pageRange(n);
    // If the stored page no longer fits the row count, it is clamped and one extra refresh is
    // queued. The flag keeps this to a single pending refresh.
    if (page != _list.page() && !_pageClampQueued) {
        _pageClampQueued = true;
        QMetaObject::invokeMethod(this,
                                  _actions->guarded(this,
                                                    [this] {
                                                        _pageClampQueued = false;
                                                        _refresh();
                                                    }),
                                  Qt::QueuedConnection);
        _list.setPage(page);
    }
    // For example, with 60 rows, page size 25 and page index 1, start is 25 and end is 50, and the
    // header reads "عرض 26–50 من 60 · صفحة 2/3".
    QString header = QStringLiteral("عرض ") + QString::number(start + 1) + QStringLiteral("–") +
                     QString::number(end) + QStringLiteral(" من ") + QString::number(n);
    // The page part is added only when the rows do not all fit on one page.
    if (_list.pageSize() < n) {
        header += QStringLiteral(" · صفحة ") + QString::number(page + 1) + QStringLiteral("/") +
                  QString::number(pages);
    }
    _pageHeader->setText(header);
    // Keeps the combo in step with the page size held by `_list`.
    for (int i = 0; i < _pageSizeField->count(); ++i) {
        if (_pageSizeField->itemData(i).toInt() == _list.pageSize()) {
            _pageSizeField->setCurrentIndex(i);
        }
    }
    _previousPage->setEnabled(page >= 1);
    // Next is enabled on every page but the last. With 3 pages, page indexes 0 and 1 enable it.
    _nextPage->setEnabled(page < pages - 1);
    const bool selecting = _list.selectionMode();
    const bool anySelected = !_list.selectedIds().isEmpty();
    _clearSelectionButton->setEnabled(anySelected || selecting);
    // The chip shows the total number selected. In selection mode it also shows how many of this
    // page's rows are selected.
    const bool chip = selecting || anySelected;
    _selectionChip->setVisible(chip);
    if (chip) {
        QString text = QStringLiteral("محدد: ") + QString::number(_list.selectedIds().size());
        if (selecting) {
            text += QStringLiteral(" · في الصفحة: ") +
                    QString::number(_list.selectedAmong(listed, start, end));
        }
        _selectionChip->setText(text);
    }
    _bulkRow->setVisible(anySelected);
    // The bulk pay button appears only for aid types that carry a fee.
    _bulkPayButton->setVisible(aidType.hasFee);

    // The pool only grows. Cards beyond this page's row count are parked and hidden rather than
    // deleted, and shown again on a later page.
    while (_cardPool.size() < end - start) {
        _cardPool.append(_addCard());
    }
    for (int i = 0; i < _cardPool.size(); ++i) {
        FamilyAidCard* card = _cardPool[i];
        if (i < end - start) {
            const ScopedFamilyAidStatus& row = listed[start + i];
            // The row number is 1-based across all pages. For example, the first card on page 2
            // with size 25 gets 26.
            card->setRow(start + i + 1, row, aidType, typeId, date, selecting,
                         _list.isSelected(row.family.id));
            card->show();
        } else {
            card->park();
            card->hide();
        }
    }
}

// Builds one pooled card, wires its signals into the screen, and appends it to the card column, so
// the pool order matches the layout order.
FamilyAidCard* AidDistributionScreen::_addCard() {
    auto* card =
        new FamilyAidCard(_container, _actions, _listPart->page(StatePages::State::Content));
    // The filter is removed again from the card's child buttons, so presses on those buttons are
    // not taken as card taps or long presses.
    _longPress->installOn(card);
    // A press on the card's buttons or box is theirs, not a tap or long press of the card.
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
        button->removeEventFilter(_longPress);
    }
    _actions->connectGuarded(card, &FamilyAidCard::selectionToggled, this,
                             [this](qint64 familyId) { _toggle(familyId); });
    _actions->connectGuarded(
        card, &FamilyAidCard::marksChanged, this,
        [this](const QString& date, qint64 typeId) { _onMarksChanged(date, typeId); });
    _actions->connectGuarded(card, &FamilyAidCard::messageRequested, this,
                             [this](const QString& message) { _show(message); });
    _actions->connectGuarded(card, &FamilyAidCard::undoOffered, this,
                             [this](const QString& message, const std::function<void()>& undo) {
                                 // The undo callback comes from the card, and the bar only offers
                                 // it for `kUndoBarMs`.
                                 MessageBar::show(this, message,
                                                  MessageBar::Action{QStringLiteral("تراجع"), undo},
                                                  kUndoBarMs);
                             });
    _cards->addWidget(card);
    return card;
}

// Toggling changes only `_list`, so the screen is redrawn here directly.
void AidDistributionScreen::_toggle(qint64 familyId) {
    _list.toggle(familyId);
    _refresh();
}

void AidDistributionScreen::_show(const QString& message) {
    MessageBar::show(this, message);
}

// Invalidating the scoped families reloads the list, and `_scopedSub` then brings a refresh. The
// paid count is invalidated with a key clamped the same way as in `_listenToPaidCount`, so it
// matches the provider being watched.
void AidDistributionScreen::_onMarksChanged(const QString& date, qint64 typeId) {
    _container.invalidate(scopedAidFamiliesProvider);
    _container.invalidate(
        _paidCountProvider(PaidCountKey(AidTargetDao::clampDate10(date), typeId)));
}
