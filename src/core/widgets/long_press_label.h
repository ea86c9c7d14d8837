#pragma once

#include <QLabel>
#include <QTimer>

// A label that reports a press held for the long-press delay without moving off it.
class LongPressLabel : public QLabel {
    Q_OBJECT
  public:
    static constexpr int kDefaultDelayMs = 500;

    explicit LongPressLabel(QWidget* parent = nullptr);

    // A seam for tests: a shorter delay, down to 0 (the next turn of the event loop).
    void setLongPressDelay(int ms) { timer_.setInterval(ms); }

  signals:
    void longPressed();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    QTimer timer_;
};
