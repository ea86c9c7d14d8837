/*
 * Holds the person editor's values without widgets and keeps the rules between fields. The
 * constructor loads a stored person and their health codes, and the setters re-apply the
 * head/relation and gender rules. validate reports one message per failing field, and draft builds
 * the normalised PersonDraft. Health codes are kept per kind in three-slot arrays indexed by
 * HealthKind: a ticked flag plus a trimmed, upper-cased set in first-seen order. Birth dates
 * accept Y-M-D or D-M-Y and come out zero-padded. validate and draft should get the same `now`, so
 * a date that validate accepts is the one draft stores.
 */
#include "src/features/family/presentation/details_person_editor_form.h"

#include <QRegularExpression>

#include "src/core/register/option_lists.h"
#include "src/core/utils/digits.h"

namespace {

// isFemale compares with this value exactly; any other gender, including none, makes syncGender
// clear pregnancy and lactation.
const QString kFemale = QStringLiteral("أنثى");
// Given to a head that has no marital status, so a head always carries one; a non-head's status is
// always cleared.
const QString kUnsetMaritalStatus = QStringLiteral("غير محدد");
const QString kOtherCode = QStringLiteral("OTHER");

std::optional<int> asciiInteger(const QString& part) {
    // Only ASCII 0-9 pass, so Arabic-Indic digits, signs or spaces fail here. The toInt check then
    // rejects runs too long for an int, such as "99999999999".
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    if (!digits.match(part).hasMatch()) {
        return std::nullopt;
    }
    bool ok = false;
    const int value = part.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString trimmedOrEmpty(const std::optional<QString>& value) {
    return value ? value->trimmed() : QString();
}

}  // namespace

QString healthKindLabel(HealthKind kind) {
    switch (kind) {
        case HealthKind::chronicDisease:
            return QStringLiteral("يعاني من أمراض مزمنة");
        case HealthKind::disability:
            return QStringLiteral("يعاني من إعاقة");
        case HealthKind::warInjury:
            return QStringLiteral("يعاني من إصابة حرب");
    }
    return {};
}

const QVector<HealthCodeName>& healthKindVocabulary(HealthKind kind) {
    switch (kind) {
        case HealthKind::chronicDisease:
            return chronicDiseaseCodes();
        case HealthKind::disability:
            return disabilityCodes();
        case HealthKind::warInjury:
            // Breaking out instead of returning keeps a single final return, so control never
            // reaches the end of a function that must return a reference.
            break;
    }
    return warInjuryCodes();
}

QString healthKindKey(HealthKind kind) {
    switch (kind) {
        case HealthKind::chronicDisease:
            return QStringLiteral("Chronic");
        case HealthKind::disability:
            return QStringLiteral("Disability");
        case HealthKind::warInjury:
            return QStringLiteral("WarInjury");
    }
    return {};
}

DetailsPersonEditorForm::DetailsPersonEditorForm(const std::optional<Person>& person,
                                                 const PersonHealthCodes& codes) {
    // A new member (no person) keeps the defaults: empty texts, every flag false, and no gender,
    // relation or marital status.
    if (person) {
        name = person->name;
        nationalId = person->nationalId;
        birthDate = person->birthDate.value_or(QString());
        notes = person->notes.value_or(QString());
        isHead_ = person->isHead;
        isPregnant_ = person->isPregnant;
        isLactating_ = person->isLactating;
        // A blank or whitespace-only stored option becomes none, so validate treats it as unset.
        gender_ = normalizeOption(person->gender);
        relation_ = normalizeOption(person->relationToHead);
        maritalStatus_ = normalizeOption(person->maritalStatus);
    }
    codes_[index(HealthKind::chronicDisease)] = orderedCodeSet(codes.chronicDiseaseCodes);
    codes_[index(HealthKind::disability)] = orderedCodeSet(codes.disabilityCodes);
    codes_[index(HealthKind::warInjury)] = orderedCodeSet(codes.warInjuryCodes);
    // A kind starts ticked when it has stored codes or its stored flag is set. For a new member
    // both are empty, so all three start unticked.
    const std::array<bool, 3> storedFlags = {person && person->hasChronicDisease,
                                             person && person->hasDisability,
                                             person && person->hasWarInjury};
    for (size_t i = 0; i < has_.size(); ++i) {
        has_[i] = !codes_[i].isEmpty() || storedFlags[i];
    }
    // Applies the rules to the loaded values. A stored head without a marital status gets the
    // unset value, a stored non-head loses any marital status, and a non-female loses pregnancy
    // and lactation.
    syncHeadRelation();
    syncGender();
}

bool DetailsPersonEditorForm::isFemale() const {
    return gender_ == kFemale;
}

void DetailsPersonEditorForm::setGender(const std::optional<QString>& gender) {
    gender_ = gender;
    syncGender();
}

void DetailsPersonEditorForm::setHead(bool head) {
    isHead_ = head;
    syncHeadRelation();
}

void DetailsPersonEditorForm::setHasKind(HealthKind kind, bool has) {
    has_[index(kind)] = has;
    // Ticking a kind again starts from no codes; draft then stores OTHER for it until codes are
    // chosen.
    if (!has) {
        codes_[index(kind)].clear();
    }
}

void DetailsPersonEditorForm::setCodes(HealthKind kind, const QStringList& codes) {
    codes_[index(kind)] = orderedCodeSet(codes);
}

QString DetailsPersonEditorForm::summary(HealthKind kind) const {
    return healthSummary(codes(kind), healthKindVocabulary(kind));
}

void DetailsPersonEditorForm::syncHeadRelation() {
    // Turning head on overwrites the relation. Turning it off clears the relation only while it
    // still holds the head value, which forces a new choice, and it always drops the marital
    // status.
    if (isHead_) {
        relation_ = kHeadRelation;
        if (!maritalStatus_) {
            maritalStatus_ = kUnsetMaritalStatus;
        }
    } else {
        if (relation_ == kHeadRelation) {
            relation_.reset();
        }
        maritalStatus_.reset();
    }
}

void DetailsPersonEditorForm::syncGender() {
    if (!isFemale()) {
        isPregnant_ = false;
        isLactating_ = false;
    }
}

DetailsPersonEditorForm::Errors DetailsPersonEditorForm::validate(const QDateTime& now) const {
    Errors errors;
    if (name.trimmed().isEmpty()) {
        errors.name = QStringLiteral("يرجى إدخال الاسم");
    }
    // Digits are normalised first, so the value checked here is the same value draft stores.
    const QString id = normalizeDigits(nationalId);
    if (id.isEmpty()) {
        errors.nationalId = QStringLiteral("يرجى إدخال رقم الهوية");
    } else if (!isNationalId(id)) {
        errors.nationalId = QStringLiteral("رقم الهوية يجب أن يكون 9 أرقام");
    }
    // A blank birth date normalises to an empty string, not none, so an empty field passes and the
    // draft stores an empty date.
    if (!normalizeBirthDate(birthDate, now)) {
        errors.birthDate = QStringLiteral("تاريخ غير صالح");
    }
    // A head needs no chosen relation, because draft substitutes kHeadRelation.
    if (!isHead_ && trimmedOrEmpty(relation_).isEmpty()) {
        errors.relation = QStringLiteral("يرجى اختيار صلة القرابة");
    }
    return errors;
}

PersonDraft DetailsPersonEditorForm::draft(const QDateTime& now) const {
    PersonDraft d;
    d.name = name.trimmed();
    d.nationalId = normalizeDigits(nationalId);
    // value_or matters only for a form that failed validation; there a rejected date is stored
    // empty.
    d.birthDate = normalizeBirthDate(birthDate, now).value_or(QString());
    d.gender = trimmedOrEmpty(gender_);
    d.relationToHead = isHead_ ? kHeadRelation : trimmedOrEmpty(relation_);
    // A non-head always stores an empty marital status, whatever the field holds.
    d.maritalStatus = isHead_ ? trimmedOrEmpty(maritalStatus_) : QString();
    d.isHead = isHead_;
    d.isPregnant = isPregnant_;
    d.isLactating = isLactating_;
    d.chronicDiseaseCodes = normalizedHealthCodes(hasKind(HealthKind::chronicDisease),
                                                  codes(HealthKind::chronicDisease));
    d.disabilityCodes =
        normalizedHealthCodes(hasKind(HealthKind::disability), codes(HealthKind::disability));
    d.warInjuryCodes =
        normalizedHealthCodes(hasKind(HealthKind::warInjury), codes(HealthKind::warInjury));
    d.notes = notes.trimmed();
    return d;
}

std::optional<QString> DetailsPersonEditorForm::normalizeBirthDate(const QString& text,
                                                                   const QDateTime& now) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    QString dashed = trimmed;
    // Both other separators become '-' so that one split handles all three. Empty pieces are
    // dropped, so "2001--05--09" still gives three parts.
    dashed.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    QStringList parts;
    for (const QString& part : dashed.split(QLatin1Char('-'))) {
        if (!part.trimmed().isEmpty()) {
            parts << part.trimmed();
        }
    }
    if (parts.size() != 3) {
        return std::nullopt;
    }
    std::array<int, 3> numbers{};
    for (int i = 0; i < 3; ++i) {
        const std::optional<int> n = asciiInteger(parts.at(i));
        if (!n) {
            return std::nullopt;
        }
        numbers[static_cast<size_t>(i)] = *n;
    }
    int year = 0;
    int day = 0;
    // The four-character part sets the order, and the middle part is always the month. "2001-5-9"
    // gives year 2001 and day 9, and "9/5/2001" gives day 9 and year 2001. "9-5-01" has no
    // four-character part and is rejected.
    if (parts.at(0).size() == 4) {
        year = numbers[0];
        day = numbers[2];
    } else if (parts.at(2).size() == 4) {
        year = numbers[2];
        day = numbers[0];
    } else {
        return std::nullopt;
    }
    const int month = numbers[1];
    // QDate then catches impossible days that pass these bounds, such as 31 April, or 29 February
    // outside a leap year.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) {
        return std::nullopt;
    }
    const QDate date(year, month, day);
    // The date's midnight is compared with `now`, so today's date passes and tomorrow's fails.
    if (!date.isValid() || QDateTime(date, QTime(0, 0)) > now) {
        return std::nullopt;
    }
    // For example, year 2001, month 5 and day 9 give "2001-05-09".
    return QStringLiteral("%1-%2-%3")
        .arg(year)
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'));
}

std::optional<QString> DetailsPersonEditorForm::normalizeOption(
    const std::optional<QString>& value) {
    const QString trimmed = trimmedOrEmpty(value);
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString DetailsPersonEditorForm::healthSummary(const QStringList& codes,
                                               const QVector<HealthCodeName>& vocabulary) {
    if (codes.isEmpty()) {
        return QStringLiteral("لم يتم اختيار أنواع بعد");
    }
    QStringList names;
    for (const QString& code : codes) {
        names << healthCodeName(vocabulary, code);
    }
    return names.join(QStringLiteral("، "));
}

QStringList DetailsPersonEditorForm::orderedCodeSet(const QStringList& codes) {
    QStringList set;
    for (const QString& code : codes) {
        // Upper-casing merges spellings such as "other" and " OTHER " into one entry, kept at the
        // position where it first appeared.
        const QString normal = code.trimmed().toUpper();
        if (!set.contains(normal)) {
            set << normal;
        }
    }
    return set;
}

QStringList DetailsPersonEditorForm::normalizedHealthCodes(bool has, const QStringList& codes) {
    if (!has) {
        return {};
    }
    if (codes.isEmpty()) {
        return {kOtherCode};
    }
    return codes;
}
