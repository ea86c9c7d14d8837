#pragma once

// The messages of the URL launcher's channel (vplugins::kUrlLauncherChannel), in the standard
// codec: a map {"method": kCanLaunchMethod or kLaunchMethod, "url": text}, answered by a bool.
// Any other message, and a link that is not https with a host, is answered false.
namespace vplugins::url_launcher {

inline constexpr const char* kMethodKey = "method";
inline constexpr const char* kUrlKey = "url";
inline constexpr const char* kCanLaunchMethod = "canLaunch";
inline constexpr const char* kLaunchMethod = "launch";

}  // namespace vplugins::url_launcher
