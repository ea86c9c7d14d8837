#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// Tells a tap from a long press on any widget it is installed on (with the mouse, as a finger
// would): a left press held for the delay without leaving the widget is a long press, and its
// release is then no tap; a shorter press released over the widget is a tap. Watches the
// widget's children too when they are installed on as well (installOn does both).
class LongPressFilter : public QObject {
    Q_OBJECT
  public:
    static constexpr int kDefaultDelayMs = 500;

    explicit LongPressFilter(QObject* parent = nullptr);

    // Installs the filter on the widget and every descendant it has now; `target` is the widget
    // the signals name.
    void installOn(QWidget* target);

    // A seam for tests: a shorter delay, down to 0 (the next turn of the event loop).
    void setDelay(int ms) { timer_.setInterval(ms); }
    int delay() const { return timer_.interval(); }

  signals:
    void tapped(QWidget* target);
    void longPressed(QWidget* target);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* targetOf(QObject* watched) const;
    void onTimeout();

    QTimer timer_;
    QPointer<QWidget> pressed_;
    bool fired_ = false;
};
