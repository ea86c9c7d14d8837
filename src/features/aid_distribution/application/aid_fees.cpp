#include "src/features/aid_distribution/application/aid_fees.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace {

// An amount of shekels in whole agorot, as the shortest decimal that reads back to it, with a
// fractional part always: 3 × 0.1 is 0.3, 3 × 10 is 30.0.
QString shekelAmount(double value) {
    const double cents = std::round(value * 100) / 100;
    QString text = QString::number(cents == 0 ? 0.0 : cents, 'f', QLocale::FloatingPointShortest);
    if (std::isfinite(cents) && !text.contains(QLatin1Char('.'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

}  // namespace

QString paidFeesLine(const std::optional<AidType>& aidType, qint64 paidCount) {
    if (!aidType || !aidType->hasFee) {
        return QStringLiteral("إجمالي الرسوم المدفوعة: —");
    }
    return QStringLiteral("إجمالي الرسوم المدفوعة: ") +
           shekelAmount(double(paidCount) * aidType->feeAmount) + QStringLiteral(" شيكل");
}

std::optional<double> parseFee(const QString& text) {
    // The C locale, whole text: no group separators, no Arabic decimal separator.
    static const QRegularExpression decimal(
        QStringLiteral("\\A[+-]?([0-9]+([.][0-9]*)?|[.][0-9]+)([eE][+-]?[0-9]+)?\\z"));
    if (!decimal.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value) || value < 0) {
        return std::nullopt;
    }
    return value == 0 ? 0.0 : value;
}
