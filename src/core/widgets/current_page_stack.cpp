#include "src/core/widgets/current_page_stack.h"

#include <QVBoxLayout>

CurrentPageStack::CurrentPageStack(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
}

void CurrentPageStack::addWidget(QWidget* page) {
    pages_.append(page);
    layout_->addWidget(page);
    if (current_ < 0) {
        current_ = 0;
        page->show();
    } else {
        page->hide();
    }
}

// A hidden page takes no room in the layout, so the stack's hints are the shown page's.
void CurrentPageStack::setCurrentIndex(int index) {
    if (index < 0 || index >= pages_.size() || index == current_) {
        return;
    }
    pages_[current_]->hide();
    current_ = index;
    pages_[current_]->show();
}
