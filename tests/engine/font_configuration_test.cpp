#include "engine/font_configuration.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace vengine {
namespace {

struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using Config = std::unique_ptr<FcConfig, ConfigRelease>;

struct PatternRelease {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternRelease>;

// Fontconfig's strings are UTF-8; a null one is the empty text.
QString fromFc(const FcChar8* value) {
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
}

QStringList listOf(FcStrList* list) {
    QStringList items;
    while (FcChar8* item = FcStrListNext(list)) {
        items.append(fromFc(item));
    }
    FcStrListDone(list);
    return items;
}

QString text(FcChar8* owned) {
    const QString result = fromFc(owned);
    FcStrFree(owned);
    return result;
}

// What the configuration makes of a request: the request after its substitutions, and the file of
// the font it matches.
QString resolved(FcConfig* config, const char* request) {
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>(request)));
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    const QString substituted = text(FcNameUnparse(pattern.get()));
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (match) {
        FcPatternGetString(match.get(), FC_FILE, 0, &file);
    }
    return substituted + QStringLiteral(" -> ") + fromFc(file);
}

// Every test runs in a process of its own, so the environment it sets stays with it.
class FontConfigurationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qunsetenv("FONTCONFIG_FILE");
        qunsetenv("FONTCONFIG_PATH");
    }

    // A configuration file of its own, with the given body, as the default one.
    void useConfigurationFile(const QByteArray& body) {
        ASSERT_TRUE(folder_.isValid());
        const QString path = folder_.filePath(QStringLiteral("fonts.conf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        qputenv("FONTCONFIG_FILE", QFile::encodeName(path));
    }

    QTemporaryDir folder_;
};

TEST_F(FontConfigurationTest, MatchesWhatFcInitMakesOfTheSystemsFiles) {
    const Config ours(loadFontConfiguration());
    const Config theirs(FcInitLoadConfigAndFonts());
    ASSERT_TRUE(ours);
    ASSERT_TRUE(theirs);

    FcFontSet* ourFonts = FcConfigGetFonts(ours.get(), FcSetSystem);
    FcFontSet* theirFonts = FcConfigGetFonts(theirs.get(), FcSetSystem);
    ASSERT_TRUE(ourFonts && theirFonts);
    EXPECT_GT(ourFonts->nfont, 0);
    EXPECT_EQ(ourFonts->nfont, theirFonts->nfont);
    EXPECT_EQ(listOf(FcConfigGetConfigFiles(ours.get())),
              listOf(FcConfigGetConfigFiles(theirs.get())));
    EXPECT_EQ(listOf(FcConfigGetFontDirs(ours.get())), listOf(FcConfigGetFontDirs(theirs.get())));
    EXPECT_EQ(listOf(FcConfigGetCacheDirs(ours.get())), listOf(FcConfigGetCacheDirs(theirs.get())));
    EXPECT_EQ(FcConfigGetRescanInterval(ours.get()), FcConfigGetRescanInterval(theirs.get()));

    // The application's faces, the generic families its fallbacks go through, and requests the
    // configuration's rules rewrite (a size, a weight, a language, a family it aliases).
    for (const char* request :
         {"Noto Sans:pixelsize=14", "Noto Sans Arabic:pixelsize=12", "Noto Sans:weight=bold",
          "Noto Naskh Arabic", "Noto Color Emoji", "DejaVu Sans:pixelsize=6", "sans-serif:lang=ar",
          "serif", "monospace:lang=en", "Helvetica", "Arial:italic", "no such family"}) {
        SCOPED_TRACE(request);
        EXPECT_EQ(resolved(ours.get(), request), resolved(theirs.get(), request));
    }
}

TEST_F(FontConfigurationTest, BecomesTheCurrentConfiguration) {
    initializeFontConfiguration();
    const Config current(FcConfigReference(nullptr));
    ASSERT_TRUE(current);
    FcFontSet* fonts = FcConfigGetFonts(current.get(), FcSetSystem);
    ASSERT_TRUE(fonts);
    EXPECT_GT(fonts->nfont, 0);
    // Qt's own FcInit then finds it and keeps it.
    EXPECT_TRUE(FcInit());
    const Config after(FcConfigReference(nullptr));
    EXPECT_EQ(after.get(), current.get());
}

// The cases FcInit has a fallback or a warning for are left to it.
TEST_F(FontConfigurationTest, LeavesToFcInitAConfigurationItWouldMend) {
    const struct {
        const char* name;
        QByteArray body;  // empty: no file at all
    } cases[] = {
        {"no file", QByteArray()},
        {"not a configuration", QByteArray("<fontconfig><dir>")},
        {"no cache folder",
         QByteArray("<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts</dir></fontconfig>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.body.isEmpty()) {
            qputenv("FONTCONFIG_FILE",
                    QFile::encodeName(folder_.filePath(QStringLiteral("none.conf"))));
        } else {
            useConfigurationFile(c.body);
        }
        EXPECT_EQ(loadFontConfiguration(), nullptr);
    }
}

TEST_F(FontConfigurationTest, ReadsTheFileTheEnvironmentNames) {
    const QString cache = folder_.filePath(QStringLiteral("cache"));
    useConfigurationFile(
        "<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu"
        "</dir><cachedir>" +
        QFile::encodeName(cache) + "</cachedir></fontconfig>");
    const Config ours(loadFontConfiguration());
    ASSERT_TRUE(ours);
    EXPECT_EQ(listOf(FcConfigGetCacheDirs(ours.get())), QStringList{cache});
    FcFontSet* fonts = FcConfigGetFonts(ours.get(), FcSetSystem);
    ASSERT_TRUE(fonts);
    ASSERT_GT(fonts->nfont, 0);
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        ASSERT_EQ(FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file), FcResultMatch);
        EXPECT_TRUE(fromFc(file).startsWith(QStringLiteral("/usr/share/fonts/truetype/dejavu/")));
    }
}

}  // namespace
}  // namespace vengine
