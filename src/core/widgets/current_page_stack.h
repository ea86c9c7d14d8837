#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

// Pages of which one is shown, the stack as tall as that page, not as its tallest page (as a
// QStackedWidget is): a short message that replaces a long list stands at the top of a
// scrolling column rather than in the middle of the list's room.
class CurrentPageStack : public QWidget {
    Q_OBJECT
  public:
    explicit CurrentPageStack(QWidget* parent = nullptr);

    // Takes ownership; the first page added is shown.
    void addWidget(QWidget* page);
    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }
    QWidget* widget(int index) const { return pages_.value(index); }
    int count() const { return int(pages_.size()); }

  private:
    QVBoxLayout* layout_ = nullptr;
    QList<QWidget*> pages_;
    int current_ = -1;
};
