/*
 * Declares the register's home screen as one widget whose state is shared by its list half and its
 * group actions half (family_list_screen_actions.cpp). It holds the search text, the query, a
 * debounce timer with a pending query, and each result delivered as an async value, kept together
 * with a displayed order and a count of visible rows. A selection of family ids, active only in
 * selection mode, narrows what the group actions target. The group actions read the result, the
 * selection and the latest SMS batch snapshot. They run exports and SMS starts as two named
 * actions of a shared runner, whose busy state enables and disables their buttons.
 */
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/async/action_runner.h"
#include "platform/async/async_value.h"
#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/models/family_with_filter_match.h"
#include "src/features/home/application/family_list_order.h"
#include "src/features/sms_batch/application/sms_batch_models.h"

class AppBar;
class BusySpinner;
class FamilyListRows;
class FloatingActionButton;
class GrowingTextEdit;
class ProgressLine;
class QLabel;
class QPushButton;
class QScrollArea;
class ScreenActionRunner;
class SmsBatchController;
class StatePages;
class QToolButton;

// The home of the register: camp header, live counters, the active filter's summary, the
// quick search, and the live filtered list of families ordered by head name, built 50 rows at a
// time as the list scrolls, each with the members that matched. A tab of the main shell
// (embedded) or the screen of "/home" with its own title bar. It never writes to the database.
class FamilyListScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
  public:
    // Rows visible before any scrolling; _visibleCount starts at this value.
    static constexpr int kPageSize = 50;
    static constexpr int kLoadMoreDistance = 320;
    static constexpr int kDebounceMs = 400;

    FamilyListScreen(vprov::ProviderContainer& container, bool embedded, QWidget* parent = nullptr);
    ~FamilyListScreen() override;

    bool embedded() const { return _embedded; }
    const QString& query() const { return _query; }
    int visibleCount() const { return _visibleCount; }
    const QList<qint64>& selectedIds() const { return _selectedIds; }
    bool selectionMode() const { return _selectionMode; }
    // The current result in its order; the displayed order as positions in it.
    const QVector<FamilyWithFilterMatch>& result() const { return _result; }
    const QVector<int>& displayedOrder() const { return _order; }
    FamilyListRows* rows() const { return _familiesList; }
    const QTimer& debounceTimer() const { return _debounce; }

    // Seams for tests.
    void setDebounceInterval(int ms) { _debounce.setInterval(ms); }
    void setLongPressDelay(int ms);

    // Both getters read the shared runner's busy state for _export and _smsStart. They stay true
    // from the start of a run until it ends.
    bool exporting() const;
    bool smsStarting() const;
    const QList<SmsExcludedRecipient>& lastExcluded() const { return _lastExcluded; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* _buildAppBar();
    QWidget* _buildBody();
    QWidget* _buildCountersCard(QWidget* parent);
    QWidget* _buildFilterBox(QWidget* parent);
    QWidget* _buildSearchField(QWidget* parent);
    QWidget* _buildButtonsRow(QWidget* parent);
    QWidget* _buildResultArea(QWidget* parent);
    void _listenToProviders();

    void _onSearchChanged();
    void _onDebounceFired();
    void _onListScroll();
    void _loadMoreFamilies(int total);
    void _listenToResult();
    void _onResult(const vasync::AsyncValue<QVector<FamilyWithFilterMatch>>& value);
    void _pruneSelectionAgainstVisible(const QVector<FamilyWithFilterMatch>& entries);
    int _selectedVisibleCount() const;
    void _showRows();
    void _retire(QVector<FamilyWithFilterMatch> old);
    bool _isFilteredOrSearched(const std::optional<QString>& summary) const;
    void _clearFilters();
    void _toggleSelection(qint64 familyId);
    void _clearSelection();
    void _updateActionRow();
    void _onCardTapped(qint64 familyId);
    void _push(const QString& location);

    // The group actions on the shown families (family_list_screen_actions.cpp).
    class SmsProgressCard;
    QVector<Family> _shownFamilies() const;
    QList<qint64> _targetFamilyIds(const QVector<Family>& families) const;
    QWidget* _buildSmsButton(QWidget* parent);
    void _buildGroupActions(QWidget* actionRow);
    void _updateGroupActions(bool filtered, bool selected, int k);
    void _listenToSmsSnapshot();
    void _showSmsProgress();
    void _exportVisible(const QVector<Family>& families);
    void _sendScopeToAid(const QVector<Family>& families);
    void _openSmsDialog(const std::optional<SmsBatchSnapshot>& snapshot,
                        const QVector<Family>& families);
    void _confirmAndStartBulkSms(const QString& message, const QVector<Family>& families);
    void _confirmSmsPlan(const std::shared_ptr<SmsBatchController>& controller,
                         const QString& message, qsizetype chosen, const SmsBatchPlan& plan);
    void _startSmsBatch(const std::shared_ptr<SmsBatchController>& controller,
                        const QString& message, const SmsBatchPlan& plan);
    void _cancelSmsBatch();
    void _showExcludedSmsItemsDialog(const SmsBatchSnapshot& snapshot);

    vprov::ProviderContainer& _container;
    const bool _embedded;
    // Shows what a handler throws, in its whole text form.
    ScreenActionRunner* _actions = nullptr;
    // Keys of the runner's two long actions. Every busy change of either one refreshes the action
    // row, and the row disables the matching button while that action is busy.
    const vasync::ActionRunner::Action _export;
    const vasync::ActionRunner::Action _smsStart;

    QString _searchText;
    QString _query;
    QTimer _debounce;
    QString _pendingQuery;
    // How many rows of the displayed order the list may show; it starts at one page.
    int _visibleCount = kPageSize;
    // Selected ids in list order. When the group actions target the selection they keep this order
    // and drop ids that are not among the shown families.
    QList<qint64> _selectedIds;
    QSet<qint64> _selectedSet;
    bool _selectionMode = false;

    QVector<FamilyWithFilterMatch> _result;
    QVector<int> _order;
    familylist::OrderCache _orderCache;
    QList<QVector<FamilyWithFilterMatch>> _retired;
    // False until a result is kept. While it is false the group actions count zero families and
    // act on none, whatever _result still holds.
    bool _hasResult = false;
    bool _rangeClampPending = false;
    std::optional<QString> _summary;
    // Recipients that the plan of the last started batch left out. It is set only when a start
    // succeeds, and it is listed with the snapshot's failed numbers in the left-out dialog.
    QList<SmsExcludedRecipient> _lastExcluded;
    // The latest SMS batch status, or none when the provider holds no data or cannot be listened
    // to. A running snapshot refuses a new batch.
    std::optional<SmsBatchSnapshot> _smsSnapshot;

    vasync::Subscription _filterSub;
    vasync::Subscription _resultSub;
    vasync::Subscription _summarySub;
    vasync::Subscription _countersSub;
    vasync::Subscription _campSub;
    vasync::Subscription _smsSnapshotSub;

    AppBar* _appBar = nullptr;
    QScrollArea* _scrollController = nullptr;
    QLabel* _campHeader = nullptr;
    StatePages* _counters = nullptr;
    QLabel* _familyCount = nullptr;
    QLabel* _personCount = nullptr;
    ProgressLine* _countersLoading = nullptr;
    QWidget* _filterBox = nullptr;
    QLabel* _filterText = nullptr;
    GrowingTextEdit* _searchController = nullptr;
    QToolButton* _clearSearch = nullptr;
    QWidget* _actionRow = nullptr;
    QPushButton* _clearButton = nullptr;
    // The group buttons stay null until _buildSmsButton and _buildGroupActions run.
    // _updateGroupActions does nothing until all three exist.
    QPushButton* _sendToAidButton = nullptr;
    QPushButton* _exportButton = nullptr;
    QPushButton* _smsButton = nullptr;
    // Hidden whenever no batch runs and nothing is left to list. It holds the progress card, which
    // is made on first need and then reused.
    QWidget* _smsProgressSlot = nullptr;
    SmsProgressCard* _smsProgressCard = nullptr;
    StatePages* _resultState = nullptr;
    BusySpinner* _resultLoading = nullptr;
    QLabel* _countLine = nullptr;
    QLabel* _noResults = nullptr;
    FamilyListRows* _familiesList = nullptr;
    QWidget* _moreSpinner = nullptr;
    FloatingActionButton* _addButton = nullptr;
};
