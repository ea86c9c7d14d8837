#pragma once

#include <QStringList>

// A person's codes as read back from the three link tables.
struct PersonHealthCodes {
    QStringList chronicDiseaseCodes;
    QStringList disabilityCodes;
    QStringList warInjuryCodes;

    bool operator==(const PersonHealthCodes&) const = default;
};
