/*
 * Holds one page per state and shows one page at a time. Under TallestPage the pages go in a
 * QStackedLayout; under ShownPage they go in a zero-margin column where every page except the
 * shown one is hidden. setPage records the pages and makes the first one current, and showState
 * swaps pages in whichever layout the constructor chose.
 */
#include "src/core/widgets/state_pages.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <utility>

#include "src/core/widgets/busy_spinner.h"

StatePages::StatePages(Sizing sizing, QWidget* parent) : QWidget(parent) {
    if (sizing == Sizing::TallestPage) {
        stacked_ = new QStackedLayout(this);
        return;
    }
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
}

void StatePages::setPage(State state, QWidget* page) {
    Q_ASSERT(page && !pages_[index(state)]);
    pages_[index(state)] = page;
    // std::exchange returns the old flag, so first is true only for the very first page, whatever
    // its state.
    const bool first = !std::exchange(anyPage_, true);
    if (first) {
        state_ = state;
    }
    if (stacked_) {
        stacked_->addWidget(page);
        return;
    }
    // A hidden page takes no room in the column, so the widget's hints are the shown page's.
    column_->addWidget(page);
    // Only the first page starts visible; each later page stays hidden until showState picks it.
    page->setVisible(first);
}

void StatePages::showState(State state) {
    QWidget* next = page(state);
    if (!next || state == state_) {
        return;
    }
    QWidget* shown = page(state_);
    state_ = state;
    if (stacked_) {
        stacked_->setCurrentWidget(next);
        return;
    }
    // Hiding the old page first frees its room in the column before the new page takes it.
    shown->hide();
    next->show();
}

void StatePages::showError(const QString& text) {
    // Only an error page that is a QLabel takes the text; any other error page is shown as it is.
    if (auto* label = qobject_cast<QLabel*>(page(State::Error))) {
        label->setText(text);
    }
    showState(State::Error);
}

QWidget* StatePages::spinnerPage(const QString& spinnerName, int diameter, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* spinner = new BusySpinner(diameter, page);
    spinner->setObjectName(spinnerName);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    return page;
}
