#pragma once

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/async/stream.h"
#include "platform/providers/providers.h"
#include "src/data/local/db/records.h"
#include "src/data/local/models/scoped_family_aid_status.h"

class BusySpinner;
class Chip;
class LongPressFilter;
class ProgressLine;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class CurrentPageStack;
class QToolButton;
class QVBoxLayout;
class ScreenActionRunner;

// The third tab (embedded) and the "/aid-distribution" screen: the aid types, the scope of the
// chosen distribution, the paid fees, and the scoped families with their receipt and payment
// marks, singly or in bulk, and their export.
class AidDistributionScreen : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
  public:
    AidDistributionScreen(vprov::ProviderContainer& container, bool embedded,
                          QWidget* parent = nullptr);
    ~AidDistributionScreen() override;

    bool embedded() const { return _embedded; }
    ScreenActionRunner* actions() const { return _actions; }
    bool exporting() const { return _exporting; }
    int page() const { return _page; }
    int pageSize() const { return _pageSize; }
    const QVector<qint64>& selectedIds() const { return _selectedIds; }
    bool selectionMode() const { return _selectionMode; }
    // How many family cards exist (shown or kept for reuse).
    int cardCount() const;

    static QString _normalizeArabicSearch(const QString& text);
    static QString _paidFeesLine(const std::optional<AidType>& aidType, qint64 paidCount);
    // The fee as typed: none when it is not a finite number of at least 0.
    static std::optional<double> _parseFee(const QString& text);

  private:
    class FamilyAidCard;
    class AidExportColumnsDialog;
    struct SearchKey {
        QString headName;
        QString headId;
        QString nameKey;
        QString idKey;
        // Where the family stands in the sorted scope the key was last built for.
        int rank = -1;
    };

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
    void _selectAllListed();
    void _clearSelection();

    QVector<ScopedFamilyAidStatus> _applySearch(const QVector<ScopedFamilyAidStatus>& rows,
                                                const QString& query);
    void _sortScope(const QVector<ScopedFamilyAidStatus>& rows);
    void _placeSorted(const QVector<ScopedFamilyAidStatus>& rows, const QVector<qsizetype>& order);
    const QVector<ScopedFamilyAidStatus>& _listedRows();
    std::optional<AidType> _currentAidType() const;
    std::optional<QString> _chosenDate() const;

    void _openAddAidTypeDialog();
    void _addAidType(const QString& name, bool hasFee, const QString& feeText);
    void _applyScopeFromFilters();
    void _tryApplyPendingScope(const std::optional<QString>& date,
                               const std::optional<qint64>& typeId,
                               const std::optional<QVector<qint64>>& pendingIds);
    void _bulkReceive();
    void _bulkPay();
    void _confirmBulkMark(const QString& title, const QString& text, const QString& confirm,
                          const QString& day, qint64 typeId, std::function<QFuture<int>()> mark,
                          const QString& donePrefix, const QString& failurePrefix);
    void _exportVisibleFamilies(const QVector<ScopedFamilyAidStatus>& rows);
    void _exportSelected();

    vprov::ProviderContainer& _container;
    bool _embedded;
    ScreenActionRunner* _actions = nullptr;

    QLineEdit* _searchController = nullptr;
    bool _applyingScope = false;
    bool _applyingPendingScope = false;
    bool _addingAidType = false;
    bool _exporting = false;
    QString _searchText;
    int _page = 0;
    int _pageSize = 50;
    QVector<qint64> _selectedIds;
    QSet<qint64> _selectedSet;
    bool _selectionMode = false;
    bool _bulkRunning = false;
    bool _pageClampQueued = false;
    bool _autoChoiceQueued = false;

    QHash<qint64, SearchKey> _searchKeys;
    // The scope as last given, and its rows sorted once with their keys alongside, so that a
    // search letter only filters and a re-emission of the same families only re-places them.
    QVector<ScopedFamilyAidStatus> _scopeSource;
    QVector<ScopedFamilyAidStatus> _sortedScope;
    QVector<SearchKey> _sortedKeys;
    QVector<qsizetype> _sortedOrder;
    bool _scopeSorted = false;
    QVector<ScopedFamilyAidStatus> _listed;
    bool _listedDirty = true;

    vasync::Subscription _typesSub;
    vasync::Subscription _filterSub;
    vasync::Subscription _scopedSub;
    vasync::Subscription _typeIdSub;
    vasync::Subscription _dateSub;
    vasync::Subscription _pendingSub;
    vasync::Subscription _paidCountSub;
    std::optional<QPair<QString, qint64>> _paidCountKey;
    qint64 _paidCount = 0;

    QLabel* _paidFeesLabel = nullptr;
    QPushButton* _addButton = nullptr;
    QPushButton* _exportButton = nullptr;
    QToolButton* _scopeButton = nullptr;
    BusySpinner* _scopeSpinner = nullptr;
    CurrentPageStack* _typeRow = nullptr;
    QLabel* _typesError = nullptr;
    QComboBox* _typeField = nullptr;
    QComboBox* _filterField = nullptr;
    CurrentPageStack* _listPart = nullptr;
    QLabel* _listError = nullptr;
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
    QVector<FamilyAidCard*> _cardPool;
    LongPressFilter* _longPress = nullptr;
};
