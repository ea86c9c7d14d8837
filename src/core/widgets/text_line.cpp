/*
 * Helpers for lines drawn by hand. They give a shaped line height cached per font, a reading
 * direction taken from the first strong character, elision at the end, and drawing in a box with
 * the direction forced from the text.
 */
#include "src/core/widgets/text_line.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

int shapedLineHeight(const QFont& font) {
    // The cache is keyed by the font's key and its family list, so fonts that differ only in their
    // fallback families get separate entries.
    static QHash<QString, int> heights;
    const QString key = font.key() + font.families().join(QLatin1Char(','));
    if (const auto found = heights.constFind(key); found != heights.constEnd()) {
        return *found;
    }
    // Latin, Arabic letters with marks above and dots below, and digits: every face a line of
    // the register falls back to.
    QTextLayout layout(QStringLiteral("Ag \u0628\u064A\u0651\u0650 \u0661 1"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    // Takes the larger of the metrics height and the shaped height rounded up, so the result is
    // never below QFontMetrics::height().
    const int height =
        std::max(QFontMetrics(font).height(), static_cast<int>(std::ceil(line.height())));
    heights.insert(key, height);
    return height;
}

Qt::LayoutDirection readingDirection(const QString& text) {
    return text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QString elidedAtEnd(const QString& text, const QFont& font, int width) {
    // A negative width is treated as 0.
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

void drawTextLine(QPainter& painter, const QRect& box, const QString& text,
                  Qt::Alignment horizontal) {
    // Forcing the direction makes the text follow its own first strong character, not the
    // painter's layout direction.
    const int direction = readingDirection(text) == Qt::RightToLeft ? Qt::TextForceRightToLeft
                                                                    : Qt::TextForceLeftToRight;
    const Qt::Alignment align =
        (horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignAbsolute | Qt::AlignVCenter;
    painter.drawText(box, static_cast<int>(align) | Qt::TextSingleLine | direction, text);
}
