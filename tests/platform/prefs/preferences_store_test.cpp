/*
 * Tests PreferencesStore, a store backed by a JSON file that keeps strings, bools, 64-bit integers
 * and string lists under text keys. Each test gets a fresh temporary folder from the fixture, and
 * many of them open a second store on the same path to see what actually reached the disk. Reading
 * is lenient: a missing file, a corrupt file or one whose top level is not an object reads as
 * empty, and a value of another kind reads as absent. Writing is strict: a set, remove or clear
 * that cannot be written throws PreferencesError and leaves the memory and the old file as they
 * were. FileSizeLimit and the refusal cases check how the system's error number is mapped to a
 * WriteRefusal.
 */
#include "platform/prefs/preferences_store.h"

#include <gmock/gmock.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <functional>
#include <limits>
#include <sys/resource.h>

#include "platform/prefs/preferences_error.h"

namespace vprefs {
namespace {

using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// A file that cannot be opened gives an empty array, so a missing file and an empty file compare
// the same.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

// The ASSERTs in this void helper end only the helper, not the calling test. A failure is still
// recorded, so the test is reported as failed.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class PreferencesStoreTest : public ::testing::Test {
  protected:
    // QTemporaryDir deletes itself and its contents when the fixture is destroyed, so each test
    // starts in an empty folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path() const { return dir_.filePath(QStringLiteral("velmora_prefs.json")); }

