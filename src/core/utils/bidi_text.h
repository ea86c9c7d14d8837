#pragma once

#include <QString>

// Whether the text holds a letter of a right-to-left script (Arabic, Hebrew, ...).
bool hasRightToLeftLetter(const QString& text);

// Left-to-right text (ids, dates, phones, technical messages) inside an Arabic line: wrapped in a
// left-to-right isolate (U+2066 … U+2069) it keeps its own order, and its neutral characters
// (parentheses, colons, a full stop at its end) stay with it instead of joining the Arabic
// around it. An empty text stays empty.
QString ltrIsolate(const QString& text);

// The line with each left-to-right run isolated: from a Latin letter or ASCII digit to the last
// one before the next right-to-left letter, with the spaces and punctuation inside the run and
// the brackets it opened.
// Arabic text and Arabic-Indic digits are left as they are.
QString isolateLatinRuns(const QString& line);
