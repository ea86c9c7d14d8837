#pragma once

#include <QString>
#include <QWidget>

// A small rounded tag with one line of plain text, elided when it is given less than its
// width.
class Chip : public QWidget {
    Q_OBJECT
  public:
    enum class Style {
        Tag,       // filled, small type
        Outlined,  // outlined, body type
    };

    explicit Chip(const QString& text = {}, Style style = Style::Tag, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }
    Style chipStyle() const { return style_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The size a chip of this style and font would take for the text, without building one.
    static QSize sizeFor(const QString& text, Style style, const QFont& baseFont);
    static QFont fontFor(Style style, const QFont& baseFont);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QString text_;
    Style style_;
};
