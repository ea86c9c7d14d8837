#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

#include "src/core/register/health_codes.h"
#include "src/data/local/db/records.h"
#include "src/features/family/application/person_draft.h"
#include "src/features/family/application/person_health_codes.h"

// The three kinds of health codes a person can carry, in the order the editor shows them.
enum class HealthKind { chronicDisease, disability, warInjury };
inline constexpr std::array<HealthKind, 3> kHealthKinds = {
    HealthKind::chronicDisease, HealthKind::disability, HealthKind::warInjury};

// The selector label of a kind ("يعاني من إعاقة"), its vocabulary and an ASCII key for object
// names.
QString healthKindLabel(HealthKind kind);
const QVector<HealthCodeName>& healthKindVocabulary(HealthKind kind);
QString healthKindKey(HealthKind kind);

// The values of the details screen's person editor and their rules, with no widgets: the
// dialog shows them, tests drive them directly. Every setter applies the rule it triggers.
class DetailsPersonEditorForm {
  public:
    struct Errors {
        std::optional<QString> name;
        std::optional<QString> nationalId;
        std::optional<QString> birthDate;
        std::optional<QString> relation;

        bool any() const { return name || nationalId || birthDate || relation; }
    };

    // `person` none for a new member; `codes` the member's stored codes.
    DetailsPersonEditorForm(const std::optional<Person>& person, const PersonHealthCodes& codes);

    QString name;
    QString nationalId;
    QString birthDate;
    QString notes;

    const std::optional<QString>& gender() const { return gender_; }
    const std::optional<QString>& relation() const { return relation_; }
    const std::optional<QString>& maritalStatus() const { return maritalStatus_; }
    bool isHead() const { return isHead_; }
    bool isPregnant() const { return isPregnant_; }
    bool isLactating() const { return isLactating_; }
    bool isFemale() const;

    void setGender(const std::optional<QString>& gender);
    void setRelation(const std::optional<QString>& relation) { relation_ = relation; }
    void setMaritalStatus(const std::optional<QString>& status) { maritalStatus_ = status; }
    void setHead(bool head);
    void setPregnant(bool pregnant) { isPregnant_ = pregnant; }
    void setLactating(bool lactating) { isLactating_ = lactating; }

    bool hasKind(HealthKind kind) const { return has_[index(kind)]; }
    // Unticking also empties the kind's chosen codes.
    void setHasKind(HealthKind kind, bool has);
    // Chosen codes, in the order they were added, without duplicates.
    const QStringList& codes(HealthKind kind) const { return codes_[index(kind)]; }
    void setCodes(HealthKind kind, const QStringList& codes);
    QString summary(HealthKind kind) const;

    // The field messages, each present when its field fails.
    Errors validate(const QDateTime& now) const;
    // The draft the editor closes with; meant for a form that validates.
    PersonDraft draft(const QDateTime& now) const;

    // "YYYY-MM-DD" from Y-M-D or D-M-Y written with "-", "/" or "."; empty text for a blank
    // text; none for anything else, an impossible date, a year before 1900 or a date after
    // `now`.
    static std::optional<QString> normalizeBirthDate(const QString& text, const QDateTime& now);
    // The value trimmed; none when blank.
    static std::optional<QString> normalizeOption(const std::optional<QString>& value);
    // "لم يتم اختيار أنواع بعد", or the codes' Arabic names (the code where it has none) joined
    // by "، ".
    static QString healthSummary(const QStringList& codes,
                                 const QVector<HealthCodeName>& vocabulary);
    // Trimmed, upper-cased, first occurrences in order.
    static QStringList orderedCodeSet(const QStringList& codes);
    // None while the kind is off, "OTHER" for a ticked kind with nothing chosen.
    static QStringList normalizedHealthCodes(bool has, const QStringList& codes);

  private:
    static constexpr size_t index(HealthKind kind) { return static_cast<size_t>(kind); }
    void syncHeadRelation();
    void syncGender();

    std::optional<QString> gender_;
    std::optional<QString> relation_;
    std::optional<QString> maritalStatus_;
    bool isHead_ = false;
    bool isPregnant_ = false;
    bool isLactating_ = false;
    std::array<bool, 3> has_{};
    std::array<QStringList, 3> codes_;
};
