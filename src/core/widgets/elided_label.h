#pragma once

#include <QLabel>

// A label of one line that is cut at its end with "…", in its reading direction (an Arabic text
// keeps its first words at the right), instead of widening what holds it: its minimum width is
// that of the ellipsis, its height that of the shaped line. text() is the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
  public:
    explicit ElidedLabel(const QString& objectName, QWidget* parent = nullptr);

    // The text as drawn at the label's present width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
