#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QToolButton;

// A row of destinations at the foot of a screen. A tap is reported, not applied: the owner
// decides whether the selection changes.
class BottomNavigationBar : public QWidget {
    Q_OBJECT
  public:
    // `objectNames` name the buttons, in the order of `labels`.
    BottomNavigationBar(const QStringList& labels, const QStringList& objectNames,
                        QWidget* parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return selected_; }
    int count() const { return static_cast<int>(buttons_.size()); }
    QToolButton* button(int index) const { return buttons_.value(index); }

  signals:
    void tapped(int index);

  private:
    QList<QToolButton*> buttons_;
    int selected_ = -1;
};
