#include "src/core/errors/failure_line.h"

#include <QRegularExpression>

#include "src/core/errors/failure_explanation.h"
#include "src/core/utils/bidi_text.h"

QString withoutDirectories(const QString& text) {
    // A root ("/", "\", "C:\", "~/") at the start of a word, then one directory or more. A name
    // may hold spaces but no colon: "…/prefs.json: Permission denied" ends at the colon.
    static const QRegularExpression directories(QStringLiteral(
        R"re((?:^|(?<=[\s"'(=]))(?:[A-Za-z]:[\\/]|~[\\/]|[\\/])(?:[^\\/:\r\n"']*[\\/])+)re"));
    QString out = text;
    out.remove(directories);
    return out;
}

QString failureLine(const QString& prefix, const QString& text, const std::exception_ptr& error) {
    const QString sentence = failureExplanation(error);
    QString shown = withoutDirectories(text);
    const bool insideArabic = !sentence.isEmpty() || hasRightToLeftLetter(prefix);
    if (insideArabic && !hasRightToLeftLetter(shown)) {
        shown = ltrIsolate(shown);
    }
    if (sentence.isEmpty() || shown.isEmpty()) {
        return prefix + sentence + shown;
    }
    return prefix + sentence + QLatin1Char(' ') + shown;
}
