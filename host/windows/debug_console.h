#pragma once

// Opens a console of the process's own and points standard output and standard error at it,
// for a program started under a debugger without a parent console.
void OpenDebugConsole();
