/*
 * Finds left-to-right runs in mixed Arabic lines and wraps them in Unicode isolate marks so the
 * bidi algorithm keeps their order. directionAt reads one code point's bidi class, joining a
 * surrogate pair, and reports how many code units it used; hasRightToLeftLetter and
 * isolateLatinRuns both step through the text by that count. isolateLatinRuns grows each run over
 * neutral characters up to the next right-to-left letter, pulls in closing brackets the run left
 * open, and hands the slice to ltrIsolate.
 */
#include "src/core/utils/bidi_text.h"

namespace {

constexpr char16_t kLeftToRightIsolate = u'\u2066';
constexpr char16_t kPopDirectionalIsolate = u'\u2069';

// The bidi class of the code point at i, and the count of code units it takes.
QChar::Direction directionAt(const QString& line, qsizetype i, qsizetype* units) {
    const QChar c = line.at(i);
    // A high surrogate without a following low surrogate is classed alone, one unit wide, so the
    // read never passes the end.
    if (c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::direction(QChar::surrogateToUcs4(c, line.at(i + 1)));
    }
    *units = 1;
    return c.direction();
}

bool isLeftToRight(QChar::Direction d) {
    // European digits start a run, so a bare id or phone number is isolated; Arabic-Indic digits,
    // class AN, are not.
    return d == QChar::DirL || d == QChar::DirEN;
}

bool isRightToLeft(QChar::Direction d) {
    return d == QChar::DirR || d == QChar::DirAL;
}

bool isOpening(QChar c) {
    return c == u'(' || c == u'[';
}

bool isClosing(QChar c) {
    return c == u')' || c == u']';
}

}  // namespace

bool hasRightToLeftLetter(const QString& text) {
    qsizetype units = 1;
    for (qsizetype i = 0; i < text.size(); i += units) {
        if (isRightToLeft(directionAt(text, i, &units))) {
            return true;
        }
    }
    return false;
}

QString ltrIsolate(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    return QChar(kLeftToRightIsolate) + text + QChar(kPopDirectionalIsolate);
}

QString isolateLatinRuns(const QString& line) {
    QString out;
    out.reserve(line.size() + 8);
    qsizetype i = 0;
    while (i < line.size()) {
        qsizetype units = 1;
        if (!isLeftToRight(directionAt(line, i, &units))) {
            out.append(line.mid(i, units));
            i += units;
            continue;
        }
        // Neutrals join the run only when another left-to-right code point follows them: in "id
        // (123) علي" the run first ends after "3", leaving ") " outside.
        qsizetype end = i + units;  // just past the run's last left-to-right code point
        for (qsizetype j = end; j < line.size(); j += units) {
            const QChar::Direction d = directionAt(line, j, &units);
            if (isRightToLeft(d)) {
                break;
            }
            if (isLeftToRight(d)) {
                end = j + units;
            }
        }
        // A bracket opened inside the run closes inside it too.
        qsizetype open = 0;
        for (qsizetype j = i; j < end; ++j) {
            if (isOpening(line.at(j))) {
                ++open;
            } else if (isClosing(line.at(j))) {
                --open;
            }
        }
        // Only closing brackets right after the run are taken, one per bracket still open: the ")"
        // in "id (123) علي" is added, so the isolate holds "id (123)".
        while (open > 0 && end < line.size() && isClosing(line.at(end))) {
            ++end;
            --open;
        }
        out.append(ltrIsolate(line.mid(i, end - i)));
        i = end;
    }
    return out;
}