    QTemporaryDir dir_;
};

// The first store lives in an inner scope and is gone before the reopen. The values cover the
// limits of qint64, zero, false, an empty string, an empty list and a list holding an empty item
// and quote marks. Each of these must come back exactly as it was set.
TEST_F(PreferencesStoreTest, EveryKindSurvivesAReopen) {
    const QString arabic = QStringLiteral("مخيم الأمل");
    {
        PreferencesStore store(path());
        store.setString(QStringLiteral("app_profile_prefs.camp_name"), arabic);
        store.setString(QStringLiteral("empty"), QString());
        store.setBool(QStringLiteral("first_run_prefs.splash_passed"), true);
        store.setBool(QStringLiteral("off"), false);
        store.setInt(QStringLiteral("max"), std::numeric_limits<qint64>::max());
        store.setInt(QStringLiteral("min"), std::numeric_limits<qint64>::min());
        store.setInt(QStringLiteral("zero"), 0);
        store.setStringList(QStringLiteral("list"),
                            {QStringLiteral("a"), arabic, QString(), QStringLiteral("\"q\"")});
        store.setStringList(QStringLiteral("no_items"), {});
    }
    PreferencesStore reopened(path());
    EXPECT_EQ(reopened.getString(QStringLiteral("app_profile_prefs.camp_name")), arabic);
    EXPECT_EQ(reopened.getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(reopened.getBool(QStringLiteral("first_run_prefs.splash_passed")), true);
    EXPECT_EQ(reopened.getBool(QStringLiteral("off")), false);
    EXPECT_EQ(reopened.getInt(QStringLiteral("max")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reopened.getInt(QStringLiteral("min")), std::numeric_limits<qint64>::min());
    EXPECT_EQ(reopened.getInt(QStringLiteral("zero")), 0);
    EXPECT_EQ(reopened.getStringList(QStringLiteral("list")),
              QStringList({QStringLiteral("a"), arabic, QString(), QStringLiteral("\"q\"")}));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("no_items")), QStringList());
}

// Setting an existing key with another kind replaces both the value and its kind, so the old
// getter returns nullopt. The replacement is also on disk.
TEST_F(PreferencesStoreTest, ASetReplacesTheValueAndItsKind) {
    PreferencesStore store(path());
    store.setString(QStringLiteral("k"), QStringLiteral("text"));
    store.setInt(QStringLiteral("k"), 5);
    EXPECT_EQ(store.getString(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(store.getInt(QStringLiteral("k")), 5);
    EXPECT_EQ(PreferencesStore(path()).getInt(QStringLiteral("k")), 5);
}

// Values are never converted between kinds. The text "true" is not a bool, 1 is not a string, and
// a one-item list is not a string. containsKey reports a key whatever its kind.
TEST_F(PreferencesStoreTest, AValueOfAnotherKindReadsAsAbsent) {
    PreferencesStore store(path());
    store.setString(QStringLiteral("text"), QStringLiteral("true"));
    store.setBool(QStringLiteral("flag"), true);
    store.setInt(QStringLiteral("int"), 1);
    store.setStringList(QStringLiteral("list"), {QStringLiteral("1")});

    EXPECT_EQ(store.getBool(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(store.getInt(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(store.getStringList(QStringLiteral("text")), std::nullopt);

    EXPECT_EQ(store.getString(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(store.getInt(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(store.getStringList(QStringLiteral("flag")), std::nullopt);

    EXPECT_EQ(store.getString(QStringLiteral("int")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("int")), std::nullopt);
    EXPECT_EQ(store.getStringList(QStringLiteral("int")), std::nullopt);

    EXPECT_EQ(store.getString(QStringLiteral("list")), std::nullopt);
    EXPECT_EQ(store.getBool(QStringLiteral("list")), std::nullopt);
    EXPECT_EQ(store.getInt(QStringLiteral("list")), std::nullopt);

    EXPECT_TRUE(store.containsKey(QStringLiteral("text")));
    EXPECT_FALSE(store.containsKey(QStringLiteral("missing")));
    EXPECT_EQ(store.getString(QStringLiteral("missing")), std::nullopt);
}

// JSON read by hand keeps only values that fit a kind exactly. 3.0 reads as the integer 3. 2.5 has
// a fraction and 1e30 is outside qint64, so both read as absent. A list with a number in it is not
// a string list. Null and object values count as keys but match no getter.
TEST_F(PreferencesStoreTest, HandWrittenValuesReadOnlyAsTheirOwnKind) {
    writeAll(path(), R"({
        "fraction": 2.5,
        "whole_double": 3.0,
        "too_big": 1e30,
        "mixed_list": ["a", 1],
        "null": null,
        "object": {"a": "b"}
    })");
    PreferencesStore store(path());
    EXPECT_EQ(store.getInt(QStringLiteral("fraction")), std::nullopt);
    EXPECT_EQ(store.getInt(QStringLiteral("whole_double")), 3);
    EXPECT_EQ(store.getInt(QStringLiteral("too_big")), std::nullopt);
    EXPECT_EQ(store.getStringList(QStringLiteral("mixed_list")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("null")), std::nullopt);
    EXPECT_EQ(store.getString(QStringLiteral("object")), std::nullopt);
    EXPECT_TRUE(store.containsKey(QStringLiteral("null")));
}

// Removing a key that was never set is not an error. The reopen in the next scope shows that
// removal reached the file, and the last reopen shows the same for clear.
TEST_F(PreferencesStoreTest, RemoveAndClearAreWritten) {
    {
        PreferencesStore store(path());
        store.setString(QStringLiteral("a"), QStringLiteral("1"));
        store.setString(QStringLiteral("b"), QStringLiteral("2"));
        store.setString(QStringLiteral("c"), QStringLiteral("3"));
        store.remove(QStringLiteral("b"));
        store.remove(QStringLiteral("never_set"));
        EXPECT_FALSE(store.containsKey(QStringLiteral("b")));
        EXPECT_EQ(store.getString(QStringLiteral("b")), std::nullopt);
    }
    {
        PreferencesStore store(path());
        EXPECT_THAT(store.keys(), UnorderedElementsAre(QStringLiteral("a"), QStringLiteral("c")));
        store.clear();
        EXPECT_TRUE(store.keys().isEmpty());
    }
    EXPECT_TRUE(PreferencesStore(path()).keys().isEmpty());
}

// Removing from a store with no file writes nothing, so the file still does not exist afterwards.
TEST_F(PreferencesStoreTest, AMissingFileReadsAsEmptyAndNothingIsWrittenUntilASet) {
    PreferencesStore store(path());
    EXPECT_TRUE(store.keys().isEmpty());
    store.remove(QStringLiteral("x"));
    EXPECT_FALSE(QFileInfo::exists(path()));
}

// Neither a nor b exists before the set, so writing creates the parent folders.
TEST_F(PreferencesStoreTest, TheFolderIsCreatedAtTheFirstSet) {
    const QString nested = dir_.filePath(QStringLiteral("a/b/prefs.json"));
    PreferencesStore store(nested);
    store.setBool(QStringLiteral("k"), true);
    EXPECT_EQ(PreferencesStore(nested).getBool(QStringLiteral("k")), true);
}

// The four inputs are a truncated object, a top-level array, raw bytes that are not JSON, and an
// empty file. Each one reads as empty.
TEST_F(PreferencesStoreTest, ACorruptFileReadsAsEmptyAndIsKeptUntilTheNextSet) {
    const QList<QByteArray> corrupt = {
        QByteArray("{\"app_profile_prefs.camp_name\": \"x\""),  // cut short
        QByteArray("[\"not\", \"an\", \"object\"]"),
        QByteArray("\xff\xfe\x00garbage", 10),
        QByteArray(),
    };
    for (const QByteArray& bytes : corrupt) {
        SCOPED_TRACE(bytes.toStdString());
        writeAll(path(), bytes);
        PreferencesStore store(path());
        EXPECT_TRUE(store.keys().isEmpty());
        EXPECT_EQ(store.getString(QStringLiteral("app_profile_prefs.camp_name")), std::nullopt);
        // Removing a key that is absent leaves the corrupt bytes on disk unchanged.
        store.remove(QStringLiteral("app_profile_prefs.camp_name"));
        EXPECT_EQ(readAll(path()), bytes);

        // The first set replaces the corrupt file with one that holds only the new key. Nothing
        // from the old bytes is merged in.
        store.setString(QStringLiteral("k"), QStringLiteral("v"));
        PreferencesStore reopened(path());
        EXPECT_THAT(reopened.keys(), UnorderedElementsAre(QStringLiteral("k")));
    }
}

// A folder at the file's path reads as empty and makes the write throw. The value is then not kept
// in memory either.
TEST_F(PreferencesStoreTest, AFolderInPlaceOfTheFileReadsAsEmptyAndFailsToWrite) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("velmora_prefs.json")));
    PreferencesStore store(path());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_THROW(store.setBool(QStringLiteral("k"), true), PreferencesError);
    EXPECT_FALSE(store.containsKey(QStringLiteral("k")));
}

// Because the blocker is a file, not a folder, the write fails even for root. The message names
// both the file and the failure, and the blocker's content is left alone.
TEST_F(PreferencesStoreTest, AnInvalidPathFailsWithAClearMessageAndKeepsTheOldValues) {
    // A regular file where the folder should be defeats every user, root included.
    const QString blocker = dir_.filePath(QStringLiteral("blocker"));
    writeAll(blocker, "x");
    PreferencesStore store(blocker + QStringLiteral("/velmora_prefs.json"));
    try {
        store.setString(QStringLiteral("k"), QStringLiteral("v"));
        FAIL() << "the write did not fail";
    } catch (const PreferencesError& e) {
        EXPECT_THAT(e.message().toStdString(), HasSubstr("velmora_prefs.json"));
        EXPECT_THAT(e.message().toStdString(), HasSubstr("Could not write the preferences file"));
    }
    EXPECT_EQ(store.getString(QStringLiteral("k")), std::nullopt);
    EXPECT_EQ(readAll(blocker), QByteArray("x"));
}

TEST_F(PreferencesStoreTest, AReadOnlyFolderKeepsTheOldFileAndTheOldValues) {
    PreferencesStore store(path());
    store.setString(QStringLiteral("k"), QStringLiteral("old"));
    const QByteArray before = readAll(path());

    const QFile::Permissions saved = QFile::permissions(dir_.path());
    // The owner can read the folder but not create files in it.
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner));
    QFile probe(dir_.filePath(QStringLiteral("probe")));
    // If a probe file can still be created, as it can for root, the folder's permissions are
    // restored and the test is skipped.
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        QFile::setPermissions(dir_.path(), saved);
        GTEST_SKIP() << "folder permissions are not enforced for this user";
    }

    EXPECT_THROW(store.setString(QStringLiteral("k"), QStringLiteral("new")), PreferencesError);
    EXPECT_THROW(store.remove(QStringLiteral("k")), PreferencesError);
    EXPECT_THROW(store.clear(), PreferencesError);
    // Write permission is restored before the checks, and before the temporary folder is deleted,
    // because that deletion needs it.
    QFile::setPermissions(dir_.path(), saved);

    EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("old"));
    EXPECT_EQ(readAll(path()), before);
    // The folder holds only the preferences file, so a failed write leaves no extra file behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files),
              QStringList({QStringLiteral("velmora_prefs.json")}));
}

// Files may grow only to `bytes` while it lives; the signal a larger write raises is ignored, so
// the write fails as it does on a full disk.
class FileSizeLimit {
  public:
    // The constructor saves the current limits, then sets SIGXFSZ to be ignored, since its default
    // action would end the process. It then lowers only the soft limit. active() reports whether
    // setrlimit succeeded, and the destructor restores the saved limit and the previous handler.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool active_ = false;
};

TEST_F(PreferencesStoreTest, AWriteCutShortByAFullDiskFailsAndKeepsTheOldFile) {
    PreferencesStore store(path());
    store.setString(QStringLiteral("k"), QStringLiteral("old"));
    const QByteArray before = readAll(path());
    {
        // The limit is 16 bytes above the current file's size; a 20-byte file, for example, gives
        // a 36-byte limit. A value of 4096 characters cannot fit, so the write fails part way
        // through.
        FileSizeLimit limit(static_cast<rlim_t>(before.size() + 16));
        ASSERT_TRUE(limit.active());
        EXPECT_THROW(store.setString(QStringLiteral("k"), QString(4096, QLatin1Char('n'))),
                     PreferencesError);
    }
    EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("old"));
    EXPECT_EQ(readAll(path()), before);
    // A fresh store also reads "old", which shows the old file survived on disk, not just in
    // memory.
    EXPECT_EQ(PreferencesStore(path()).getString(QStringLiteral("k")), QStringLiteral("old"));
}

// The refusal of a write that really failed, read from the system's error number.
vasync::WriteRefusal refusalOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const PreferencesError& e) {
        return e.refusal();
    }
    // Reached only if the write returned normally. Other is returned after the recorded failure so
    // the caller can still compare.
    ADD_FAILURE() << "the write did not fail";
    return vasync::WriteRefusal::Other;
}

