#pragma once

#include <QString>
#include <QStringView>

// How a text is folded into the key it is compared or ordered by. Whatever the options, the
// hamza forms of alef (أ إ آ) become ا and ة becomes ه.
struct ArabicFolding {
    enum class Spaces {
        keep,
        // Each run of white space one space; a deleted character inside a run does not end it.
        collapse,
        drop,
    };

    // White space at both ends goes first.
    bool trim = false;
    // Harakat, tanwin, shadda, sukun, superscript alef, honorifics and Quranic marks
    // (U+0610–U+061A, U+064B–U+065F, U+0670, U+06D6–U+06ED).
    bool dropMarks = false;
    bool yehHamza = false;     // ئ → ي
    bool alefMaksura = false;  // ى → ي
    bool wawHamza = false;     // ؤ → و
    // The letters a Persian keyboard or a Quranic text gives: ٱ → ا, ی → ي, ک → ك; a lone
    // hamza ء goes.
    bool otherForms = false;
    // Arabic-Indic and Extended Arabic-Indic digits as toAsciiDigits folds them.
    bool asciiDigits = false;
    // QString::toLower of the whole key, last.
    bool lowerCase = false;
    Spaces spaces = Spaces::keep;
    // Characters that go wherever they stand (white space as QChar::isSpace tells it is left to
    // `spaces`).
    QStringView dropped = {};
};

// The one folding routine of the register's Arabic keys.
QString foldArabic(const QString& text, const ArabicFolding& how);

// The keys built on it. They differ on purpose, and the table test shows where:
//
//                  search         order          word           header          letters
//   ends trimmed   yes            yes            no             no              no
//   marks          go             go             go             kept            go¹
//   ئ ى / ؤ        ي / و          ي / kept       ي / و          ي, ى kept / و   kept
//   ٱ ی ک, ء       ا ي ك, goes    kept           kept           kept            go¹, ء kept
//   digits         ASCII          kept           ASCII          ASCII           only 0–9 kept¹
//   case           lower          kept           lower          lower           lower, İ goes
//   white space    goes           runs of it     only " " goes  goes (\s)       goes¹
//                                 one " "
//   also goes      ـ _ - / . and  nothing        ـ - /          every           ـ, and¹
//                  U+180E U+200C                                punctuation
//                  U+200F U+202A–C                              and symbol,
//                                                               then ـ
//
//   ¹ The letters key keeps ء–ي, a–z and 0–9 alone, after lower case.

// The aid list's search: a head's name or id number and the typed query, so that a query
// matches however its letters, spacing, punctuation or digits were typed.
QString arabicSearchKey(const QString& text);

// The family list's order of head names; a name shown stays as stored.
QString arabicOrderKey(const QString& text);

// The search form's recognition of a relation or a marital state ("رب الأسرة", "زوج/زوجة")
// however it was typed.
QString arabicWordKey(const QString& text);

// An import sheet's header, compared with the fields' header synonyms.
QString arabicHeaderKey(const QString& text);

// The export's recognition of the spouse among a family's members by the relation.
QString arabicLettersKey(const QString& text);
