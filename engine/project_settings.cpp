/*
 * Resolves project paths from the executable's folder. The project folder is made absolute against
 * that folder and cleaned; asset and module paths are joined onto it. A module path set by the
 * host takes precedence over the default file name.
 */
#include "engine/project_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vengine {

ProjectSettings::ProjectSettings(const QString& projectFolder)
    : projectPath_(QDir::cleanPath(QDir(executableFolder()).absoluteFilePath(projectFolder))) {}

QString ProjectSettings::executableFolder() {
    // /proc/self/exe works before the application object exists; applicationDirPath is the
    // fallback where procfs is missing.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.symLinkTarget();
    // The target is empty when the link cannot be read.
    if (!target.isEmpty()) {
        return QFileInfo(target).absolutePath();
    }
    return QCoreApplication::applicationDirPath();
}

QString ProjectSettings::assetsPath() const {
    return QDir(projectPath_).filePath(QString::fromLatin1(kAssetsFolderName));
}

QString ProjectSettings::appModulePath() const {
    if (!appModulePath_.isEmpty()) {
        return appModulePath_;
    }
    return QDir(projectPath_).filePath(QString::fromLatin1(kAppModuleName));
}

}  // namespace vengine
