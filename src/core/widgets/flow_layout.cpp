/*
 * Lays out items in wrapping rows within the layout's width, as a height-for-width layout. flow is
 * the single placement pass. arrange feeds it the size hints of the non-empty items and, when
 * applying, turns each offset into a geometry, mirrored from the right edge in right-to-left flow.
 * heightForWidth and heightFor run the same pass only for its height. The flow direction is the
 * one set by setFlowDirection, otherwise the parent widget's layout direction. The layout deletes
 * its remaining items when it is destroyed.
 */
#include "src/core/widgets/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace {

// Places items of the given sizes into lines of `width`; calls place(index, x, y, size) with
// the item's offset from the line start. Returns the total height.
template <class Place>
int flow(const QList<QSize>& sizes, int width, int hSpacing, int vSpacing, Place place) {
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    bool lineEmpty = true;
    for (int i = 0; i < sizes.size(); ++i) {
        QSize size = sizes.at(i);
        // Each item is clamped to the line width, so an item wider than the layout shrinks onto a
        // line of its own; a negative width clamps to 0.
        size.setWidth(std::min(size.width(), std::max(0, width)));
        // A line breaks only after its first item, so every line holds at least one item. Example:
        // width 100, spacing 8 and widths 40, 40, 40. The second item ends at 88; the third would
        // end at 136 > 100, so it starts the next line at x = 0.
        if (!lineEmpty && x + hSpacing + size.width() > width) {
            y += lineHeight + vSpacing;
            x = 0;
            lineHeight = 0;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            x += hSpacing;
        }
        place(i, x, y, size);
        x += size.width();
        lineHeight = std::max(lineHeight, size.height());
        lineEmpty = false;
    }
    // An empty list gives 0 rather than a line's height.
    return sizes.isEmpty() ? 0 : y + lineHeight;
}

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), hSpacing_(horizontalSpacing), vSpacing_(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::setFlowDirection(Qt::LayoutDirection direction) {
    direction_ = direction;
    invalidate();
}

Qt::LayoutDirection FlowLayout::flowDirection() const {
    // An explicitly set direction takes precedence over the parent's.
    if (direction_) {
        return *direction_;
    }
    return parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int FlowLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return items_.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    // Grows in neither direction: extra room stays empty and is not handed to the items.
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    // The rect's height is unused: only the width drives flow, and apply false measures without
    // moving any item.
    return arrange(QRect(0, 0, width, 0), false);
}

// The largest single item, since wrapping can put each item on a line of its own.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One line of everything: what the layout would like with room enough.
    int width = 0;
    int height = 0;
    bool first = true;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const QSize s = item->sizeHint();
        width += s.width() + (first ? 0 : hSpacing_);
        height = std::max(height, s.height());
        first = false;
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // The returned height is dropped here; the parent gets the height through heightForWidth.
    arrange(rect, true);
}

int FlowLayout::heightFor(const QList<QSize>& sizes, int width, int horizontalSpacing,
                          int verticalSpacing) {
    // The place callback does nothing, so only the height comes back, for sizes that are not in
    // any layout.
    return flow(sizes, width, horizontalSpacing, verticalSpacing, [](int, int, int, QSize) {});
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    QList<QLayoutItem*> shown;
    QList<QSize> sizes;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) {
            shown.append(item);
            sizes.append(item->sizeHint());
        }
    }
    const bool fromRight = flowDirection() == Qt::RightToLeft;
    const int height =
        flow(sizes, area.width(), hSpacing_, vSpacing_, [&](int i, int x, int y, QSize size) {
            if (!apply) {
                return;
            }
            // Mirrored, so an item x pixels from the line start ends x pixels from the right edge;
            // QRect::right is one less than left + width. Example: area left 0, width 100, x 0 and
            // item width 40 give left = 100 - 0 - 40 = 60.
            const int left = fromRight ? area.right() + 1 - x - size.width() : area.left() + x;
            shown.at(i)->setGeometry(QRect(QPoint(left, area.top() + y), size));
        });
    return height + m.top() + m.bottom();
}
