#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>

// A thin progress line: a share between 0 and 1, or, without a value, an indeterminate segment
// sweeping along it. The sweep runs only while the line is visible.
class ProgressLine : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 4;

    explicit ProgressLine(QWidget* parent = nullptr);

    // None: indeterminate. Values are clamped to 0..1.
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }
    bool isIndeterminate() const { return !value_; }
    bool isAnimating() const { return timer_.isActive(); }

    QSize sizeHint() const override { return {120, kHeight}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void updateTimer();

    std::optional<double> value_;
    QTimer timer_;
    int phase_ = 0;
};
