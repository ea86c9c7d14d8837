/*
 * A QPlainTextEdit whose fixed height follows the number of wrapped lines, kept between the least
 * and the most lines given to the constructor. updateHeight runs on every text change and resize;
 * it counts the laid-out lines of each block and switches the vertical bar on only when the text
 * goes past the most lines. In single-paragraph mode Enter is passed on to the parent and pasted
 * breaks become spaces. The hint is painted over an empty viewport with the document's alignment.
 */
#include "src/core/widgets/growing_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextLine>
#include <algorithm>

#include "src/core/widgets/form_builders.h"
#include "src/core/widgets/text_line.h"

namespace {

int lineHeightOf(const QFont& font) {
    // The larger of the two heights is used, so a shaped line that stands taller than the font's
    // line spacing still fits.
    return std::max(QFontMetrics(font).lineSpacing(), shapedLineHeight(font));
}

}  // namespace

// Both bounds are corrected in declaration order: (0, 0) becomes 1..1, and (3, 2) becomes 3..3.
GrowingTextEdit::GrowingTextEdit(int minLines, int maxLines, QWidget* parent)
    : QPlainTextEdit(parent),
      minLines_(std::max(1, minLines)),
      maxLines_(std::max(minLines_, maxLines)) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Arabic text, in a left-to-right frame, begins at the right.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(kArabicAlignment);
    document()->setDefaultTextOption(option);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::updateHeight);
    updateHeight();
}

int GrowingTextEdit::visualLineCount() const {
    int lines = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // A block with no layout or no lines yet still counts as one line, so an empty document
        // takes a single line.
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return std::max(1, lines);
}

int GrowingTextEdit::shownLineCount() const {
    // std::clamp needs minLines_ <= maxLines_, which the constructor guarantees.
    return std::clamp(visualLineCount(), minLines_, maxLines_);
}

void GrowingTextEdit::keyPressEvent(QKeyEvent* event) {
    if (singleParagraph_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // Ignoring the event lets it travel on to the parent, where a dialog's default button can
        // take it.
        event->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void GrowingTextEdit::insertFromMimeData(const QMimeData* source) {
    if (!singleParagraph_ || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = source->text();
    // "\r\n" is replaced first, so a CRLF break becomes one space rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    insertPlainText(text);
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

void GrowingTextEdit::updateHeight() {
    // Polishing first applies the stylesheet, so the font and padding are current before
    // measuring; until the widget is shown or resized its heights are not real, so the chrome is
    // estimated as twice the frame width plus a fixed 20 px.
    ensurePolished();
    // What the frame, the stylesheet's padding and the document margins take around the lines.
    const int chrome = isVisible() || testAttribute(Qt::WA_Resized)
                           ? height() - viewport()->height()
                           : 2 * frameWidth() + 20;
    const int margins = static_cast<int>(2 * document()->documentMargin());
    const int lineHeight = lineHeightOf(font());
    // For example, chrome 22, margins 8, line height 20 and three shown lines give 22 + 8 + 60 =
    // 90.
    const int wanted = chrome + margins + shownLineCount() * lineHeight;
    // Setting the height triggers a resize that calls updateHeight again, and this check ends that
    // second pass without another change.
    if (wanted != height() || minimumHeight() != wanted) {
        setFixedHeight(wanted);
    }
    // The bar is shown only when the text holds more lines than the field can grow to.
    setVerticalScrollBarPolicy(visualLineCount() > maxLines_ ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
}

void GrowingTextEdit::setHint(const QString& hint) {
    hint_ = hint;
    // The hint is only painted, so it is also given as the accessible description for screen
    // readers.
    setAccessibleDescription(hint);
    viewport()->update();
}

void GrowingTextEdit::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    // The hint is drawn only when one is set and the document is empty.
    if (hint_.isEmpty() || !document()->isEmpty()) {
        return;
    }
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const qreal margin = document()->documentMargin();
    const QRectF box = QRectF(viewport()->rect()).adjusted(margin, margin, -margin, -margin);
    const Qt::Alignment align = document()->defaultTextOption().alignment();
    // The hint is elided at the right to one line, so a long hint stays on the first line.
    const QString shown =
        fontMetrics().elidedText(hint_, Qt::ElideRight, static_cast<int>(box.width()));
    painter.drawText(box, static_cast<int>((align & Qt::AlignHorizontal_Mask) | Qt::AlignTop),
                     shown);
}
