/*
 * Defines the register's fixed option lists as function-local static QStringLists, each built on
 * its first call and handed out by reference. Because the strings are the stored values
 * themselves, changing one changes what the stored records are compared against.
 */
#include "src/core/register/option_lists.h"

const QStringList& housingStatusOptions() {
    // Twelve entries, with the unspecified value last; the work, displacement and marital lists
    // put it first instead.
    static const QStringList options = {
        QStringLiteral("الكل"),
        QStringLiteral("خيمة جاهزة لا تصلح للسكن"),
        QStringLiteral("عريشة لا تصلح للسكن"),
        QStringLiteral("خيمة جاهزة"),
        QStringLiteral("خيمة مجمعة تشمل اطارات خشبية او اي غطاء اخر"),
        QStringLiteral("مدرسة / مركز إيواء"),
        QStringLiteral("إيجار"),
        QStringLiteral("ملك"),
        QStringLiteral("منزل متضرّر جزئيًا"),
        QStringLiteral("منزل متضرّر كليًا"),
        QStringLiteral("منزل صالح"),
        QStringLiteral("غير محدد"),
    };
    return options;
}

const QStringList& workStatusOptions() {
    // kWorkingStatus in the header repeats the second entry and is compared as text, so the two
    // must stay identical.
    static const QStringList options = {QStringLiteral("غير محدد"), QStringLiteral("يعمل"),
                                        QStringLiteral("لا يعمل")};
    return options;
}

const QStringList& displacementStatusOptions() {
    static const QStringList options = {QStringLiteral("غير محدد"), QStringLiteral("نازح"),
                                        QStringLiteral("مقيم")};
    return options;
}

const QStringList& genderOptions() {
    // Two entries only, with no unspecified choice, unlike the status lists.
    static const QStringList options = {QStringLiteral("ذكر"), QStringLiteral("أنثى")};
    return options;
}

const QStringList& relationOptions() {
    // kHeadRelation in the header repeats the first entry; any head-of-family check matches only
    // while the two stay identical.
    static const QStringList options = {
        QStringLiteral("رب الأسرة"), QStringLiteral("زوج/زوجة"), QStringLiteral("ابن"),
        QStringLiteral("ابنة"),      QStringLiteral("أب"),       QStringLiteral("أم"),
        QStringLiteral("أخ"),        QStringLiteral("أخت"),      QStringLiteral("آخر"),
    };
    return options;
}

const QStringList& maritalStatusOptions() {
    static const QStringList options = {
        QStringLiteral("غير محدد"),      QStringLiteral("عزباء/أعزب"), QStringLiteral("متزوج/ة"),
        QStringLiteral("متعدد الأزواج"), QStringLiteral("مطلق/ة"),     QStringLiteral("أرمل/ة"),
        QStringLiteral("مهجور/ة"),
    };
    return options;
}
