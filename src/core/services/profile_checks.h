#pragma once

#include <QString>

// The checks shared by every profile form (start, onboarding, settings); they fold their
// fields with normalizeDigits (src/core/utils/digits.h).

// 9 to 15 ASCII digits and nothing else; give it the folded text.
bool isValidProfileMobile(const QString& folded);
