#include "engine/font_configuration.h"

namespace vengine {

namespace {

bool namesACacheFolder(FcConfig* config) {
    FcStrList* folders = FcConfigGetCacheDirs(config);
    const bool any = folders && FcStrListNext(folders);
    if (folders) {
        FcStrListDone(folders);
    }
    return any;
}

}  // namespace

FcConfig* loadFontConfiguration() {
    FcConfig* config = FcConfigCreate();
    if (!config) {
        return nullptr;
    }
    // Complaining, as FcInit does: with complaints off a file that cannot be read counts as read.
    if (!FcConfigParseAndLoad(config, nullptr, FcTrue) || !namesACacheFolder(config) ||
        !FcConfigBuildFonts(config)) {
        FcConfigDestroy(config);
        return nullptr;
    }
    return config;
}

void initializeFontConfiguration() {
    FcConfig* config = loadFontConfiguration();
    const bool current = config && FcConfigSetCurrent(config);
    if (config) {
        // FcConfigSetCurrent took a reference of its own.
        FcConfigDestroy(config);
    }
    if (!current) {
        FcInit();
    }
}

}  // namespace vengine
