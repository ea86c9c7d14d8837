#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// A screen's title bar: an optional back arrow at the leading side, the title centred over the
// whole bar, and action widgets at the trailing side.
class AppBar : public QWidget {
    Q_OBJECT
  public:
    explicit AppBar(const QString& title, bool showBack = true, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // Takes ownership; actions line up from the trailing edge inwards in the order added.
    void addAction(QWidget* action);

  signals:
    void backRequested();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void balanceSides();

    QLabel* title_ = nullptr;
    QToolButton* back_ = nullptr;
    QWidget* leading_ = nullptr;
    QWidget* trailing_ = nullptr;
    QHBoxLayout* trailingLayout_ = nullptr;
};
