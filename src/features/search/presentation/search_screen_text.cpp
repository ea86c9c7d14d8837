// The search form's text routines: number parsing, the keys that relations and marital states
// are recognised by, and the birth-date range.
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>

#include "src/core/utils/arabic_fold.h"
#include "src/core/utils/digits.h"
#include "src/features/search/presentation/search_screen.h"
#include "src/features/search/providers/search_providers.h"

namespace {

// A decimal whole number with an optional sign, white space around it allowed; none when it
// does not parse or does not fit.
std::optional<qint64> parseWhole(const QString& text) {
    // The \A and \z anchors make the whole trimmed text match, so "12a" or "1 2" give none; only
    // ASCII digits 0-9 pass.
    static const QRegularExpression whole(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    const QString trimmed = text.trimmed();
    if (!whole.match(trimmed).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    // The pattern does not bound the length, so toLongLong's flag still rejects digits that
    // overflow qint64, such as twenty nines.
    const qint64 value = trimmed.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Days since 1970-01-01 of a proleptic Gregorian date; month 1..12, day 1..31 (a day past the
// end of the month runs on into the next).
qint64 daysFromCivil(qint64 year, int month, int day) {
    // The year is counted from March, so a leap day falls at its end. Worked through for
    // 1970-01-01: y=1969, era=4, yearOfEra=369, dayOfYear=306, dayOfEra=135080, and
    // 4*146097+135080-719468 gives 0.
    const qint64 y = month <= 2 ? year - 1 : year;
    // Subtracting 399 first makes the division round down for negative years, so each era spans
    // exactly 400 years.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yearOfEra = y - era * 400;
    // Months are renumbered March=0 to February=11, and (153*m+2)/5 counts the days before that
    // month; a day past the month's end simply adds on, so February 31 of 2023 lands on March 3.
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(qint64 days, qint64& year, int& month, int& day) {
    const qint64 z = days + 719468;
    // As in daysFromCivil, the subtraction makes the division round down for day counts before the
    // era start.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 dayOfEra = z - era * 146097;
    // The three divisions take out the leap days of the 4-, 100- and 400-year cycles before
    // dividing by 365.
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year that began the calendar year before,
    // hence the extra 1.
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// The widest span of days a calendar date of the app may lie from 1970-01-01.
constexpr qint64 kMaxDaysFromEpoch = 100'000'000;
// Years beyond this cannot come within that span; checked first so nothing overflows.
constexpr qint64 kMaxYear = 300'000;

// Tests for a substring, not equality, so a shorter key also matches inside longer words; callers
// order their tests with that in mind.
bool isAnyOf(const QString& key, std::initializer_list<const char16_t*> parts) {
    for (const char16_t* part : parts) {
        if (key.contains(QString::fromUtf16(part))) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString SearchScreen::_ascii(const QString& text) {
    return toAsciiDigits(text);
}

std::optional<qint64> SearchScreen::_int(const QString& text) {
    // Trimming here is repeated inside parseWhole; the digits are converted with _ascii before the
    // ASCII-only pattern sees them.
    return parseWhole(_ascii(text.trimmed()));
}

std::optional<QString> SearchScreen::_clean(const QString& text) {
    const QString trimmed = text.trimmed();
    // Besides empty text, three labels that mean no choice give none; "اختر…" is the placeholder
    // SearchSelector shows.
    if (trimmed.isEmpty() || trimmed == u"الكل" || trimmed == u"غير محدد" || trimmed == u"اختر…") {
        return std::nullopt;
    }
    return trimmed;
}

QString SearchScreen::_n(const std::optional<qint64>& value) {
    return value ? QString::number(*value) : QString();
}

QStringList SearchScreen::_splitIso(const std::optional<QString>& text) {
    // Only exactly four year digits match, so a signed year or one of five or more digits, as
    // _fmtIso can write, yields three empty parts.
    static const QRegularExpression iso(QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})\\z"));
    const QRegularExpressionMatch match = iso.match(text.value_or(QString()).trimmed());
    if (!match.hasMatch()) {
        return {QString(), QString(), QString()};
    }
    return {match.captured(1), match.captured(2), match.captured(3)};
}

QString SearchScreen::_fmtIso(qint64 year, int month, int day) {
    // The year is padded to four digits after its sign is taken off: 5 gives "0005" and -44 gives
    // "-0044".
    const QString digits = QString::number(year < 0 ? -year : year).rightJustified(4, u'0');
    return (year < 0 ? QStringLiteral("-") : QString()) + digits + u'-' +
           QString::number(month).rightJustified(2, u'0') + u'-' +
           QString::number(day).rightJustified(2, u'0');
}

qint64 SearchScreen::_yearsBetween(const CivilDate& from, const CivilDate& to) {
    qint64 years = to.year - from.year;
    // A year counts only once its month and day are reached: from 2000-05-10 to 2024-05-09 gives
    // 24 - 1 = 23.
    if (to.month < from.month || (to.month == from.month && to.day < from.day)) {
        --years;
    }
    return years;
}

std::optional<QString> SearchScreen::_normalizeRelationForFilter(const QString& text) {
    const QString k = arabicWordKey(text);
    if (k.isEmpty()) {
        return std::nullopt;
    }
    // "رب" alone is compared exactly, since as a substring it would match unrelated words.
    if (isAnyOf(k, {u"ربالاسره", u"ربالبيت", u"head"}) || k == u"رب") {
        return QStringLiteral("رب الأسرة");
    }
    if (isAnyOf(k, {u"زوج", u"spouse", u"husband", u"wife"})) {
        return QStringLiteral("زوج/زوجة");
    }
    // "ابنه" contains "ابن", so daughter keys must be tested before son keys, or every daughter
    // would become a son.
    if (isAnyOf(k, {u"ابنه", u"بنت", u"girl", u"daughter", u"طفله"})) {
        return QStringLiteral("ابنة");
    }
    if (isAnyOf(k, {u"ابن", u"ولد", u"boy", u"son", u"child"})) {
        return QStringLiteral("ابن");
    }
    // The short keys "اب" and "ام" are compared exactly because as substrings they would catch
    // many other words.
    if (k == u"اب" || isAnyOf(k, {u"الاب", u"father", u"dad", u"بابا"})) {
        return QStringLiteral("أب");
    }
    if (k == u"ام" || isAnyOf(k, {u"الام", u"mother", u"mom", u"ماما"})) {
        return QStringLiteral("أم");
    }
    // Sister comes before brother because "الاخت" contains "الاخ".
    if (isAnyOf(k, {u"اخت", u"sister"})) {
        return QStringLiteral("أخت");
    }
    if (k == u"اخ" || isAnyOf(k, {u"الاخ", u"brother"})) {
        return QStringLiteral("أخ");
    }
    // Any non-empty key that matches nothing falls to the catch-all label, so this never gives
    // none for real text.
    return QStringLiteral("آخر");
}

std::optional<QString> SearchScreen::_normalizeMaritalForFilter(const QString& text) {
    const QString k = arabicWordKey(text);
    // Keys of the placeholder and "unknown" labels count as no choice.
    if (k.isEmpty() || isAnyOf(k, {u"غيرمحدد", u"اختر", u"unknown", u"unspecified"})) {
        return std::nullopt;
    }
    // "notmarried" contains "married", so single must be tested before married.
    if (isAnyOf(k, {u"عزب", u"عازب", u"single", u"notmarried"})) {
        return QStringLiteral("عزباء/أعزب");
    }
    if (isAnyOf(k, {u"متزوج", u"married"})) {
        return QStringLiteral("متزوج/ة");
    }
    if (isAnyOf(k, {u"متعدد"})) {
        return QStringLiteral("متعدد الأزواج");
    }
    if (isAnyOf(k, {u"مطلق", u"divorc"})) {
        return QStringLiteral("مطلق/ة");
    }
    if (isAnyOf(k, {u"ارمل", u"widow"})) {
        return QStringLiteral("أرمل/ة");
    }
    if (isAnyOf(k, {u"مهج", u"منفصل", u"abandon", u"desert", u"separat"})) {
        return QStringLiteral("مهجور/ة");
    }
    // Unlike relations, an unrecognised marital text gives none rather than a catch-all.
    return std::nullopt;
}

QString SearchScreen::_ageClass(qint64 low, qint64 high) {
    // Only high is checked here, so any range ending at 5 or below is early childhood: 3 to 5
    // lands here, while 10 to 17 falls to the next case.
    if (high <= 5) {
        return QStringLiteral("طفولة مبكرة");
    }
    if (low <= 17 && high <= 17) {
        return QStringLiteral("أطفال");
    }
    // A range crossing 18 or 59 is mixed unless it starts at 60 or more: 10 to 30 is mixed, 65 to
    // 80 is elderly, and 20 to 50 reaches adults.
    if (low < 18 || high > 59) {
        return low < 60 ? QStringLiteral("متنوّع") : QStringLiteral("مسنون");
    }
    return QStringLiteral("بالغون");
}

std::optional<QString> SearchScreen::_selectedLabels(const QVector<HealthCodeName>& list,
                                                     const QStringList& codes) {
    // Empty codes give none, but codes that match no entry give an empty string.
    if (codes.isEmpty()) {
        return std::nullopt;
    }
    QStringList labels;
    for (const HealthCodeName& entry : list) {
        // Labels follow the list's order, not the order of the selected codes.
        if (codes.contains(entry.code)) {
            labels.append(entry.nameAr);
        }
    }
    return labels.join(QStringLiteral(" • "));
}

std::optional<SearchScreen::DobRange> SearchScreen::_buildDobRange() const {
    const QString fromYearText = _ascii(_dobFromYear->text());
    const QString toYearText = _ascii(_dobToYear->text());
    // Both years are required; month and day fields may stay empty.
    if (fromYearText.isEmpty() || toYearText.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<qint64> fromYear = parseWhole(fromYearText);
    const std::optional<qint64> toYear = parseWhole(toYearText);
    if (!fromYear || !toYear) {
        return std::nullopt;
    }
    const auto part = [](const QLineEdit* field, int max) {
        // A missing or unparsable month or day counts as 1, and a value out of range is clamped:
        // month 15 gives 12, day 0 gives 1.
        const qint64 value = parseWhole(_ascii(field->text())).value_or(1);
        return static_cast<int>(std::clamp<qint64>(value, 1, max));
    };
    const auto date = [&](qint64 year, const QLineEdit* month,
                          const QLineEdit* day) -> std::optional<CivilDate> {
        // Years are bounded before daysFromCivil runs, so its multiplications cannot overflow
        // qint64.
        if (year > kMaxYear || year < -kMaxYear) {
            return std::nullopt;
        }
        // The day is added as an offset from the month's first day, so April 31 becomes May 1
        // instead of being rejected.
        const qint64 days = daysFromCivil(year, part(month, 12), 1) + part(day, 31) - 1;
        if (days > kMaxDaysFromEpoch || days < -kMaxDaysFromEpoch) {
            return std::nullopt;
        }
        CivilDate d;
        // The rolled-over day count is turned back into a real calendar date.
        civilFromDays(days, d.year, d.month, d.day);
        return d;
    };
    std::optional<CivilDate> from = date(*fromYear, _dobFromMonth, _dobFromDay);
    std::optional<CivilDate> to = date(*toYear, _dobToMonth, _dobToDay);
    if (!from || !to) {
        return std::nullopt;
    }
    // Dates typed in either order give the same range.
    if (*from > *to) {
        std::swap(from, to);
    }
    // The clock comes from the provider, so ages are counted up to whatever time it returns.
    const QDate today = _container.read(searchClockProvider)().date();
    const CivilDate now{today.year(), today.month(), today.day()};
    // The latest birth date gives the youngest age and the earliest the oldest: born 2000 to 2010,
    // counted in 2024, gives ages 14 to 24 once the birthdays are past.
    return DobRange{_fmtIso(from->year, from->month, from->day),
                    _fmtIso(to->year, to->month, to->day), _yearsBetween(*to, now),
                    _yearsBetween(*from, now)};
}
