#pragma once

#include <QString>

namespace vengine {

// The faces the theme names come with the program (folder "fonts" of the project), not from the
// system: Windows has no Noto faces. Adds every .ttf and .otf of the folder; returns how many it
// added. Needs the application object.
int addBundledFonts(const QString& projectPath);
// Drops the bundled faces and adds them again, which also makes Qt read the system's list anew.
void reloadFonts(const QString& projectPath);

}  // namespace vengine
