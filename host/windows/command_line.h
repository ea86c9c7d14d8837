#pragma once

#include <string>
#include <vector>

// The program's arguments after its own path, in UTF-8; an argument that cannot be converted
// becomes the empty text, and a command line that cannot be split gives no arguments.
std::vector<std::string> CommandLineArgumentsUtf8();

// Exactly the UTF-8 bytes of the text, without a terminator; empty for a null text and for a
// text that is not valid UTF-16 (a lone surrogate).
std::string ToUtf8(const wchar_t* text);
