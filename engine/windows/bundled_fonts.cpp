/*
 * Registers the project's bundled font files with Qt's font database, in name order.
 */
#include "engine/windows/bundled_fonts.h"

#include <QDir>
#include <QFontDatabase>

namespace vengine {

int addBundledFonts(const QString& projectPath) {
    const QDir folder(QDir(projectPath).filePath(QStringLiteral("fonts")));
    const QStringList files =
        folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files,
                         QDir::Name);
    int added = 0;
    for (const QString& file : files) {
        // addApplicationFont returns -1 for a file it cannot load, which is skipped and not
        // counted.
        if (QFontDatabase::addApplicationFont(folder.filePath(file)) >= 0) {
            ++added;
        }
    }
    return added;
}

void reloadFonts(const QString& projectPath) {
    // This removes every application font, not only the bundled ones.
    QFontDatabase::removeAllApplicationFonts();
    addBundledFonts(projectPath);
}

}  // namespace vengine
