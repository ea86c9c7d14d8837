#pragma once

#include <string>
#include <vector>

// The engine project: a folder next to the executable with the engine's assets, its ICU data and
// the app module. Resolved from the executable's own path, never from the working directory.
class ProjectSettings {
  public:
    // `project_folder` is relative to the executable's folder, or absolute.
    explicit ProjectSettings(const std::wstring& project_folder);

    // The folder that holds the running executable, without a trailing separator.
    static std::wstring ExecutableFolder();

    const std::wstring& ProjectPath() const { return project_path_; }
    std::wstring AssetsPath() const;
    std::wstring IcuDataPath() const;
    std::wstring AppModulePath() const;

    // Handed on to the app module's entry routine, UTF-8.
    const std::vector<std::string>& EntrypointArguments() const { return entrypoint_arguments_; }
    void SetEntrypointArguments(std::vector<std::string> arguments) {
        entrypoint_arguments_ = std::move(arguments);
    }

  private:
    std::wstring project_path_;
    std::vector<std::string> entrypoint_arguments_;
};
