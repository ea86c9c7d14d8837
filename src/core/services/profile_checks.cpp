/*
 * Checks a profile mobile number against a fully anchored pattern of 9 to 15 ASCII digits.
 */
#include "src/core/services/profile_checks.h"

#include <QRegularExpression>


bool isValidProfileMobile(const QString& folded) {
    static const QRegularExpression rule(QStringLiteral("\\A[0-9]{9,15}\\z"));
    return rule.match(folded).hasMatch();
}
