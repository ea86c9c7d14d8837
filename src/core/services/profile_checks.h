#pragma once

#include <QString>

// The checks shared by every profile form (start, onboarding, settings).

// Arabic-Indic and Extended Arabic-Indic digits folded to ASCII, then trimmed.
QString foldProfileDigits(const QString& text);

// 9 to 15 ASCII digits and nothing else; give it the folded text.
bool isValidProfileMobile(const QString& folded);
