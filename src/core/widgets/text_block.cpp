/*
 * Lays out each '\n'-separated paragraph once, as a single unwrapped QTextLayout line. It keeps
 * the layouts, the font they used and the natural size, and the size hints and paint all reuse
 * them. setText and a real font change call invalidate, which drops the layouts and asks for new
 * geometry and a repaint; the next ensureLaidOut rebuilds them on demand.
 */
#include "src/core/widgets/text_block.h"

#include <QEvent>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>
#include <cmath>

namespace {
// A line width no real text reaches, so each paragraph keeps its one line.
constexpr qreal kUnboundedWidth = 1e6;
}

TextBlock::TextBlock(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TextBlock::setText(const QString& text) {
    // Setting the same text again skips the relayout and the geometry update.
    if (text == text_) {
        return;
    }
    text_ = text;
    invalidate();
}

void TextBlock::setAlignment(Qt::Alignment alignment) {
    // Vertical bits are dropped. Alignment only moves lines at paint time, so no relayout is
    // needed.
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

QSize TextBlock::sizeHint() const {
    ensureLaidOut();
    const QMargins m = contentsMargins();
    return QSize(static_cast<int>(std::ceil(natural_.width())) + m.left() + m.right(),
                 static_cast<int>(std::ceil(natural_.height())) + m.top() + m.bottom());
}

QSize TextBlock::minimumSizeHint() const {
    // The text never wraps, so the block cannot be smaller than its natural size.
    return sizeHint();
}

void TextBlock::paintEvent(QPaintEvent*) {
    ensureLaidOut();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QRect area = contentsRect();
    for (const auto& paragraph : lines_) {
        const QTextLine line = paragraph->lineAt(0);
        // The free space is negative when the area is narrower than the line: an area of 100 and a
        // line of 130 under AlignRight put x at left - 30.
        const qreal free = area.width() - line.naturalTextWidth();
        qreal x = area.left();
        if (alignment_ & Qt::AlignRight) {
            x += free;
        } else if (alignment_ & Qt::AlignHCenter) {
            x += free / 2;
        }
        // Each line already carries its own y from layout, so drawing every line at area.top()
        // stacks them.
        line.draw(&painter, QPointF(x, area.top()));
    }
}

void TextBlock::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font change that leaves the font equal, or that comes before any layout, keeps the cached
    // lines.
    if (event->type() == QEvent::FontChange && laidOut_ && font() != laidOutFont_) {
        invalidate();
    }
}

void TextBlock::invalidate() {
    lines_.clear();
    laidOut_ = false;
    updateGeometry();
    update();
}

void TextBlock::ensureLaidOut() const {
    if (laidOut_) {
        return;
    }
    laidOut_ = true;
    laidOutFont_ = font();
    qreal y = 0;
    qreal width = 0;
    // An empty text still yields one empty paragraph, because split returns one element for it.
    for (const QString& text : text_.split(QLatin1Char('\n'))) {
        auto paragraph = std::make_unique<QTextLayout>(text, laidOutFont_);
        // Without the cache the layout drops its glyphs at endLayout() and every paint shapes the
        // text again.
        paragraph->setCacheEnabled(true);
        // Each line sits at x 0 of its own layout whatever its direction; paintEvent applies the
        // alignment.
        QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        paragraph->setTextOption(option);
        paragraph->beginLayout();
        QTextLine line = paragraph->createLine();
        line.setLeadingIncluded(true);
        line.setLineWidth(kUnboundedWidth);
        line.setPosition(QPointF(0, y));
        paragraph->endLayout();
        // Each paragraph starts where the previous one's height, leading included, ends.
        y += line.height();
        width = std::max(width, line.naturalTextWidth());
        lines_.push_back(std::move(paragraph));
    }
    natural_ = QSizeF(width, y);
}
