#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>

// An extended floating action button: icon and label on a tonal pill that keeps itself at a
// bottom corner of its parent, above the parent's other children.
class FloatingActionButton : public QPushButton {
    Q_OBJECT
  public:
    static constexpr int kMargin = 16;

    FloatingActionButton(const QIcon& icon, const QString& text, QWidget* parent);

    // Qt::BottomRightCorner by default.
    void setCorner(Qt::Corner corner);
    Qt::Corner corner() const { return corner_; }

    QSize sizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void place();

    Qt::Corner corner_ = Qt::BottomRightCorner;
};
