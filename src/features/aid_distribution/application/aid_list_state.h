#pragma once

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>

#include "src/data/local/models/scoped_family_aid_status.h"

// What the aid list shows of a distribution's scope: its families ordered by the search key of
// the head's name, then by id number, then by family id; those whose name or id number holds the
// search; the page of them shown; and the families selected, in the order they were selected.
// The order is kept between calls, so that a search letter only filters the sorted scope and a
// re-emission of the same families under the same names (a mark changed) only re-places them.
class AidListState {
  public:
    using Rows = QVector<ScopedFamilyAidStatus>;

    struct PageRange {
        int page = 0;   // the page shown, within the pages there are
        int pages = 1;  // at least one, also for no rows
        int start = 0;  // the rows shown: [start, end)
        int end = 0;
    };

    static constexpr int kDefaultPageSize = 50;

    // Rows and keys it lets go of are freed off the UI thread, timed by `releaseContext` (see
    // vasync::releaseOffThread); without one they are freed where they stand.
    explicit AidListState(QObject* releaseContext = nullptr);
    ~AidListState();
    AidListState(const AidListState&) = delete;
    AidListState& operator=(const AidListState&) = delete;

    // The search as typed; true when its trimmed text changed, which goes to the first page.
    bool setSearch(const QString& text);
    const QString& search() const { return search_; }

    // The rows of the scope in order that hold the search; made again only when it is given
    // another scope than the last or the search changed.
    const Rows& listed(const Rows& scope);
    // Other rows, ordered and searched as listed() does.
    Rows searched(const Rows& rows);

    int page() const { return page_; }
    int pageSize() const { return pageSize_; }
    void setPage(int page) { page_ = page; }
    // A new size goes to the first page.
    void setPageSize(int size);
    void previousPage();
    void nextPage();
    // The page of `count` listed rows that is shown: the page asked for, brought within range.
    PageRange pageRange(int count) const;

    const QVector<qint64>& selectedIds() const { return selectedIds_; }
    bool isSelected(qint64 familyId) const { return selectedSet_.contains(familyId); }
    bool selectionMode() const { return selectionMode_; }
    void setSelectionMode(bool on) { selectionMode_ = on; }
    void toggle(qint64 familyId);
    // Every family of the rows, in their order; selection mode on.
    void selectAll(const Rows& rows);
    // Nothing selected; selection mode off.
    void clearSelection();
    // How many of rows [start, end) are selected.
    int selectedAmong(const Rows& rows, int start, int end) const;
    // The selected families found in the rows that `keep` takes, in the order of selection.
    QVector<qint64> selectedWhere(
        const Rows& rows, const std::function<bool(const ScopedFamilyAidStatus&)>& keep) const;
    // The selected rows, in the rows' order.
    Rows selectedRows(const Rows& rows) const;

  private:
    struct SearchKey {
        QString headName;
        QString headId;
        QString nameKey;
        QString idKey;
        // Where the family stands in the sorted scope the key was last built for.
        int rank = -1;
    };

    void sortScope(const Rows& rows);
    void placeSorted(const Rows& rows, const QVector<qsizetype>& order);
    template <class T>
    void retire(T value);
    template <class T>
    void replace(T& slot, T value);

    QPointer<QObject> releaseContext_;
    QString search_;
    int page_ = 0;
    int pageSize_ = kDefaultPageSize;
    QVector<qint64> selectedIds_;
    QSet<qint64> selectedSet_;
    bool selectionMode_ = false;

    QHash<qint64, SearchKey> searchKeys_;
    // The scope as last sorted, and its rows in order with their keys alongside.
    Rows scopeSource_;
    Rows sortedScope_;
    QVector<SearchKey> sortedKeys_;
    QVector<qsizetype> sortedOrder_;
    bool scopeSorted_ = false;
    // The scope listed() was last given and its answer.
    Rows listedScope_;
    Rows listed_;
    bool listedValid_ = false;
};
