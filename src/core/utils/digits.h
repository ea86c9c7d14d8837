#pragma once

#include <QString>
#include <QStringView>

// Arabic-Indic (U+0660–U+0669) and Extended Arabic-Indic (U+06F0–U+06F9) digits become ASCII
// "0"–"9", code point by code point; every other character is kept.
QString toAsciiDigits(const QString& text);

// toAsciiDigits of one code unit.
constexpr char16_t toAsciiDigit(char16_t c) {
    if (c >= 0x0660 && c <= 0x0669) {
        return char16_t(u'0' + (c - 0x0660));
    }
    if (c >= 0x06F0 && c <= 0x06F9) {
        return char16_t(u'0' + (c - 0x06F0));
    }
    return c;
}

// toAsciiDigits, then leading and trailing white space removed: the form in which national ids
// and phone numbers are compared and stored.
QString normalizeDigits(const QString& text);

// Exactly nine ASCII digits, the text taken as given: callers fold and trim first where their
// form does.
bool isNationalId(const QString& text);

// A family's phone: "0" then 8 to 10 ASCII digits, the text taken as given.
bool isFamilyPhone(const QString& text);

// A local mobile number that lost its leading "0" on the way, as a spreadsheet that stored it
// as a number gives it: nine ASCII digits beginning with "5".
bool lacksMobileLeadingZero(QStringView digits);

// The phone with its "0" put back when it lacks it (lacksMobileLeadingZero), else as given.
QString withMobileLeadingZero(const QString& phone);
