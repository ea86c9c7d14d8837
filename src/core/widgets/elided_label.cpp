/*
 * Draws a one-line plain-text label that is elided at its end to fit its contents rect. sizeHint
 * asks for the full text's advance and minimumSizeHint only for the ellipsis, both at the shaped
 * line height. paintEvent draws shownText, so the text it returns is the text painted at the
 * present width.
 */
#include "src/core/widgets/elided_label.h"

#include <QPainter>

#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/text_line.h"

ElidedLabel::ElidedLabel(const QString& objectName, QWidget* parent) : QLabel(parent) {
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setAlignment(kArabicLine);
    setWordWrap(false);
}

QString ElidedLabel::shownText() const {
    return elidedAtEnd(text(), font(), contentsRect().width());
}

QSize ElidedLabel::sizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(text()) + m.left() + m.right(),
            shapedLineHeight(font()) + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
            shapedLineHeight(font()) + m.top() + m.bottom()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // When the label is disabled, the pen takes the Disabled colour group.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   foregroundRole()));
    painter.setFont(font());
    drawTextLine(painter, contentsRect(), shownText(), alignment());
}
