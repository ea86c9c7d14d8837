#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vplugins {

// Hands a link to the system's default handler; true when it took it.
using OpenLinkCall = bool (*)(const std::u16string& url);

// True for an https link with a host, the only links the launcher opens.
bool IsOpenableLink(const std::u16string& url);

// Answers one message of the URL launcher's channel (url_launcher_protocol.h) with a bool:
// "launch" opens the link through `open` only when it is openable; anything else is false.
std::vector<std::uint8_t> AnswerUrlLauncherMessage(const std::uint8_t* message, std::size_t size,
                                                   OpenLinkCall open);

}  // namespace vplugins
