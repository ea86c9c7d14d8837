/*
 * Checks the helpers that turn a failure into a user's line. failureKindOf maps an exception to an
 * optional FailureKind, and failureExplanation gives that kind's Arabic sentence, or an empty one
 * when there is no kind. withoutDirectories cuts absolute paths down to file names, and
 * failureLine joins the prefix, the sentence and the isolated technical text. Real failures from
 * realfailures::scenes() are replayed through errorOf. Hand-built exceptions cover system error
 * numbers that cannot be produced on demand, and errors that have no kind.
 */
#include <gmock/gmock.h>
#include <QStringList>
#include <cerrno>
#include <stdexcept>

#include "platform/async/failure.h"
#include "platform/prefs/preferences_error.h"
#include "platform/sqlite/sqlite_error.h"
#include "src/core/errors/failure_explanation.h"
#include "src/core/errors/failure_line.h"
#include "src/core/errors/file_write_error.h"
#include "src/core/errors/rule_error.h"
#include "tests/core/errors/real_failures.h"

namespace {

using realfailures::Lab;
using realfailures::Scene;

// Waits for the future and returns the exception it ended with, or null when it succeeded.
std::exception_ptr errorOf(QFuture<void> future) {
    try {
        testsupport::await(std::move(future));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

const QString kIsolate = QStringLiteral("\u2066");
const QString kPop = QStringLiteral("\u2069");

class RealFailureKinds : public ::testing::TestWithParam<Scene> {};

TEST_P(RealFailureKinds, GetTheirSentenceAndKeepTheirTextForm) {
    const Scene& scene = GetParam();
    Lab lab;
    const std::exception_ptr error = errorOf(scene.attempt(lab));
    // The limit is lifted before any further writes, including gtest's own output.
    lab.liftFileSizeLimit();
    ASSERT_TRUE(error) << "the attempt did not fail";

    // The failure text is printed on a mismatch so the unexpected error can be seen.
    EXPECT_EQ(failureKindOf(error), scene.kind) << vasync::failureText(error).toStdString();
    const QString sentence = failureExplanation(error);
    EXPECT_EQ(sentence, failureExplanation(scene.kind));
    // The technical text is compared after paths are cut, so each scene lists only file names.
    EXPECT_EQ(withoutDirectories(vasync::failureText(error)), scene.technical);

    const QString line =
        failureLine(QStringLiteral("فشل الحذف: "), vasync::failureText(error), error);
    // The sentence comes first, then one space, then the technical text inside the isolate pair.
    EXPECT_EQ(line, QStringLiteral("فشل الحذف: ") + sentence + QLatin1Char(' ') + kIsolate +
                        scene.technical + kPop);
    EXPECT_FALSE(line.contains(lab.folder()));
}

INSTANTIATE_TEST_SUITE_P(, RealFailureKinds, ::testing::ValuesIn(realfailures::scenes()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every kind's sentence must end with its only full stop, be at most 80 characters long, start
// with an Arabic letter (bidi class AL), and differ from every other kind's sentence.
TEST(FailureExplanation, EverySentenceIsOneShortArabicSentence) {
    const QList<FailureKind> kinds = {FailureKind::ReadOnly,
                                      FailureKind::DiskFull,
                                      FailureKind::Busy,
                                      FailureKind::Damaged,
                                      FailureKind::PreferencesNotWritable,
                                      FailureKind::RowChanged};
    QStringList seen;
    for (FailureKind kind : kinds) {
        const QString sentence = failureExplanation(kind);
        EXPECT_TRUE(sentence.endsWith(QLatin1Char('.'))) << sentence.toStdString();
        EXPECT_EQ(sentence.count(QLatin1Char('.')), 1) << sentence.toStdString();
        EXPECT_LE(sentence.size(), 80) << sentence.toStdString();
        EXPECT_TRUE(sentence.at(0).direction() == QChar::DirAL) << sentence.toStdString();
        EXPECT_FALSE(seen.contains(sentence));
        seen << sentence;
    }
}

TEST(FailureExplanation, ThePreferencesErrorTellsTheSystemsReason) {
    // Made by hand: root writes through any permission bits. The kind comes from the system's
    // error number the error carries; its words, which change with the locale, decide nothing.
    const auto kindOf = [](int systemError, const char* reason) {
        // The error number, passed through writeRefusalOf, decides the kind; the reason text is
        // only part of the message.
        return failureKindOf(std::make_exception_ptr(vprefs::PreferencesError(
            QStringLiteral("Could not write the preferences file /home/u/.local/share/v/"
                           "prefs.json: ") +
                QString::fromLatin1(reason),
            vasync::writeRefusalOf(systemError))));
    };
    EXPECT_EQ(kindOf(EACCES, "Permission denied"), FailureKind::ReadOnly);
    EXPECT_EQ(kindOf(EROFS, "Read-only file system"), FailureKind::ReadOnly);
    EXPECT_EQ(kindOf(ENOSPC, "No space left on device"), FailureKind::DiskFull);
    EXPECT_EQ(kindOf(EDQUOT, "Disk quota exceeded"), FailureKind::DiskFull);
    EXPECT_EQ(kindOf(EFBIG, "File too large"), FailureKind::DiskFull);
    // Refusals that are neither permission nor space fall back to PreferencesNotWritable, as does
    // error number 0, even when the words claim no space.
    EXPECT_EQ(kindOf(EISDIR, "Is a directory"), FailureKind::PreferencesNotWritable);
    EXPECT_EQ(kindOf(0, "No space left on device"), FailureKind::PreferencesNotWritable);
}

TEST(FailureExplanation, AFileWriteErrorTellsTheSystemsReason) {
    const auto kindOf = [](int systemError) {
        return failureKindOf(std::make_exception_ptr(FileWriteError(
            QStringLiteral("تعذر حفظ الملف: a.xlsx"), QStringLiteral("Espace insuffisant"),
            vasync::writeRefusalOf(systemError))));
    };
    EXPECT_EQ(kindOf(ENOSPC), FailureKind::DiskFull);
    EXPECT_EQ(kindOf(EFBIG), FailureKind::DiskFull);
    EXPECT_EQ(kindOf(EACCES), FailureKind::ReadOnly);
    // Unlike a preferences error, a file write refused for another reason, or with no number, gets
    // no kind and therefore no sentence.
    EXPECT_EQ(kindOf(EISDIR), std::nullopt);
    EXPECT_EQ(kindOf(0), std::nullopt);
}

TEST(FailureExplanation, OtherFailuresHaveNone) {
    // Several of these messages read like space or permission trouble, or carry SQLite codes, yet
    // none has a kind; a null exception_ptr has none either.
    const QList<std::exception_ptr> others = {
        std::make_exception_ptr(RuleError(QStringLiteral("رقم الهوية مستخدم"))),
        std::make_exception_ptr(vsql::SqliteError(1, QStringLiteral("no such table: x"))),
        std::make_exception_ptr(vsql::SqliteError(2067, QStringLiteral("UNIQUE failed"))),
        std::make_exception_ptr(vsql::MappingError(QStringLiteral("Permission denied"))),
        std::make_exception_ptr(std::runtime_error("No space left on device")),
        nullptr,
    };
    for (const std::exception_ptr& error : others) {
        EXPECT_EQ(failureKindOf(error), std::nullopt) << vasync::failureText(error).toStdString();
        EXPECT_TRUE(failureExplanation(error).isEmpty());
    }
}

TEST(FailureLine, LeavesAnArabicMessageAsItIs) {
    const auto error = std::make_exception_ptr(RuleError(QStringLiteral("رقم الهوية مستخدم")));
    // failureMessage gives the bare text, while failureText puts "Exception: " in front; in both
    // cases an Arabic message gets no isolate marks.
    EXPECT_EQ(failureLine(QStringLiteral("فشل الحفظ: "), vasync::failureMessage(error), error),
              QStringLiteral("فشل الحفظ: رقم الهوية مستخدم"));
    EXPECT_EQ(failureLine(QStringLiteral("خطأ: "), vasync::failureText(error), error),
              QStringLiteral("خطأ: Exception: رقم الهوية مستخدم"));
}

TEST(FailureLine, IsolatesLatinTextInsideAnArabicLineOnly) {
    const auto error = std::make_exception_ptr(std::runtime_error("boom (x)"));
    EXPECT_EQ(failureLine(QStringLiteral("خطأ: "), QStringLiteral("boom (x)"), error),
              QStringLiteral("خطأ: ") + kIsolate + QStringLiteral("boom (x)") + kPop);
    // With an empty prefix there is no Arabic line around the text, so it is left unwrapped.
    EXPECT_EQ(failureLine(QString(), QStringLiteral("boom (x)"), error),
              QStringLiteral("boom (x)"));
}

TEST(FailureLine, KeepsTheSentenceWhenTheFailureHasNoText) {
    // A busy SqliteError with empty text still gets the Busy sentence, with no trailing space or
    // empty isolate pair.
    const auto error = std::make_exception_ptr(vsql::SqliteError(5, QString()));
    EXPECT_EQ(failureLine(QStringLiteral("خطأ: "), QString(), error),
              QStringLiteral("خطأ: ") + failureExplanation(FailureKind::Busy));
}

TEST(WithoutDirectories, CutsEveryAbsolutePathToItsFileName) {
    // The space inside the directory name does not end the path; the whole path up to prefs.json
    // is cut.
    EXPECT_EQ(withoutDirectories(QStringLiteral(
                  "Could not write the preferences file /home/u/.local/share/My App/prefs.json: "
                  "Permission denied")),
              QStringLiteral("Could not write the preferences file prefs.json: Permission denied"));
    EXPECT_EQ(withoutDirectories(QStringLiteral("cannot create the folder /tmp/a/settings")),
              QStringLiteral("cannot create the folder settings"));
    // Backslash drive paths, home-relative paths with a tilde, and quoted paths are cut the same
    // way.
    EXPECT_EQ(withoutDirectories(QStringLiteral("open C:\\Users\\u\\AppData\\prefs.json failed")),
              QStringLiteral("open prefs.json failed"));
    EXPECT_EQ(withoutDirectories(QStringLiteral("read ~/notes/a.xlsx (\"/srv/x/b.xlsx\")")),
              QStringLiteral("read a.xlsx (\"b.xlsx\")"));
}

TEST(WithoutDirectories, LeavesOtherSlashesAlone) {
    // Relative slashes, a lone quoted slash, URLs, fractions and plain messages must come back
    // unchanged.
    for (const QString& text :
         {QStringLiteral("read/write failed"), QStringLiteral("near \"/\": syntax error"),
          QStringLiteral("GET https://example.test/a/b failed"), QStringLiteral("1/2/3"),
          QStringLiteral("SqliteException(8): attempt to write a readonly database")}) {
        EXPECT_EQ(withoutDirectories(text), text);
    }
}

}  // namespace
