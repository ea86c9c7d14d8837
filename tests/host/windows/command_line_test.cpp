#include "host/windows/command_line.h"

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* name;
    const wchar_t* text;
    std::string expected;
};

TEST(ToUtf8Test, GivesExactlyTheConvertedBytes) {
    const Utf8Case cases[] = {
        {"ascii", L"velmora", "velmora"},
        {"arabic", L"\u0645\u062e\u064a\u0645", "\xd9\x85\xd8\xae\xd9\x8a\xd9\x85"},
        {"beyond the basic plane", L"a\U0001F600", "a\xf0\x9f\x98\x80"},
        {"empty", L"", ""},
        {"null", nullptr, ""},
        {"lone high surrogate", L"\xD800", ""},
        {"lone low surrogate inside",
         L"ab\xDC00"
         L"cd",
         ""},
    };
    for (const Utf8Case& c : cases) {
        const std::string converted = ToUtf8(c.text);
        EXPECT_EQ(converted, c.expected) << c.name;
        // No terminator kept inside the text.
        EXPECT_EQ(converted.size(), c.expected.size()) << c.name;
    }
    EXPECT_EQ(ToUtf8(L"\u0645\u062e\u064a\u0645").size(), 8u);
}

// CommandLineArgumentsUtf8 (quoted spaces, Arabic, the program path dropped) is checked through
// velmora.exe's command line in the start test.

}  // namespace
