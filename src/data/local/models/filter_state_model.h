#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The advanced filter of the register. Held as a shared immutable object: two models are the
// same only when they are the same object, so the type has no value equality. Every field has a
// default so that designated initializers may name only the criteria they set.
struct FilterStateModel {
    std::optional<QString> housingStatus{};
    std::optional<qint64> membersMin{};
    std::optional<qint64> membersMax{};
    std::optional<QString> headMaritalStatus{};
    std::optional<QString> preDisplacementAddress{};
    std::optional<QString> postDisplacementAddress{};
    std::optional<QString> workStatus{};
    std::optional<QString> accommodationStatus{};
    std::optional<QString> typeWork{};
    std::optional<QString> personNotes{};
    std::optional<QString> familyNotes{};
    std::optional<QString> gender{};
    QStringList relations{};
    int relationMode = 0;
    std::optional<qint64> ageMin{};
    std::optional<qint64> ageMax{};
    std::optional<bool> isPregnant{};
    std::optional<bool> isLactating{};
    std::optional<bool> hasChronicDisease{};
    std::optional<bool> hasDisability{};
    std::optional<bool> hasWarInjury{};
    QStringList chronicDiseaseCodes{};
    QStringList disabilityCodes{};
    QStringList warInjuryCodes{};
    std::optional<QString> birthDateFrom{};
    std::optional<QString> birthDateTo{};

    bool operator==(const FilterStateModel&) const = delete;

    bool hasFamilyFilters() const;
    bool hasPersonFilters() const;
    bool isEmpty() const { return !hasFamilyFilters() && !hasPersonFilters(); }
    bool isValid() const;

    // The one empty model of the run.
    static const std::shared_ptr<const FilterStateModel>& empty();
};

using FilterStateModelPtr = std::shared_ptr<const FilterStateModel>;

// None, or empty once trimmed.
bool isBlank(const std::optional<QString>& text);
