#pragma once

#include <QString>
#include <optional>

// A family as entered in the family form or read from one spreadsheet row, before any
// trimming, digit folding or blank-to-NULL conversion (the repository does all of that).
struct FamilyDraft {
    QString headName;
    QString headId;
    QString phone;
    QString altPhone;
    std::optional<QString> housingStatus;
    std::optional<QString> accommodationStatus;
    std::optional<QString> workStatus;
    std::optional<QString> typeWork;
    std::optional<QString> campName;
    std::optional<QString> representativeName;
    std::optional<qint64> membersCount;
    // Only the import uses these two, for the head's person row.
    std::optional<QString> headGender;
    std::optional<QString> headMaritalStatus;
    std::optional<QString> preDisplacementAddress;
    std::optional<QString> postDisplacementAddress;
    std::optional<QString> notes;

    bool operator==(const FamilyDraft&) const = default;
};