struct RefusalCase {
    const char* name;
    std::function<void(const QTemporaryDir&)> write;
    vasync::WriteRefusal refusal;
};

// Makes gtest print a case by its name rather than dump the struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

// The file size limit maps to NoSpace. A folder where the file should be, and a file where the
// folder should be, both map to Other.
const RefusalCase kRefusalCases[] = {
    {"fileSizeLimitReached",
     [](const QTemporaryDir& dir) {
         PreferencesStore store(dir.filePath(QStringLiteral("velmora_prefs.json")));
         store.setString(QStringLiteral("k"), QStringLiteral("old"));
         // The limit is set after the first write, so only the large second set runs into it. If
         // the ASSERT fails, the lambda returns early and refusalOf reports that the write did not
         // fail.
         FileSizeLimit limit(static_cast<rlim_t>(64));
         ASSERT_TRUE(limit.active());
         store.setString(QStringLiteral("k"), QString(4096, QLatin1Char('n')));
     },
     vasync::WriteRefusal::NoSpace},
    {"folderInPlaceOfTheFile",
     [](const QTemporaryDir& dir) {
         QDir(dir.path()).mkdir(QStringLiteral("velmora_prefs.json"));
         PreferencesStore(dir.filePath(QStringLiteral("velmora_prefs.json")))
             .setBool(QStringLiteral("k"), true);
     },
     vasync::WriteRefusal::Other},
    {"fileInPlaceOfTheFolder",
     [](const QTemporaryDir& dir) {
         writeAll(dir.filePath(QStringLiteral("blocker")), "x");
         PreferencesStore(dir.filePath(QStringLiteral("blocker/velmora_prefs.json")))
             .setBool(QStringLiteral("k"), true);
     },
     vasync::WriteRefusal::Other},
};

class PreferencesWriteRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PreferencesWriteRefusal, IsTheSystems) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(refusalOf([&] { GetParam().write(dir); }), GetParam().refusal);
}

// The empty prefix and the name generator give each instance its case's name.
INSTANTIATE_TEST_SUITE_P(, PreferencesWriteRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The kernel's own folder takes no new file from anyone, root included.
TEST(PreferencesWriteRefusalOfTheSystem, AFolderThatTakesNoFileIsReadOnly) {
    // Files under /sys cannot be created, so the refusal has to be one of the error numbers the
    // table below maps to ReadOnly.
    if (!QFileInfo(QStringLiteral("/sys")).isDir()) {
        GTEST_SKIP() << "no /sys here";
    }
    EXPECT_EQ(refusalOf([] {
                  PreferencesStore(QStringLiteral("/sys/velmora_prefs.json"))
                      .setBool(QStringLiteral("k"), true);
              }),
              vasync::WriteRefusal::ReadOnly);
}

// EACCES and EROFS map to ReadOnly. ENOSPC, EFBIG and EDQUOT map to NoSpace. Everything else maps
// to Other, including EPERM and an error number of 0.
TEST(WriteRefusal, OfSystemErrorNumbers) {
    const struct {
        int systemError;
        vasync::WriteRefusal refusal;
    } cases[] = {
        {EACCES, vasync::WriteRefusal::ReadOnly}, {EROFS, vasync::WriteRefusal::ReadOnly},
        {ENOSPC, vasync::WriteRefusal::NoSpace},  {EFBIG, vasync::WriteRefusal::NoSpace},
        {EDQUOT, vasync::WriteRefusal::NoSpace},  {EPERM, vasync::WriteRefusal::Other},
        {EISDIR, vasync::WriteRefusal::Other},    {ENOTDIR, vasync::WriteRefusal::Other},
        {EIO, vasync::WriteRefusal::Other},       {0, vasync::WriteRefusal::Other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vasync::writeRefusalOf(c.systemError), c.refusal) << c.systemError;
    }
}

// The file is parsed directly, without a second store, so this shows the set was written before
// any store was closed.
TEST_F(PreferencesStoreTest, EachSetIsOnDiskAtOnce) {
    PreferencesStore store(path());
    store.setString(QStringLiteral("push.pending_payload"),
                    QStringLiteral("{\"type\":\"update\"}"));
    const QJsonObject onDisk = QJsonDocument::fromJson(readAll(path())).object();
    EXPECT_EQ(onDisk.value(QStringLiteral("push.pending_payload")).toString(),
              QStringLiteral("{\"type\":\"update\"}"));
}

// The default path is the application data folder joined with the file name, and a store built
// with no path uses it.
TEST(PreferencesStoreDefaultTest, LivesInTheApplicationSupportFolder) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(PreferencesStore::defaultFilePath(),
              QDir(folder).filePath(QStringLiteral("velmora_prefs.json")));
    EXPECT_EQ(PreferencesStore().filePath(), PreferencesStore::defaultFilePath());
}

}  // namespace
}  // namespace vprefs
