/*
 * Declares a spinner fixed to a square of the given diameter, whose timer tells whether it is
 * animating.
 */
#pragma once

#include <QTimer>
#include <QWidget>

// A small circular indeterminate spinner; it turns only while visible.
class BusySpinner : public QWidget {
    Q_OBJECT
  public:
    explicit BusySpinner(int diameter = 24, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    bool isAnimating() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {diameter_, diameter_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int diameter_;
    QColor color_;
    // Started by showEvent and stopped by hideEvent, so isAnimating holds only while shown.
    QTimer timer_;
    // Degrees from 0 to 359, stepped by 8.
    int angle_ = 0;
};
