#pragma once

#include <QString>
#include <QStringList>

namespace vengine {

// Where the engine finds its project: a folder next to the executable holding the assets and the
// app module. Paths are resolved from the executable's own location, never from the working
// directory.
class ProjectSettings {
  public:
#ifdef Q_OS_WIN
    static constexpr const char* kAppModuleName = "app.dll";
#else
    static constexpr const char* kAppModuleName = "app.so";
#endif
    static constexpr const char* kAssetsFolderName = "assets";

    // `projectFolder` is relative to the executable's folder (or absolute).
    explicit ProjectSettings(const QString& projectFolder = QStringLiteral("data"));

    // The folder that holds the running executable, as an absolute path.
    static QString executableFolder();

    const QString& projectPath() const { return projectPath_; }
    QString assetsPath() const;
    QString appModulePath() const;
    // A host that names the module itself (the Windows host gives every path of its project).
    void setAppModulePath(QString path) { appModulePath_ = std::move(path); }

    // Handed on to the app module's entry routine.
    const QStringList& entrypointArguments() const { return entrypointArguments_; }
    void setEntrypointArguments(QStringList arguments) {
        entrypointArguments_ = std::move(arguments);
    }

  private:
    QString projectPath_;
    QString appModulePath_;
    QStringList entrypointArguments_;
};

}  // namespace vengine
