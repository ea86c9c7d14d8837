#pragma once

#include <QStringList>

// The program's arguments after its own path, each read as UTF-8; an argument that is not valid
// UTF-8 becomes the empty text.
QStringList commandLineArgumentsUtf8(int argc, char** argv);
