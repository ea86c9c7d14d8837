/*
 * Declares the aid distribution widget, which is used either embedded or as a screen of its own,
 * as the constructor's flag says. Paging and selection live in an AidListState, and the page,
 * size, selection and mode getters read straight through to it. The widget holds one subscription
 * for each stream it listens to: types, filter, scoped families, type id, date, pending hand-over
 * and paid count. It also keeps a pool of family cards that are reused across pages. Adding a
 * type, exporting, applying a scope and bulk marking each have their own runner action, fixed at
 * construction.
 */
#pragma once

#include <QFuture>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/async/action_runner.h"
#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/records.h"
#include "src/data/local/models/scoped_family_aid_status.h"
#include "src/features/aid_distribution/application/aid_list_state.h"

class BusySpinner;
class Chip;
class LongPressFilter;
class ProgressLine;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class FamilyAidCard;
class QToolButton;
class QVBoxLayout;
class ScreenActionRunner;
class StatePages;

// The third tab (embedded) and the "/aid-distribution" screen: the aid types, the scope of the
// chosen distribution, the paid fees, and the scoped families with their receipt and payment
// marks, singly or in bulk, and their export.
class AidDistributionScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
  public:
    // `container` is held by reference, so it must outlive the screen; `embedded` is stored as
    // given and is read back through the constant Qt property.
    AidDistributionScreen(vprov::ProviderContainer& container, bool embedded,
                          QWidget* parent = nullptr);
    ~AidDistributionScreen() override;

    bool embedded() const { return _embedded; }
    // May return null, since the pointer starts empty until the screen sets up its runner.
    ScreenActionRunner* actions() const { return _actions; }
    bool exporting() const;
    // These four getters hold no state of their own: each asks `_list`, so the list state is the
    // single place paging and selection are kept.
    int page() const { return _list.page(); }
    int pageSize() const { return _list.pageSize(); }
    const QVector<qint64>& selectedIds() const { return _list.selectedIds(); }
    bool selectionMode() const { return _list.selectionMode(); }
    // How many family cards exist (shown or kept for reuse).
    int cardCount() const;

  private:
    // Defined in its own header; it offers one checkbox per export column and hands back the
    // chosen flags as a mask.
    class AidExportColumnsDialog;

    void _buildFrame();
    QWidget* _buildTopButtons();
    QWidget* _buildTypeRow();
    QWidget* _buildListPart();
    void _listen();
    void _listenToPaidCount();
    void _refresh();
    void _refreshTypeRow();
    void _refreshList();
    void _refreshPage(const QVector<ScopedFamilyAidStatus>& listed);
    void _refreshBusy();
    void _show(const QString& message);
    void _onSearchChanged(const QString& text);
    void _chooseType(int index);
    void _onMarksChanged(const QString& date, qint64 typeId);
    void _toggle(qint64 familyId);
    FamilyAidCard* _addCard();

    const QVector<ScopedFamilyAidStatus>& _listedRows();
    std::optional<AidType> _currentAidType() const;
    std::optional<QString> _chosenDate() const;

    void _openAddAidTypeDialog();
    void _addAidType(const QString& name, bool hasFee, const QString& feeText);
    void _applyScopeFromFilters();
    // The date, type id and handed-over family ids arrive as optionals, the same shapes the aid
    // providers hold, so any of them may still be unset when this is called.
    void _tryApplyPendingScope(const std::optional<QString>& date,
                               const std::optional<qint64>& typeId,
                               const std::optional<QVector<qint64>>& pendingIds);
    void _bulkReceive();
    void _bulkPay();
    // `mark` is a factory rather than a running future, so no write starts until it is called;
    // `day` and `typeId` name the distribution being marked.
    void _confirmBulkMark(const QString& title, const QString& text, const QString& confirm,
                          const QString& day, qint64 typeId, std::function<QFuture<int>()> mark,
                          const QString& donePrefix, const QString& failurePrefix);
    void _exportVisibleFamilies(const QVector<ScopedFamilyAidStatus>& rows);
    void _exportSelected();

    vprov::ProviderContainer& _container;
    bool _embedded;
    ScreenActionRunner* _actions = nullptr;
    // Fixed at construction, one for each long task: adding a type, exporting, applying a scope
    // and bulk marking.
    const vasync::ActionRunner::Action _addType;
    const vasync::ActionRunner::Action _export;
    const vasync::ActionRunner::Action _applyScope;
    const vasync::ActionRunner::Action _bulkMark;

    QLineEdit* _searchController = nullptr;
    // Holds page, page size, selection and selection mode; the public getters above forward to it.
    AidListState _list;
    bool _pageClampQueued = false;
    bool _autoChoiceQueued = false;

    // One member per stream listened to, so each listener can be cancelled or replaced on its own.
    vasync::Subscription _typesSub;
    vasync::Subscription _filterSub;
    vasync::Subscription _scopedSub;
    vasync::Subscription _typeIdSub;
    vasync::Subscription _dateSub;
    vasync::Subscription _pendingSub;
    vasync::Subscription _paidCountSub;
    // A string and an id, empty until set, alongside a paid count that starts at zero.
    std::optional<QPair<QString, qint64>> _paidCountKey;
    qint64 _paidCount = 0;

    QLabel* _paidFeesLabel = nullptr;
    QPushButton* _addButton = nullptr;
    QPushButton* _exportButton = nullptr;
    QToolButton* _scopeButton = nullptr;
    BusySpinner* _scopeSpinner = nullptr;
    StatePages* _typeRow = nullptr;
    QComboBox* _typeField = nullptr;
    QComboBox* _filterField = nullptr;
    StatePages* _listPart = nullptr;
    QLabel* _listMessage = nullptr;
    QLabel* _pageHeader = nullptr;
    QComboBox* _pageSizeField = nullptr;
    QToolButton* _previousPage = nullptr;
    QToolButton* _nextPage = nullptr;
    QPushButton* _clearSelectionButton = nullptr;
    Chip* _selectionChip = nullptr;
    QWidget* _bulkRow = nullptr;
    QPushButton* _bulkPayButton = nullptr;
    QPushButton* _bulkReceiveButton = nullptr;
    QVBoxLayout* _cards = nullptr;
    // Holds both the cards on show and those waiting for reuse, all counted by cardCount; reuse
    // spares building a new card for each row on every page.
    QVector<FamilyAidCard*> _cardPool;
    LongPressFilter* _longPress = nullptr;
};
