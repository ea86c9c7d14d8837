#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <optional>

#include "platform/async/async_value.h"
#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/models/family_with_filter_match.h"
#include "src/features/home/presentation/family_list_order.h"

class AppBar;
class BusySpinner;
class FamilyListRows;
class FloatingActionButton;
class GrowingTextEdit;
class ProgressLine;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// The home of the register: camp header, live counters, the active filter's summary, the
// quick search, and the live filtered list of families ordered by head name, built 50 rows at a
// time as the list scrolls, each with the members that matched. A tab of the main shell
// (embedded) or the screen of "/home" with its own title bar. It never writes to the database.
class FamilyListScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
  public:
    static constexpr int kPageSize = 50;
    static constexpr int kLoadMoreDistance = 320;
    static constexpr int kDebounceMs = 400;

    FamilyListScreen(vprov::ProviderContainer& container, bool embedded, QWidget* parent = nullptr);
    ~FamilyListScreen() override;

    bool embedded() const { return embedded_; }
    const QString& query() const { return _query; }
    int visibleCount() const { return _visibleCount; }
    const QList<qint64>& selectedIds() const { return _selectedIds; }
    bool selectionMode() const { return _selectionMode; }
    // The current result in its order; the displayed order as positions in it.
    const QVector<FamilyWithFilterMatch>& result() const { return result_; }
    const QVector<int>& displayedOrder() const { return order_; }
    FamilyListRows* rows() const { return _familiesList; }
    const QTimer& debounceTimer() const { return _debounce; }

    // Seams for tests.
    void setDebounceInterval(int ms) { _debounce.setInterval(ms); }
    void setLongPressDelay(int ms);

    bool _isFilteredOrSearched(const std::optional<QString>& summary) const;
    void _clearFilters();
    void _toggleSelection(qint64 familyId);
    void _clearSelection();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* buildAppBar();
    QWidget* buildBody();
    QWidget* buildCountersCard(QWidget* parent);
    QWidget* buildFilterBox(QWidget* parent);
    QWidget* buildSearchField(QWidget* parent);
    QWidget* buildButtonsRow(QWidget* parent);
    QWidget* buildResultArea(QWidget* parent);

    void _onSearchChanged();
    void onDebounceFired();
    void _onListScroll();
    void _loadMoreFamilies(int total);
    void listenToResult();
    void onResult(const vasync::AsyncValue<QVector<FamilyWithFilterMatch>>& value);
    void _pruneSelectionAgainstVisible(const QVector<FamilyWithFilterMatch>& entries);
    int _selectedVisibleCount() const;
    void showRows();
    void retire(QVector<FamilyWithFilterMatch> old);
    void updateActionRow();
    void onCardTapped(qint64 familyId);
    void push(const QString& location);
    void showMessage(const QString& text);

    vprov::ProviderContainer& container_;
    const bool embedded_;

    QString _searchText;
    QString _query;
    QTimer _debounce;
    QString pendingQuery_;
    int _visibleCount = kPageSize;
    QList<qint64> _selectedIds;
    QSet<qint64> selectedSet_;
    bool _selectionMode = false;

    QVector<FamilyWithFilterMatch> result_;
    QVector<int> order_;
    familylist::OrderCache orderCache_;
    QList<QVector<FamilyWithFilterMatch>> retired_;
    bool hasResult_ = false;
    bool rangeClampPending_ = false;
    std::optional<QString> summary_;

    vasync::Subscription _filterSub;
    vasync::Subscription resultSub_;
    vasync::Subscription summarySub_;
    vasync::Subscription countersSub_;
    vasync::Subscription campSub_;

    AppBar* appBar_ = nullptr;
    QScrollArea* _scrollController = nullptr;
    QLabel* campHeader_ = nullptr;
    QStackedWidget* counters_ = nullptr;
    QLabel* familyCount_ = nullptr;
    QLabel* personCount_ = nullptr;
    QLabel* countersError_ = nullptr;
    ProgressLine* countersLoading_ = nullptr;
    QWidget* filterBox_ = nullptr;
    QLabel* filterText_ = nullptr;
    GrowingTextEdit* _searchController = nullptr;
    QToolButton* clearSearch_ = nullptr;
    QWidget* actionRow_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QStackedWidget* resultState_ = nullptr;
    BusySpinner* resultLoading_ = nullptr;
    QLabel* resultError_ = nullptr;
    QLabel* countLine_ = nullptr;
    QLabel* noResults_ = nullptr;
    FamilyListRows* _familiesList = nullptr;
    QWidget* moreSpinner_ = nullptr;
    FloatingActionButton* addButton_ = nullptr;
};
