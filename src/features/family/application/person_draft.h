#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// One person as a person editor or the import hands it over, before the repository trims,
// folds and converts it.
struct PersonDraft {
    QString name;
    QString nationalId;
    std::optional<QString> birthDate;
    std::optional<QString> gender;
    std::optional<QString> relationToHead;
    std::optional<QString> maritalStatus;
    bool isHead = false;
    bool isPregnant = false;
    bool isLactating = false;
    QStringList chronicDiseaseCodes;
    QStringList disabilityCodes;
    QStringList warInjuryCodes;
    std::optional<QString> notes;

    bool operator==(const PersonDraft&) const = default;
};
