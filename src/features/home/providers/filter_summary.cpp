/*
 * Turns an advanced filter model into a short Arabic phrase, adding one word for each filter group
 * that is set and joining the words with bullets.
 */
#include "src/features/home/providers/filter_summary.h"

#include <QStringList>

std::optional<QString> filterSummary(const FilterStateModel& m) {
    if (m.isEmpty()) {
        return std::nullopt;
    }
    QStringList words;
    if (m.hasFamilyFilters()) {
        words << QStringLiteral("فلاتر عائلة");
    }
    if (m.hasPersonFilters()) {
        words << QStringLiteral("فلاتر أفراد");
    }
    // Either bound alone is enough to add the word.
    if (m.membersMin || m.membersMax) {
        words << QStringLiteral("عدد أفراد");
    }
    if (m.ageMin || m.ageMax || m.birthDateFrom || m.birthDateTo) {
        words << QStringLiteral("العمر/الميلاد");
    }
    // Health counts only flags set to true; a false or unset flag adds nothing.
    if (m.hasChronicDisease.value_or(false) || m.hasDisability.value_or(false) ||
        m.hasWarInjury.value_or(false)) {
        words << QStringLiteral("صحة");
    }
    if (!m.relations.isEmpty()) {
        words << QStringLiteral("صلة قرابة");
    }
    // A model that is not empty but sets none of these groups yields an empty string, not nullopt.
    return words.join(QStringLiteral(" • "));
}
