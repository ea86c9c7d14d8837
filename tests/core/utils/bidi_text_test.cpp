/*
 * Checks the helpers that keep left-to-right text readable inside right-to-left lines. ltrIsolate
 * wraps a whole string, isolateLatinRuns wraps only the left-to-right runs it finds, and
 * hasRightToLeftLetter reports whether a string holds an Arabic letter.
 */
#include <gmock/gmock.h>

#include "src/core/utils/bidi_text.h"

namespace {

// U+2066 opens a Unicode left-to-right isolate and U+2069 pops it. isolated() builds the expected
// output from the two.
const QString kIsolate = QStringLiteral("\u2066");
const QString kPop = QStringLiteral("\u2069");

QString isolated(const QString& text) {
    return kIsolate + text + kPop;
}

TEST(LtrIsolate, WrapsTheTextInALeftToRightIsolate) {
    EXPECT_EQ(ltrIsolate(QStringLiteral("SqliteException(8): x.")),
              QStringLiteral("\u2066SqliteException(8): x.\u2069"));
    // An empty string stays empty; it does not become a bare isolate pair.
    EXPECT_EQ(ltrIsolate(QString()), QString());
}

TEST(IsolateLatinRuns, IsolatesEachLeftToRightRunOfAMixedLine) {
    EXPECT_EQ(isolateLatinRuns(QStringLiteral("الهوية 123456789 للعائلة")),
              QStringLiteral("الهوية ") + isolated(QStringLiteral("123456789")) +
                  QStringLiteral(" للعائلة"));
    EXPECT_EQ(isolateLatinRuns(QStringLiteral("التاريخ 2024-01-31، الملف prefs.json")),
              QStringLiteral("التاريخ ") + isolated(QStringLiteral("2024-01-31")) +
                  QStringLiteral("، الملف ") + isolated(QStringLiteral("prefs.json")));
    // A run keeps its inner spaces, slash and brackets. The final full stop stays outside the
    // isolate.
    EXPECT_EQ(isolateLatinRuns(QStringLiteral("خطأ: disk I/O error (778).")),
              QStringLiteral("خطأ: ") + isolated(QStringLiteral("disk I/O error (778)")) +
                  QStringLiteral("."));
}

TEST(IsolateLatinRuns, LeavesArabicTextArabicDigitsAndSymbolsAlone) {
    // Arabic-Indic digits and an emoji with its variation selector are not left-to-right runs, so
    // these lines come back unchanged.
    for (const QString& text : {QStringLiteral("رقم الهوية مستخدم"), QStringLiteral("العمر ٤٥ سنة"),
                                QStringLiteral("\U0001F3D5\uFE0F مخيم"), QString()}) {
        EXPECT_EQ(isolateLatinRuns(text), text);
    }
    EXPECT_EQ(isolateLatinRuns(QStringLiteral("abc")), isolated(QStringLiteral("abc")));
}

TEST(HasRightToLeftLetter, TellsArabicLettersFromEverythingElse) {
    EXPECT_TRUE(hasRightToLeftLetter(QStringLiteral("Exception: مرفوض")));
    EXPECT_FALSE(hasRightToLeftLetter(QStringLiteral("SqliteException(5): database is locked")));
    // Neither Arabic-Indic digits nor an emoji count as a right-to-left letter.
    EXPECT_FALSE(hasRightToLeftLetter(QStringLiteral("٤٥ 🏕")));
    EXPECT_FALSE(hasRightToLeftLetter(QString()));
}

}  // namespace
