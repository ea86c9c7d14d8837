#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <QWidget>

namespace testsupport {

// The rows of a picture that hold ink (dark pixels) inside `region`: first and last, or an empty
// range when there is none.
struct InkRows {
    int top = -1;
    int bottom = -1;
    bool empty() const { return top < 0; }
    int height() const { return empty() ? 0 : bottom - top + 1; }
};

inline InkRows inkRows(const QImage& picture, const QRect& region) {
    InkRows rows;
    const QRect box = region.intersected(picture.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (qGray(picture.pixel(x, y)) < 140) {
                rows.top = rows.top < 0 ? y : rows.top;
                rows.bottom = y;
                break;
            }
        }
    }
    return rows;
}

// The columns of a picture that hold ink inside `region`: first and last (in `top` and `bottom`).
inline InkRows inkColumns(const QImage& picture, const QRect& region) {
    InkRows columns;
    const QRect box = region.intersected(picture.rect());
    for (int x = box.left(); x <= box.right(); ++x) {
        for (int y = box.top(); y <= box.bottom(); ++y) {
            if (qGray(picture.pixel(x, y)) < 140) {
                columns.top = columns.top < 0 ? x : columns.top;
                columns.bottom = x;
                break;
            }
        }
    }
    return columns;
}

// The widget as the screen shows it, at one device pixel per logical pixel.
inline QImage rendered(QWidget* widget) {
    QImage picture(widget->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    widget->render(&picture);
    return picture;
}

// The ink of `text` in `font` drawn on one unbounded line, nothing cut: from the top of its
// highest letter to the lowest dot.
inline InkRows referenceInk(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    QImage picture(static_cast<int>(line.naturalTextWidth()) + 40,
                   static_cast<int>(line.height()) + 40, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    layout.draw(&painter, QPointF(20, 20));
    painter.end();
    return inkRows(picture, picture.rect());
}

}  // namespace testsupport
