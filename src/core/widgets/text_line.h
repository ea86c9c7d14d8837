#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

// One line of text as the screens draw it by themselves (cards, chips, cut lines).

// The height a line in `font` needs once shaped. Arabic letters come from a fallback face whose
// ascent and descent pass those of the font's first, Latin, family (Noto Sans Arabic against
// Noto Sans: 32 against 20 pixels at 15 px), so a box as tall as QFontMetrics::height() cuts off
// the dots under the letters.
int shapedLineHeight(const QFont& font);

// The direction a line is laid out in: that of its first strong character, so that an Arabic
// line reads, and is cut, from the right.
Qt::LayoutDirection readingDirection(const QString& text);

// The text cut at its end, in its reading direction, with "…" so that it fits `width`.
QString elidedAtEnd(const QString& text, const QFont& font, int width);

// Draws `text` (already cut to fit) in `box`, vertically centred, in its reading direction and
// placed by `horizontal` (taken as written: AlignRight stays the right side).
void drawTextLine(QPainter& painter, const QRect& box, const QString& text,
                  Qt::Alignment horizontal);
