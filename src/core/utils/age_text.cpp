/*
 * Turns a birth date into whole years, months and days, and into the Arabic age line the editors
 * show. Text is first read by a strict ISO 8601 pattern. Its date then goes through ageBetween,
 * which fixes a negative day count by borrowing month lengths and a negative month count by
 * borrowing twelve months from the years.
 */
#include "src/core/utils/age_text.h"

#include <QRegularExpression>

namespace {

// YYYY-MM-DD, optionally followed by "T" or a space and hh:mm[:ss[.fraction]] with an optional
// "Z" or offset. QDate's own ISO reading lets other separators and trailing text through.
std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})"
                       "(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]{1,9}))?)?"
                       "(Z|[+-][0-9]{2}(?::?[0-9]{2})?)?)?\\z"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    // QDate rejects impossible days such as 2023-02-30, which the pattern alone lets through.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) {
        return std::nullopt;
    }
    if (!m.hasCaptured(4)) {
        return QDateTime(date, QTime(0, 0));
    }
    // The fraction is cut or padded to three digits to give milliseconds: .5 becomes 500, and
    // .123456 becomes 123.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt());
    if (!time.isValid()) {
        return std::nullopt;
    }
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        return QDateTime(date, time);
    }
    if (zone == QLatin1String("Z")) {
        return QDateTime(date, time, Qt::UTC);
    }
    // The offsets +03, +0330 and +03:30 all reduce to the digits after the sign. For example, +03
    // gives 10800 seconds and -0130 gives -5400.
    const QString digits = QString(zone).remove(QLatin1Char(':'));
    const int hours = digits.mid(1, 2).toInt();
    const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60));
}

}  // namespace

std::optional<AgeParts> ageBetween(QDate birth, QDate today) {
    if (!birth.isValid() || !today.isValid() || birth > today) {
        return std::nullopt;
    }
    AgeParts age{today.year() - birth.year(), today.month() - birth.month(),
                 today.day() - birth.day()};
    // Borrowing walks back from the first of today's month. With a birth on 31 Jan 2023 and today
    // 1 Mar 2023, the start is 2 months and -30 days. February's 28 days bring that to -2 days and
    // 1 month, and January's 31 days give 29 days and 0 months.
    QDate borrowFrom(today.year(), today.month(), 1);
    while (age.days < 0) {
        borrowFrom = borrowFrom.addMonths(-1);
        age.days += borrowFrom.daysInMonth();
        age.months -= 1;
    }
    while (age.months < 0) {
        age.months += 12;
        age.years -= 1;
    }
    if (age.years < 0) {
        return std::nullopt;
    }
    return age;
}

QString ageLine(QDate birth, QDate today) {
    const std::optional<AgeParts> age = ageBetween(birth, today);
    if (!age) {
        return {};
    }
    return QStringLiteral("العمر: ") + QString::number(age->years) + QStringLiteral(" سنة، ") +
           QString::number(age->months) + QStringLiteral(" شهر، ") + QString::number(age->days) +
           QStringLiteral(" يوم");
}

QString ageLineFromText(const QString& birthDate, const QDateTime& now) {
    const QString text = birthDate.trimmed();
    if (text.isEmpty()) {
        return {};
    }
    const std::optional<QDateTime> birth = parseIsoDateTime(text);
    // The comparison uses the full time, so a birth time later today gives empty text even though
    // its date equals today's.
    if (!birth || *birth > now) {
        return {};
    }
    return ageLine(birth->date(), now.date());
}
