#include "src/core/utils/arabic_fold.h"

#include <QRegularExpression>

#include "src/core/utils/digits.h"

namespace {

bool isMark(char16_t c) {
    return (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
           (c >= 0x06D6 && c <= 0x06ED);
}

char16_t folded(char16_t c, const ArabicFolding& how) {
    switch (c) {
        case u'أ':
        case u'إ':
        case u'آ':
            return u'ا';
        case u'ة':
            return u'ه';
        case u'ئ':
            return how.yehHamza ? u'ي' : c;
        case u'ى':
            return how.alefMaksura ? u'ي' : c;
        case u'ؤ':
            return how.wawHamza ? u'و' : c;
        case u'ٱ':
            return how.otherForms ? u'ا' : c;
        case u'ی':
            return how.otherForms ? u'ي' : c;
        case u'ک':
            return how.otherForms ? u'ك' : c;
        default:
            return how.asciiDigits ? toAsciiDigit(c) : c;
    }
}

}  // namespace

QString foldArabic(const QString& text, const ArabicFolding& how) {
    const QStringView source = how.trim ? QStringView(text).trimmed() : QStringView(text);
    QString key;
    key.reserve(source.size());
    bool inSpace = false;
    for (const QChar ch : source) {
        const char16_t c = ch.unicode();
        if ((how.dropMarks && isMark(c)) || (how.otherForms && c == u'ء') ||
            how.dropped.contains(ch)) {
            continue;
        }
        if (how.spaces != ArabicFolding::Spaces::keep && ch.isSpace()) {
            if (how.spaces == ArabicFolding::Spaces::collapse && !inSpace) {
                key.append(QLatin1Char(' '));
                inSpace = true;
            }
            continue;
        }
        inSpace = false;
        key.append(QChar(folded(c, how)));
    }
    return how.lowerCase ? std::move(key).toLower() : key;
}

namespace {

const ArabicFolding kSearchKey{
    .trim = true,
    .dropMarks = true,
    .yehHamza = true,
    .alefMaksura = true,
    .wawHamza = true,
    .otherForms = true,
    .asciiDigits = true,
    .lowerCase = true,
    .spaces = ArabicFolding::Spaces::drop,
    // U+180E is white space to the pattern this key was first made with, not to QChar.
    .dropped = u"_-/.\u0640\u180E\u200C\u200F\u202A\u202B\u202C",
};

const ArabicFolding kOrderKey{
    .trim = true,
    .dropMarks = true,
    .yehHamza = true,
    .alefMaksura = true,
    .spaces = ArabicFolding::Spaces::collapse,
};

const ArabicFolding kWordKey{
    .dropMarks = true,
    .yehHamza = true,
    .alefMaksura = true,
    .wawHamza = true,
    .asciiDigits = true,
    .lowerCase = true,
    .dropped = u"\u0640 -/",
};

const ArabicFolding kHeaderKey{
    .yehHamza = true,
    .wawHamza = true,
    .asciiDigits = true,
    .lowerCase = true,
};

const ArabicFolding kLettersKey{
    .lowerCase = true,
    // İ goes: lowered alone, as this key's characters first were, it stays İ and is not kept;
    // lowered with the text it would become an "i" between the letters round it.
    .dropped = u"\u0640\u0130",
};

bool isKeptLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0621 && u <= 0x064A) || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
}

}  // namespace

QString arabicSearchKey(const QString& text) {
    return foldArabic(text, kSearchKey);
}

QString arabicOrderKey(const QString& text) {
    return foldArabic(text, kOrderKey);
}

QString arabicWordKey(const QString& text) {
    return foldArabic(text, kWordKey);
}

QString arabicHeaderKey(const QString& text) {
    static const QRegularExpression separators(
        QStringLiteral("[\\s_\\-\\/\\.\\(\\)\\[\\]\\{\\}\\p{P}\\p{S}]+"),
        QRegularExpression::UseUnicodePropertiesOption);
    QString key = foldArabic(text, kHeaderKey);
    key.remove(separators);
    // ـ goes after the pattern, which leaves a text holding a lone surrogate half as it is: gone
    // first, ـ could join two halves into a symbol the pattern would then remove.
    key.remove(QChar(0x0640));
    return key;
}

QString arabicLettersKey(const QString& text) {
    QString key = foldArabic(text, kLettersKey);
    key.removeIf([](QChar c) { return !isKeptLetter(c); });
    return key;
}
