#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QVector>
#include <QWidget>

#include "src/data/local/models/family_with_filter_match.h"

class FamilyListCard;
class LongPressFilter;
class QScrollArea;

// The rows of the family list inside the screen's one scrolling area. It is as tall as all its
// rows, but only the rows that meet the area's viewport (with some margin) have a card, taken
// from a pool that is reused as the list scrolls and across new results: a large result costs
// its row heights, not a widget per row.
class FamilyListRows : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kSpacing = 8;
    // Cards built beyond each edge of the viewport, so that a small scroll shows built rows.
    static constexpr int kOverscan = 240;

    explicit FamilyListRows(QScrollArea* scrollArea, QWidget* parent = nullptr);

    // The entries at the first `count` positions of `order` become rows, in that order; both
    // vectors are shared, not copied.
    void setEntries(const QVector<FamilyWithFilterMatch>& entries, const QVector<int>& order,
                    int count);
    void setSelected(const QSet<qint64>& ids);
    void setLongPressDelay(int ms);

    int rowCount() const { return count_; }
    QRect rowRect(int row) const;
    // Cards bound to rows now, in row order.
    QList<FamilyListCard*> boundCards() const;
    FamilyListCard* cardForRow(int row) const;
    int poolSize() const { return static_cast<int>(pool_.size()); }

  signals:
    void tapped(qint64 familyId);
    void longPressed(qint64 familyId);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void measure();
    void placeVisible();
    FamilyListCard* takeCard();

    QPointer<QScrollArea> scrollArea_;
    LongPressFilter* longPress_ = nullptr;
    const FamilyWithFilterMatch& entryAt(int row) const { return entries_.at(order_.at(row)); }

    QVector<FamilyWithFilterMatch> entries_;
    QVector<int> order_;
    int count_ = 0;
    QSet<qint64> selected_;
    // Top of each row and, last, the total height.
    QVector<int> tops_;
    int measuredWidth_ = -1;
    QList<FamilyListCard*> pool_;
    QList<FamilyListCard*> free_;
    QHash<int, FamilyListCard*> bound_;
};
