/*
 * Holds the register's three health-code vocabularies as function-local static tables, each built
 * on its first call and returned by reference, so every caller shares one copy for the run.
 * healthCodeName looks a stored code up in whichever table the caller passes.
 */
#include "src/core/register/health_codes.h"

const QVector<HealthCodeName>& chronicDiseaseCodes() {
    // The static initializer runs once, on the first call, and the returned reference stays valid
    // until the program exits.
    static const QVector<HealthCodeName> codes = {
        {QStringLiteral("DIAB"), QStringLiteral("سكري")},
        {QStringLiteral("HYPER"), QStringLiteral("ضغط")},
        {QStringLiteral("CARD"), QStringLiteral("قلب")},
        {QStringLiteral("ASTH"), QStringLiteral("ربو/صدر")},
        {QStringLiteral("REN"), QStringLiteral("كلوي")},
        {QStringLiteral("OTHER"), QStringLiteral("أخرى")},
    };
    return codes;
}

const QVector<HealthCodeName>& disabilityCodes() {
    static const QVector<HealthCodeName> codes = {
        {QStringLiteral("MOB"), QStringLiteral("حركية")},
        {QStringLiteral("HEAR"), QStringLiteral("سمعية")},
        {QStringLiteral("VIS"), QStringLiteral("بصرية")},
        {QStringLiteral("COMM"), QStringLiteral("تواصل/نطق")},
        {QStringLiteral("INT"), QStringLiteral("ذهنية/تعلم")},
        {QStringLiteral("OTHER"), QStringLiteral("أخرى")},
    };
    return codes;
}

const QVector<HealthCodeName>& warInjuryCodes() {
    // All three lists end with OTHER, so that code is ambiguous on its own; the name must be
    // looked up in the list the code came from.
    static const QVector<HealthCodeName> codes = {
        {QStringLiteral("AMP"), QStringLiteral("بتر")},
        {QStringLiteral("SHRAP"), QStringLiteral("شظايا")},
        {QStringLiteral("BURN"), QStringLiteral("حروق")},
        {QStringLiteral("FRAC"), QStringLiteral("كسور/تشوهات")},
        {QStringLiteral("PTSD"), QStringLiteral("صدمة نفسية")},
        {QStringLiteral("INTF"), QStringLiteral("إصابة انتفاضة")},
        {QStringLiteral("W2008"), QStringLiteral("إصابة حرب 2008")},
        {QStringLiteral("W2012"), QStringLiteral("إصابة حرب 2012")},
        {QStringLiteral("W2014"), QStringLiteral("إصابة حرب 2014")},
        {QStringLiteral("W2021"), QStringLiteral("إصابة حرب 2021")},
        {QStringLiteral("W2023"), QStringLiteral("إصابة حرب 2023")},
        {QStringLiteral("OTHER"), QStringLiteral("أخرى")},
    };
    return codes;
}

// A linear scan where the first match wins; codes compare exactly and case-sensitively, so "diab"
// finds nothing in the chronic list.
QString healthCodeName(const QVector<HealthCodeName>& vocabulary, const QString& code) {
    for (const HealthCodeName& entry : vocabulary) {
        if (entry.code == code) {
            return entry.nameAr;
        }
    }
    // Falling back to the code itself means an unknown "XYZ" is shown as "XYZ" rather than as a
    // blank.
    return code;
}
