#pragma once

#include <QStringList>

// The option lists of the register, in the order they are offered; the text shown is the text
// stored. Every form and the advanced search use these lists unchanged.
const QStringList& housingStatusOptions();       // "حالة السكن"
const QStringList& workStatusOptions();          // "حالة العمل"
const QStringList& displacementStatusOptions();  // "حالة النزوح"
const QStringList& genderOptions();              // "الجنس"
const QStringList& relationOptions();            // "صلة القرابة"
const QStringList& maritalStatusOptions();       // "الحالة الاجتماعية"

// The relation of the head of the family.
inline const QString kHeadRelation = QStringLiteral("رب الأسرة");
// The work status that carries a type of work.
inline const QString kWorkingStatus = QStringLiteral("يعمل");
