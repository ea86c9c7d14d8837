#pragma once

#include <QByteArray>
#include <QString>
#include <mutex>

#include "platform/async/failure.h"

namespace vondemand {

// A library that could not be opened, or that lacks a symbol asked of it. The text names the
// library and the dynamic loader's reason.
class LibraryLoadError : public vasync::Failure {
  public:
    using Failure::Failure;
};

// A shared library opened the first time one of its symbols is asked for, and kept open for the
// rest of the run: what a module links this way costs nothing at start-up, only at first use.
// Any thread may ask.
class SharedLibrary {
  public:
    // `file`: a soname, found as the dynamic loader finds a dependency, or an absolute path.
    explicit SharedLibrary(QByteArray file);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The symbol's address, opening the library first if need be. Throws LibraryLoadError; a
    // failed open is tried again at the next call.
    void* symbol(const char* name);
    bool isOpen();

  private:
    void* handle();

    QByteArray file_;
    std::mutex mutex_;
    void* handle_ = nullptr;
};

// The process's one SharedLibrary for `file`, made at the first request and never destroyed: a
// destructor that runs at exit may still call into the library.
SharedLibrary& library(const QByteArray& file);

// The path of `fileName` in the folder of the shared object (or the executable) whose code holds
// `address`.
QByteArray pathBeside(const void* address, const char* fileName);

}  // namespace vondemand

// In the definition of a C function that stands in for a library's function of the same name:
// the function of that name in library(file), looked up once. A stand-in first called from a
// destructor (a close, a free) finds the library open, since what it frees came from it; a symbol
// missing from an open library of the right soname would end the program at its first call under
// the dynamic loader too.
#define VONDEMAND_REAL(file, name)                                                     \
    ([]() -> decltype(&name) {                                                         \
        static const auto real =                                                       \
            reinterpret_cast<decltype(&name)>(vondemand::library(file).symbol(#name)); \
        return real;                                                                   \
    }())
