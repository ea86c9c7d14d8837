#pragma once

#include <fontconfig/fontconfig.h>

namespace vengine {

// The configuration FcInit would make, from the same files and font caches, but without also
// parsing every file of fontconfig's template folder, which FcInit reads only so that fc-conflist
// can describe them (about a third of its work). Null when the default files give no usable
// configuration (none can be read, none names a cache folder, or its fonts cannot be listed):
// those cases are FcInit's, with its fallback configuration and its warnings. The caller owns the
// reference.
FcConfig* loadFontConfiguration();

// Makes fontconfig's configuration current: the one above, or else FcInit's.
void initializeFontConfiguration();

}  // namespace vengine
