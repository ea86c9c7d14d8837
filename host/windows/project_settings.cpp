/*
 * Resolves the project folder once, at construction, against the executable's folder unless it is
 * already absolute. The assets, ICU data and app module paths are built by appending fixed names
 * to that folder.
 */
#include "host/windows/project_settings.h"

#include <windows.h>

namespace {

// A drive-letter form such as "C:\app" counts as absolute, as does any path with a leading slash
// or backslash; "data\project" is relative.
bool IsAbsolute(const std::wstring& path) {
    return (path.size() >= 2 && path[1] == L':') ||
           (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
}

}  // namespace

ProjectSettings::ProjectSettings(const std::wstring& project_folder)
    : project_path_(IsAbsolute(project_folder) ? project_folder
                                               : ExecutableFolder() + L"\\" + project_folder) {}

std::wstring ProjectSettings::ExecutableFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return {};
        }
        // A length equal to the buffer size means the path was truncated, so the buffer doubles
        // (260, then 520, and so on) and the call repeats.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator);
}

std::wstring ProjectSettings::AssetsPath() const {
    return project_path_ + L"\\assets";
}

std::wstring ProjectSettings::IcuDataPath() const {
    return project_path_ + L"\\icudtl.dat";
}

std::wstring ProjectSettings::AppModulePath() const {
    return project_path_ + L"\\app.dll";
}
