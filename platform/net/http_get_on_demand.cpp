// The app module's GET: the network module beside it (data/network.so, the HTTP layer on Qt
// Network) is opened at the first request, so that starting the app loads no network library.
#include <QPromise>

#include "platform/net/http_get.h"
#include "platform/ondemand/shared_library.h"

namespace vnet {

namespace {

using ModuleHttpGet = QFuture<HttpResponse> (*)(const QUrl&, const HttpLimits&);

vondemand::SharedLibrary& networkModule() {
    // By its absolute path next to this module's own file: never searched for. Never destroyed,
    // as the libraries are not.
    static auto* library = new vondemand::SharedLibrary(
        vondemand::pathBeside(reinterpret_cast<const void*>(&networkModule), "network.so"));
    return *library;
}

}  // namespace

QFuture<HttpResponse> httpGet(const QUrl& url, const HttpLimits& limits) {
    try {
        static const auto get =
            reinterpret_cast<ModuleHttpGet>(networkModule().symbol("velmoraHttpGet"));
        return get(url, limits);
    } catch (const vondemand::LibraryLoadError& error) {
        QPromise<HttpResponse> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(HttpError(error.message())));
        promise.finish();
        return promise.future();
    }
}

}  // namespace vnet
