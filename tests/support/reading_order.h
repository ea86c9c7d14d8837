#pragma once

#include <QApplication>
#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <optional>

namespace testsupport {

// A line laid out as a label lays out plain text, its direction taken from its first strong
// character, so that a test can ask where each character stands.
class ShownLine {
  public:
    explicit ShownLine(const QString& text, const QFont& font = QApplication::font())
        : text_(text), layout_(text, font) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
        layout_.setTextOption(option);
        layout_.beginLayout();
        QTextLine line = layout_.createLine();
        line.setLineWidth(1e6);
        layout_.endLayout();
    }

    // The middle of the glyphs drawn for the character at `position`; none for one without ink
    // (a space, a format character).
    std::optional<qreal> centreOf(qsizetype position) const {
        QRectF box;
        for (const QGlyphRun& run : layout_.glyphRuns(static_cast<int>(position), 1)) {
            box |= run.boundingRect();
        }
        if (box.isEmpty()) {
            return std::nullopt;
        }
        return box.center().x();
    }

    // Whether `part`, found in the line, reads left to right: each of its inked characters
    // stands right of the one before.
    bool readsLeftToRight(const QString& part) const {
        const qsizetype from = text_.indexOf(part);
        if (from < 0) {
            return false;
        }
        std::optional<qreal> last;
        for (qsizetype i = from; i < from + part.size(); ++i) {
            const std::optional<qreal> x = centreOf(i);
            if (!x) {
                continue;
            }
            if (last && *x <= *last) {
                return false;
            }
            last = x;
        }
        return true;
    }

    // Where `part` begins in the line, as the middle of its first inked character.
    std::optional<qreal> startOf(const QString& part) const {
        const qsizetype from = text_.indexOf(part);
        for (qsizetype i = from; from >= 0 && i < from + part.size(); ++i) {
            if (const std::optional<qreal> x = centreOf(i)) {
                return x;
            }
        }
        return std::nullopt;
    }

  private:
    QString text_;
    QTextLayout layout_;
};

}  // namespace testsupport
