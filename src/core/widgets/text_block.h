#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <vector>

// A block of plain text broken into lines at '\n' only (no wrapping), each line a paragraph of
// its own (its direction taken from its first strong character) and aligned on its own. The text is
// shaped once per font and the same shaping serves the size hints and every paint, where a label
// would lay the whole text out again each time a layout asks.
class TextBlock : public QWidget {
    Q_OBJECT
  public:
    explicit TextBlock(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // Horizontal: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter, taken as written (a
    // right-to-left line does not turn AlignRight into its left side).
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void invalidate();
    void ensureLaidOut() const;

    QString text_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    mutable std::vector<std::unique_ptr<QTextLayout>> lines_;
    mutable bool laidOut_ = false;
    mutable QFont laidOutFont_;
    mutable QSizeF natural_;
};
