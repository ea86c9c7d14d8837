#pragma once

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>

#include "tests/support/async_wait.h"

namespace testsupport {

// Opens the drop-down and expects its list to show each item whole, or else a scroll bar to
// reach them; a scroller arrow over the list's ends never counts as a way to reach them.
inline void expectOpenListShowsEveryItem(QComboBox* box) {
    ASSERT_NE(box, nullptr);
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(waitUntil([&] { return view->isVisible(); }));
    drainEvents(20);
    QWidget* container = view->parentWidget();
    ASSERT_NE(container, nullptr);
    for (QWidget* child : container->findChildren<QWidget*>()) {
        EXPECT_FALSE(child->inherits("QComboBoxPrivateScroller") && child->isVisible())
            << "a scroller arrow over the list";
    }
    if (!view->verticalScrollBar()->isVisible()) {
        const QRect viewport = view->viewport()->rect();
        for (int i = 0; i < box->count(); ++i) {
            SCOPED_TRACE(box->itemText(i).toStdString());
            const QRect item = view->visualRect(view->model()->index(i, 0));
            EXPECT_TRUE(viewport.contains(item))
                << "item " << item.top() << ".." << item.bottom() << " in a viewport of "
                << viewport.height();
        }
    }
    box->hidePopup();
    ASSERT_TRUE(waitUntil([&] { return !view->isVisible(); }));
}

}  // namespace testsupport
