/*
 * Lists the files where the program keeps its data and decides whether a given path would reach
 * one of them. A path is resolved by following symbolic links one hop at a time, then made
 * canonical as far as it exists, so a file not yet created still resolves through its folder. Two
 * paths match by their generic text, case-blind on Windows, or, for a target that exists, by file
 * identity. The list is built afresh on each check.
 */
#include "src/services/program_data_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <filesystem>
#include <system_error>

#include "platform/prefs/preferences_store.h"
#include "src/core/services/app_settings.h"
#include "src/data/local/db/app_database.h"

namespace {

namespace fs = std::filesystem;

// The path a write would reach: links followed, also one whose target does not exist yet, then
// the folders resolved as the system does ("x/link/.." is the link target's parent).
fs::path reachedPath(const QString& path) {
    std::error_code ec;
    fs::path p = fs::absolute(QFileInfo(path).filesystemFilePath(), ec);
    // symlink_status looks at the link itself rather than its target; the cap of 40 hops ends the
    // walk on a cycle of links.
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hop) {
        const fs::path target = fs::read_symlink(p, ec);
        if (ec) {
            break;
        }
        // A relative link target counts from the link's own folder: "/a/l" pointing to "b" gives
        // "/a/b".
        p = target.is_absolute() ? target : p.parent_path() / target;
    }
    const fs::path resolved = fs::weakly_canonical(p, ec);
    // When canonicalising fails, the lexically normalised path is used, so ".." is still folded.
    return ec ? p.lexically_normal() : resolved;
}

bool samePath(const fs::path& a, const fs::path& b) {
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    return QString::fromStdU16String(a.generic_u16string())
               .compare(QString::fromStdU16String(b.generic_u16string()), cs) == 0;
}

}  // namespace

QStringList programDataFiles() {
    QStringList files;
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!dataFolder.isEmpty()) {
        const QString database = QDir(dataFolder).filePath(QString::fromUtf8(AppDatabase::kFileName));
        // The empty suffix gives the database file itself; the others name its companions beside
        // it.
        for (const char* companion : {"", "-journal", "-wal", "-shm"}) {
            files << database + QLatin1String(companion);
        }
    }
    files << vprefs::PreferencesStore::defaultFilePath();
    files << AppSettings::userFilePath();
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation)) {
        files << QDir(folder).filePath(QString::fromLatin1(AppSettings::kFileName));
    }
    return files;
}

bool isProgramDataFile(const QString& path) {
    const fs::path target = reachedPath(path);
    std::error_code ec;
    const bool targetExists = fs::exists(target, ec);
    for (const QString& file : programDataFiles()) {
        const fs::path own = reachedPath(file);
        if (samePath(target, own)) {
            return true;
        }
        // A second name of the same file (a hard link) has a path of its own.
        if (targetExists && fs::equivalent(target, own, ec)) {
            return true;
        }
    }
    return false;
}
