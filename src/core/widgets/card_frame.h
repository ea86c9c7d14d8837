#pragma once

#include <QFrame>

// A rounded card with a thin outline, or an accent outline while highlighted. Painted by itself
// rather than by a stylesheet, so that hundreds of cards stay cheap to restyle. A focusable card
// reports Enter, Return and Space as activation and the menu key (or Shift+F10) as the keyboard's
// long press.
class CardFrame : public QFrame {
    Q_OBJECT
  public:
    static constexpr int kRadius = 12;

    explicit CardFrame(QWidget* parent = nullptr);

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }

    // Takes keyboard focus and reports activation; off by default.
    void setInteractive(bool interactive);
    bool isInteractive() const { return interactive_; }

  signals:
    void activated();
    void contextActivated();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    bool highlighted_ = false;
    bool interactive_ = false;
};
