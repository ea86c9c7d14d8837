/*
 * Tests the Arabic folding helpers. foldArabic applies the steps an ArabicFolding value turns on,
 * and arabicSearchKey, arabicOrderKey, arabicWordKey, arabicHeaderKey and arabicLettersKey each
 * fold text their own way. Tables pair an input with its expected key. One table runs all five
 * keys over the same inputs, so every difference between them is pinned down row by row.
 */
#include <gtest/gtest.h>

#include "src/core/utils/arabic_fold.h"

namespace {

// The search key trims, drops all spaces, tatweel, marks, hyphen, full stop, underscore and slash,
// and lowers Latin. It maps every alef form to bare alef, ة to ه, ؤ to و, and ئ, ى and ی to ي. ک
// becomes ك, the lone ء is dropped, and Arabic-Indic digits become ASCII.
TEST(ArabicSearchKey, FoldsAsTheListSearchNeeds) {
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"  أحمد  ", "احمد"}, {"إسلام آمنة", "اسلامامنه"},
        {"مُحَمَّد", "محمد"},     {"٤٠٠-١٢٣.٤٥٦", "400123456"},
        {"ABC_d/e", "abcde"}, {"مؤمن ئ ى ی ک ء", "مومنيييك"},
        {"عـلـي", "علي"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(arabicSearchKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
    }
}

// The order key keeps words apart with single spaces and leaves digits, Latin case and punctuation
// alone. It folds alef forms, ى and ئ to ي, ة to ه, and drops harakat, Quranic marks and
// honorifics.
TEST(ArabicOrderKey, NormalisesTheOrderingKeyStepByStep) {
    const struct {
        const char* name;
        QString text;
        QString key;
    } cases[] = {
        {"trimmed", QStringLiteral("  أحمد  "), QStringLiteral("احمد")},
        {"alif with hamza above, below and madda", QStringLiteral("أإآا"), QStringLiteral("اااا")},
        {"alif maqsura and ya with hamza", QStringLiteral("مصطفى هانئ"),
         QStringLiteral("مصطفي هاني")},
        {"ta marbuta", QStringLiteral("فاطمة"), QStringLiteral("فاطمه")},
        {"harakat, tanwin, shadda and superscript alif go", QStringLiteral("مُحَمَّدٌ رحمٰن"),
         QStringLiteral("محمد رحمن")},
        {"Quranic marks go", QStringLiteral("قال\u06D6\u06ED"), QStringLiteral("قال")},
        {"honorifics go", QStringLiteral("محمد\u0610\u061A"), QStringLiteral("محمد")},
        {"runs of white space become one space", QStringLiteral("عبد \t  الله\n\nعلي"),
         QStringLiteral("عبد الله علي")},
        {"a space run joined by a deleted mark is one run", QStringLiteral("عبد \u064E الله"),
         QStringLiteral("عبد الله")},
        {"a mark at an end goes after the trim", QStringLiteral("\u064E عبد"),
         QStringLiteral(" عبد")},
        {"Latin and digits kept", QStringLiteral("Ali 12"), QStringLiteral("Ali 12")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(arabicOrderKey(c.text), c.key);
    }
}

// The texts each key's caller meets, as they fold.
TEST(ArabicFold, EachKeyFoldsItsCallersTexts) {
    struct Key {
        const char* name;
        QString (*fold)(const QString&);
    };
    // From these rows: the word key drops spaces, hyphens, slashes and tatweel but does not trim.
    // The header key also strips brackets, full stops, underscores and Arabic punctuation.
    const Key word{"word key", arabicWordKey};
    const Key header{"header key", arabicHeaderKey};
    // The letters key keeps Arabic letters, a to z and ASCII digits. It drops the Arabic-Indic
    // digit, the tatweel and İ.
    const Key letters{"letters key", arabicLettersKey};
    const struct {
        Key key;
        QString text;
        QString folded;
    } cases[] = {
        {word, QStringLiteral("رب الأسرة"), QStringLiteral("ربالاسره")},
        {word, QStringLiteral("زوج/زوجة"), QStringLiteral("زوجزوجه")},
        {word, QStringLiteral("زوجـة - ثانية"), QStringLiteral("زوجهثانيه")},
        {word, QStringLiteral("أُمّ"), QStringLiteral("ام")},
        {word, QStringLiteral("ابن ٢"), QStringLiteral("ابن2")},
        {word, QStringLiteral("Brother"), QStringLiteral("brother")},
        {word, QStringLiteral("مؤمن"), QStringLiteral("مومن")},
        {word, QString(), QString()},
        {header, QStringLiteral("اسم رب الأسرة"), QStringLiteral("اسمربالاسره")},
        {header, QStringLiteral("رقم الهوية (ID)"), QStringLiteral("رقمالهويهid")},
        {header, QStringLiteral("جوال ـ ٢"), QStringLiteral("جوال2")},
        {header, QStringLiteral("رقم_هوية.الزوج/ة"), QStringLiteral("رقمهويهالزوجه")},
        {header, QStringLiteral("المسؤول، الأسرة؛ *"), QStringLiteral("المسوولالاسره")},
        {header, QString(), QString()},
        {letters, QStringLiteral("زوجـة"), QStringLiteral("زوجه")},
        {letters, QStringLiteral(" الزوجة "), QStringLiteral("الزوجه")},
        {letters, QStringLiteral("زوج/زوجة"), QStringLiteral("زوجزوجه")},
        {letters, QStringLiteral("زَوْجَة ١"), QStringLiteral("زوجه")},
        {letters, QStringLiteral("Zawja 2"), QStringLiteral("zawja2")},
        {letters, QStringLiteral("ز\u0130وج"), QStringLiteral("زوج")},
        {letters, QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key.fold(c.text), c.folded) << c.key.name << ": " << qPrintable(c.text);
    }
}

QString codeUnits(std::initializer_list<char16_t> units) {
    return QString(reinterpret_cast<const QChar*>(units.begin()), qsizetype(units.size()));
}

// Where the keys differ: each row changes one thing.
TEST(ArabicFold, TheKeysDifferOnlyWhereTheirCallersNeed) {
    // Each column is the expected output of one key for the row's text. In the white space row,
    // the word key drops the space but keeps the tab. In the marks row, only the header key keeps
    // the harakat. In the yeh row, the header key folds ئ but not ى, and the letters key folds
    // neither. In the digits row, the letters key drops Arabic-Indic digits entirely. In the İ
    // row, lowering the whole text turns U+0130 into i followed by U+0307.
    const struct {
        const char* what;
        QString text;
        QString search;
        QString order;
        QString word;
        QString header;
        QString letters;
    } cases[] = {
        {"trim", QStringLiteral("\tعلي\t"), QStringLiteral("علي"), QStringLiteral("علي"),
         QStringLiteral("\tعلي\t"), QStringLiteral("علي"), QStringLiteral("علي")},
        {"yeh forms", QStringLiteral("ئ ى"), QStringLiteral("يي"), QStringLiteral("ي ي"),
         QStringLiteral("يي"), QStringLiteral("يى"), QStringLiteral("ئى")},
        {"waw with hamza", QStringLiteral("ؤ"), QStringLiteral("و"), QStringLiteral("ؤ"),
         QStringLiteral("و"), QStringLiteral("و"), QStringLiteral("ؤ")},
        {"other forms and the lone hamza", QStringLiteral("ٱ ی ک ء"), QStringLiteral("ايك"),
         QStringLiteral("ٱ ی ک ء"), QStringLiteral("ٱیکء"), QStringLiteral("ٱیکء"),
         QStringLiteral("ء")},
        {"digits", QStringLiteral("٤٥۶"), QStringLiteral("456"), QStringLiteral("٤٥۶"),
         QStringLiteral("456"), QStringLiteral("456"), QString()},
        {"case", QStringLiteral("ABC"), QStringLiteral("abc"), QStringLiteral("ABC"),
         QStringLiteral("abc"), QStringLiteral("abc"), QStringLiteral("abc")},
        {"İ lowered with the text", QStringLiteral("\u0130"), QStringLiteral("i\u0307"),
         QStringLiteral("\u0130"), QStringLiteral("i\u0307"), QStringLiteral("i\u0307"), QString()},
        {"Latin beyond a to z", QStringLiteral("éa"), QStringLiteral("éa"), QStringLiteral("éa"),
         QStringLiteral("éa"), QStringLiteral("éa"), QStringLiteral("a")},
        {"white space", QStringLiteral("عبد \tالله"), QStringLiteral("عبدالله"),
         QStringLiteral("عبد الله"), QStringLiteral("عبد\tالله"), QStringLiteral("عبدالله"),
         QStringLiteral("عبدالله")},
        {"tatweel", QStringLiteral("عـلي"), QStringLiteral("علي"), QStringLiteral("عـلي"),
         QStringLiteral("علي"), QStringLiteral("علي"), QStringLiteral("علي")},
        {"underscore and full stop", QStringLiteral("a_b.c"), QStringLiteral("abc"),
         QStringLiteral("a_b.c"), QStringLiteral("a_b.c"), QStringLiteral("abc"),
         QStringLiteral("abc")},
        {"hyphen and slash", QStringLiteral("a-b/c"), QStringLiteral("abc"),
         QStringLiteral("a-b/c"), QStringLiteral("abc"), QStringLiteral("abc"),
         QStringLiteral("abc")},
        {"other punctuation and symbols", QStringLiteral("a(b)،c+"), QStringLiteral("a(b)،c+"),
         QStringLiteral("a(b)،c+"), QStringLiteral("a(b)،c+"), QStringLiteral("abc"),
         QStringLiteral("abc")},
        {"joiners, marks of direction and U+180E",
         QStringLiteral("a\u200Cb\u200Fc\u202Ad\u202Be\u202Cf\u180Eg"), QStringLiteral("abcdefg"),
         QStringLiteral("a\u200Cb\u200Fc\u202Ad\u202Be\u202Cf\u180Eg"),
         QStringLiteral("a\u200Cb\u200Fc\u202Ad\u202Be\u202Cf\u180Eg"),
         QStringLiteral("a\u200Cb\u200Fc\u202Ad\u202Be\u202Cfg"), QStringLiteral("abcdefg")},
        // The header key's pattern leaves a text with a lone half as it is, and ـ goes after it.
        {"tatweel between the halves of a surrogate pair", codeUnits({0xD83D, 0x0640, 0xDE00}),
         codeUnits({0xD83D, 0xDE00}), codeUnits({0xD83D, 0x0640, 0xDE00}),
         codeUnits({0xD83D, 0xDE00}), codeUnits({0xD83D, 0xDE00}), QString()},
        {"marks, alef with hamza and ta marbuta", QStringLiteral("مُحَمَّد أإآة"),
         QStringLiteral("محمداااه"), QStringLiteral("محمد اااه"), QStringLiteral("محمداااه"),
         QStringLiteral("مُحَمَّداااه"), QStringLiteral("محمداااه")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(arabicSearchKey(c.text), c.search);
        EXPECT_EQ(arabicOrderKey(c.text), c.order);
        EXPECT_EQ(arabicWordKey(c.text), c.word);
        EXPECT_EQ(arabicHeaderKey(c.text), c.header);
        EXPECT_EQ(arabicLettersKey(c.text), c.letters);
    }
}

// Even an empty ArabicFolding folds alef with hamza to bare alef; every other row turns on one
// field. With collapse, the inner double space becomes one space and the outer single spaces stay.
// With drop, all spaces go, including those at both ends. dropped removes exactly the characters
// it lists.
TEST(ArabicFold, OptionsOneByOne) {
    const QString text = QStringLiteral(" أ\u064Eئ  ؤ٣X ");
    const struct {
        const char* what;
        ArabicFolding how;
        QString key;
    } cases[] = {
        {"nothing but the alef forms", {}, QStringLiteral(" ا\u064Eئ  ؤ٣X ")},
        {"trim", {.trim = true}, QStringLiteral("ا\u064Eئ  ؤ٣X")},
        {"marks", {.dropMarks = true}, QStringLiteral(" ائ  ؤ٣X ")},
        {"yeh with hamza", {.yehHamza = true}, QStringLiteral(" ا\u064Eي  ؤ٣X ")},
        {"waw with hamza", {.wawHamza = true}, QStringLiteral(" ا\u064Eئ  و٣X ")},
        {"digits", {.asciiDigits = true}, QStringLiteral(" ا\u064Eئ  ؤ3X ")},
        {"lower case", {.lowerCase = true}, QStringLiteral(" ا\u064Eئ  ؤ٣x ")},
        {"spaces go", {.spaces = ArabicFolding::Spaces::drop}, QStringLiteral("ا\u064Eئؤ٣X")},
        {"spaces collapse",
         {.spaces = ArabicFolding::Spaces::collapse},
         QStringLiteral(" ا\u064Eئ ؤ٣X ")},
        {"dropped characters", {.dropped = u"X\u064E"}, QStringLiteral(" ائ  ؤ٣ ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(foldArabic(text, c.how), c.key);
    }
}

}  // namespace
