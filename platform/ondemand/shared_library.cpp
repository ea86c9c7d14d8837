#include "platform/ondemand/shared_library.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <QHash>

#include <climits>
#include <cstdlib>

namespace vondemand {

namespace {

QString loaderReason() {
    const char* reason = dlerror();
    return reason ? QString::fromLocal8Bit(reason) : QStringLiteral("unknown reason");
}

}  // namespace

SharedLibrary::SharedLibrary(QByteArray file) : file_(std::move(file)) {}

void* SharedLibrary::handle() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handle_) {
        // Everything bound at once: a library that loads has every function its users call.
        handle_ = dlopen(file_.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            throw LibraryLoadError(QStringLiteral("Cannot load %1: %2")
                                       .arg(QString::fromLocal8Bit(file_), loaderReason()));
        }
    }
    return handle_;
}

SharedLibrary& library(const QByteArray& file) {
    static std::mutex mutex;
    static auto* libraries = new QHash<QByteArray, SharedLibrary*>;
    std::lock_guard<std::mutex> lock(mutex);
    SharedLibrary*& entry = (*libraries)[file];
    if (!entry) {
        entry = new SharedLibrary(file);
    }
    return *entry;
}

bool SharedLibrary::isOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name) {
    void* library = handle();
    dlerror();
    void* address = dlsym(library, name);
    if (!address) {
        throw LibraryLoadError(
            QStringLiteral("Cannot find %1 in %2: %3")
                .arg(QString::fromLatin1(name), QString::fromLocal8Bit(file_), loaderReason()));
    }
    return address;
}

QByteArray pathBeside(const void* address, const char* fileName) {
    Dl_info info{};
    QByteArray path =
        dladdr(address, &info) && info.dli_fname ? QByteArray(info.dli_fname) : QByteArray();
    // The loader names the program as it was started, which may be relative to a folder it has
    // left since; the kernel knows where it is.
    Dl_info program{};
    if (info.dli_fbase && dladdr(reinterpret_cast<const void*>(getauxval(AT_ENTRY)), &program) &&
        program.dli_fbase == info.dli_fbase) {
        char resolved[PATH_MAX];
        path = realpath("/proc/self/exe", resolved) ? QByteArray(resolved) : QByteArray();
    }
    // Only a folder named by an absolute path: never one searched for, nor the working folder.
    if (!path.startsWith('/')) {
        throw LibraryLoadError(QStringLiteral("Cannot tell the folder of this code's file"));
    }
    path.truncate(path.lastIndexOf('/') + 1);
    return path + fileName;
}

}  // namespace vondemand
