/*
 * Lays out a column of family cards inside a scroll area, building cards only for the rows near
 * the viewport. setEntries takes the data. measure turns it into a table of row tops and fixes the
 * widget's height. placeVisible binds pooled cards to the rows that meet the viewport band, then
 * returns and hides all others. Scroll-bar changes, viewport resizes and this widget's own resizes
 * all re-run placement, and a width change re-measures. Taps and long presses, from
 * LongPressFilter or from a card's own signals, leave as family ids.
 */
#include "src/features/home/presentation/family_list_rows.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "src/core/widgets/long_press_filter.h"
#include "src/features/home/presentation/family_list_card.h"

FamilyListRows::FamilyListRows(QScrollArea* scrollArea, QWidget* parent)
    : QWidget(parent), scrollArea_(scrollArea), longPress_(new LongPressFilter(this)) {
    setObjectName(QStringLiteral("familyListRows"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only card widgets are mapped to ids; a press on any other watched widget emits nothing.
    connect(longPress_, &LongPressFilter::tapped, this, [this](QWidget* target) {
        if (auto* card = qobject_cast<FamilyListCard*>(target)) {
            emit tapped(card->familyId());
        }
    });
    connect(longPress_, &LongPressFilter::longPressed, this, [this](QWidget* target) {
        if (auto* card = qobject_cast<FamilyListCard*>(target)) {
            emit longPressed(card->familyId());
        }
    });
    if (scrollArea_) {
        connect(scrollArea_->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &FamilyListRows::placeVisible);
        scrollArea_->viewport()->installEventFilter(this);
    }
    // The height stays zero until measure sets the real total, so an empty list takes no room.
    setFixedHeight(0);
}

void FamilyListRows::setEntries(const QVector<FamilyWithFilterMatch>& entries,
                                const QVector<int>& order, int count) {
    entries_ = entries;
    order_ = order;
    // For example, a count of 50 over an order of 30 becomes 30, and a negative count shows no
    // rows.
    count_ = std::clamp(count, 0, static_cast<int>(order_.size()));
    // Every card goes back to the pool and the rows now shown take one again: the same widgets
    // serve the new result.
    for (FamilyListCard* card : std::as_const(bound_)) {
        free_.append(card);
    }
    bound_.clear();
    // This forces measure to recompute even at the same width, because the new entries may have
    // other heights.
    measuredWidth_ = -1;
    measure();
    placeVisible();
}

void FamilyListRows::setSelected(const QSet<qint64>& ids) {
    selected_ = ids;
    for (FamilyListCard* card : std::as_const(bound_)) {
        card->setSelected(selected_.contains(card->familyId()));
    }
}

void FamilyListRows::setLongPressDelay(int ms) {
    longPress_->setDelay(ms);
}

QRect FamilyListRows::rowRect(int row) const {
    if (row < 0 || row >= count_) {
        return {};
    }
    // The height drops the spacing that the next top includes: tops 0 and 108 give a 100-pixel
    // card.
    return QRect(0, tops_.at(row), width(), tops_.at(row + 1) - tops_.at(row) - kSpacing);
}

QList<FamilyListCard*> FamilyListRows::boundCards() const {
    QList<int> rows = bound_.keys();
    std::sort(rows.begin(), rows.end());
    QList<FamilyListCard*> cards;
    for (int row : rows) {
        cards.append(bound_.value(row));
    }
    return cards;
}

FamilyListCard* FamilyListRows::cardForRow(int row) const {
    return bound_.value(row, nullptr);
}

bool FamilyListRows::eventFilter(QObject* watched, QEvent* event) {
    if (scrollArea_ && watched == scrollArea_->viewport() && event->type() == QEvent::Resize) {
        placeVisible();
    }
    // Returning false lets the viewport handle its own resize as well.
    return false;
}

void FamilyListRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    measure();
    placeVisible();
}

// Row heights depend on the width only through the tags' lines: without any tags every row has
// the base height and the tops are a multiplication.
void FamilyListRows::measure() {
    // setFixedHeight below resizes this widget and re-enters resizeEvent; this check turns that
    // nested call, and any height-only resize, into a no-op.
    if (measuredWidth_ == width() && tops_.size() == count_ + 1) {
        return;
    }
    measuredWidth_ = width();
    const int base = FamilyListCard::baseHeight(font());
    tops_.resize(count_ + 1);
    int y = 0;
    for (int i = 0; i < count_; ++i) {
        tops_[i] = y;
        const FamilyWithFilterMatch& entry = entryAt(i);
        const int h =
            entry.matches.isEmpty() ? base : FamilyListCard::heightFor(entry, width(), font());
        y += h + kSpacing;
    }
    tops_[count_] = y;
    // Three 100-pixel rows give tops 0, 108, 216 and 324, and a height of 316: there is no spacing
    // after the last row.
    const int total = count_ == 0 ? 0 : y - kSpacing;
    if (height() != total || minimumHeight() != total) {
        setFixedHeight(total);
    }
}

FamilyListCard* FamilyListRows::takeCard() {
    if (!free_.isEmpty()) {
        return free_.takeLast();
    }
    auto* card = new FamilyListCard(this);
    // Listeners are wired only when a card is created. Reused cards keep them, and each lambda
    // reads familyId when the signal comes, so it follows the card's current row.
    longPress_->installOn(card);
    connect(card, &FamilyListCard::activated, this,
            [this, card] { emit tapped(card->familyId()); });
    connect(card, &FamilyListCard::contextActivated, this,
            [this, card] { emit longPressed(card->familyId()); });
    pool_.append(card);
    return card;
}

void FamilyListRows::placeVisible() {
    if (!scrollArea_ || tops_.size() != count_ + 1) {
        return;
    }
    QWidget* viewport = scrollArea_->viewport();
    // The viewport's band in this widget's coordinates.
    const int top = mapFrom(viewport, QPoint(0, 0)).y() - kOverscan;
    const int bottom = top + viewport->height() + 2 * kOverscan;

    int first = 0;
    int last = -1;
    // With tops 0, 108, 216 and 324, a band top of 150 gives first 1, the row starting at 108. A
    // bottom of 216 gives last 1, because a row starting exactly at the band's end is left out.
    // The final total is excluded from both searches.
    if (count_ > 0 && bottom > 0 && top < tops_.at(count_)) {
        first = static_cast<int>(std::upper_bound(tops_.begin(), tops_.end() - 1, top) -
                                 tops_.begin()) -
                1;
        first = std::max(first, 0);
        last = static_cast<int>(std::lower_bound(tops_.begin(), tops_.end() - 1, bottom) -
                                tops_.begin()) -
               1;
        last = std::min(last, count_ - 1);
    }
    // Rows that left the band give their cards back before new rows take any, so scrolling reuses
    // cards rather than building new ones.
    for (auto it = bound_.begin(); it != bound_.end();) {
        if (it.key() < first || it.key() > last) {
            free_.append(it.value());
            it = bound_.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        FamilyListCard* card = bound_.value(row, nullptr);
        if (!card) {
            card = takeCard();
            const FamilyWithFilterMatch& entry = entryAt(row);
            // Only a card new to its row is bound. A card that kept its row keeps its content and
            // only gets its geometry refreshed below, since a re-measure may have moved the row.
            card->bind(entry, row + 1, selected_.contains(entry.family.id));
            bound_.insert(row, card);
        }
        card->setGeometry(rowRect(row));
        card->show();
    }
    // Unused cards stay alive in the pool but hidden.
    for (FamilyListCard* card : std::as_const(free_)) {
        card->hide();
    }
}
