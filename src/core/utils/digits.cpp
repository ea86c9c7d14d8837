/*
 * Folds Arabic-Indic digits to ASCII and checks the digit-only shapes of national ids and family
 * phones, taking the text as given.
 */
#include "src/core/utils/digits.h"

QString toAsciiDigits(const QString& text) {
    QString out = text;
    // Each UTF-16 unit is mapped alone; the digit ranges lie in the BMP, so surrogate halves pass
    // unchanged.
    for (QChar& c : out) {
        c = QChar(toAsciiDigit(c.unicode()));
    }
    return out;
}

QString normalizeDigits(const QString& text) {
    return toAsciiDigits(text).trimmed();
}

namespace {

bool isAsciiDigits(QStringView text) {
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isNationalId(const QString& text) {
    return text.size() == 9 && isAsciiDigits(text);
}

bool isFamilyPhone(const QString& text) {
    // The length counts the leading "0": "0599123456" has ten units and passes.
    return text.size() >= 9 && text.size() <= 11 && text.startsWith(u'0') &&
           isAsciiDigits(QStringView(text).mid(1));
}

bool lacksMobileLeadingZero(QStringView digits) {
    return digits.size() == 9 && digits.front() == u'5' && isAsciiDigits(digits);
}

QString withMobileLeadingZero(const QString& phone) {
    // "599123456" becomes "0599123456"; any other text is returned as it came.
    return lacksMobileLeadingZero(phone) ? QLatin1Char('0') + phone : phone;
}
