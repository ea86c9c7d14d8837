/*
 * Checks that commandLineArgumentsUtf8 leaves out argv[0] and reads each of the next argc - 1
 * arguments as UTF-8. In the expected list, an empty argument and one with an invalid byte both
 * become an empty QString, and the trailing nullptr is never reached.
 */
#include "host/linux/command_line.h"

#include <gmock/gmock.h>

namespace {

TEST(CommandLineArgumentsUtf8, SkipsTheProgramAndReadsEachArgumentAsUtf8) {
    char program[] = "velmora";
    char arabic[] = "\xd9\x85\xd8\xae\xd9\x8a\xd9\x85";  // مخيم
    char empty[] = "";
    char invalid[] =
        "a\xff"
        "b";
    char plain[] = "--flag";
    char* argv[] = {program, arabic, empty, invalid, plain, nullptr};
    EXPECT_EQ(
        commandLineArgumentsUtf8(5, argv),
        (QStringList{QStringLiteral("مخيم"), QString(), QString(), QStringLiteral("--flag")}));
    // With argc 1 only the program itself is counted, so nothing is left to convert.
    EXPECT_TRUE(commandLineArgumentsUtf8(1, argv).isEmpty());
}

}  // namespace
