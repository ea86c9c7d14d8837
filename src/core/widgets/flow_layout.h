#pragma once

#include <QLayout>
#include <QList>
#include <QSize>
#include <optional>

// Lays its items out in lines, wrapping to a new line when the next item does not fit; an item
// wider than a line gets the line's width. Items flow from the layout direction's leading edge,
// unless a direction is set explicitly (Arabic tags in a left-to-right frame flow from the right).
class FlowLayout : public QLayout {
    Q_OBJECT
  public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 6,
                        int verticalSpacing = 6);
    ~FlowLayout() override;

    void setFlowDirection(Qt::LayoutDirection direction);
    Qt::LayoutDirection flowDirection() const;

    int horizontalSpacing() const { return hSpacing_; }
    int verticalSpacing() const { return vSpacing_; }

    // Takes ownership of every item and widget added.
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The height that items of these sizes take in lines of this width (margins excluded), so
    // that a list can size a row without building its widgets.
    static int heightFor(const QList<QSize>& sizes, int width, int horizontalSpacing,
                         int verticalSpacing);

  private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int hSpacing_;
    int vSpacing_;
    std::optional<Qt::LayoutDirection> direction_;
};
