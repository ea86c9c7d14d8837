#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Whole years, months and days from a birth date to a later date.
struct AgeParts {
    int years = 0;
    int months = 0;
    int days = 0;

    bool operator==(const AgeParts&) const = default;
};

// None when either date is invalid or the birth date lies after `today`. A negative day count
// borrows the length of the month before, and of the month before that, until it is not
// negative: 31 January to 1 March is 29 days, never "1 month, -2 days".
std::optional<AgeParts> ageBetween(QDate birth, QDate today);

// "العمر: Y سنة، M شهر، D يوم", or empty text when ageBetween gives none.
QString ageLine(QDate birth, QDate today);

// The age line of a birth-date text as the person editors show it: the text trimmed and read
// as an ISO 8601 date, optionally with a time of day; empty text when it is blank, not such a
// date, or after `now`.
QString ageLineFromText(const QString& birthDate, const QDateTime& now);
