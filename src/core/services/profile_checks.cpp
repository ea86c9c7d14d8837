#include "src/core/services/profile_checks.h"

#include <QRegularExpression>

#include "src/core/utils/digits.h"

QString foldProfileDigits(const QString& text) {
    return normalizeDigits(text);
}

bool isValidProfileMobile(const QString& folded) {
    static const QRegularExpression rule(QStringLiteral("\\A[0-9]{9,15}\\z"));
    return rule.match(folded).hasMatch();
}
