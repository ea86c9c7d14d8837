/*
 * Splits the process's wide command line into arguments and converts each argument after the
 * program path into UTF-8 bytes.
 */
#include "host/windows/command_line.h"

#include <windows.h>
// Needs windows.h first.
#include <shellapi.h>

#include <cwchar>

std::vector<std::string> CommandLineArgumentsUtf8() {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) {
        return {};
    }
    std::vector<std::string> converted;
    for (int i = 1; i < count; ++i) {
        converted.push_back(ToUtf8(arguments[i]));
    }
    // The array is one block and is freed in one call, after every argument has been copied.
    LocalFree(arguments);
    return converted;
}

std::string ToUtf8(const wchar_t* text) {
    if (!text) {
        return {};
    }
    const int with_terminator =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // The reported length counts the terminator, which the text does not keep.
    const int length = with_terminator - 1;
    // Covers both an empty text (reported length 1) and a failed call, which reports 0 and so
    // gives -1 here.
    if (length <= 0) {
        return {};
    }
    std::string converted(static_cast<size_t>(length), '\0');
    // Example: L"hé" reports 4 bytes with the terminator, so length is 3, and all 3 must be
    // written.
    const int written =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(wcslen(text)),
                            converted.data(), length, nullptr, nullptr);
    if (written != length) {
        return {};
    }
    return converted;
}
