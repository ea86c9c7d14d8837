// The app module's GET: the network module beside it (data/network.so, the HTTP layer on Qt
// Network) is opened at the first request, so that starting the app loads no network library.
#include <QPromise>

#include "platform/net/http_get.h"
#include "platform/ondemand/shared_library.h"

namespace vnet {

namespace {

using ModuleHttpGet = QFuture<HttpResponse> (*)(const QUrl&, const HttpLimits&);

}  // namespace

QFuture<HttpResponse> httpGet(const QUrl& url, const HttpLimits& limits) {
    try {
        // By its absolute path next to this module's own file: never searched for.
        static const auto get = reinterpret_cast<ModuleHttpGet>(
            vondemand::library(
                vondemand::pathBeside(reinterpret_cast<const void*>(&httpGet), "network.so"))
                .symbol("velmoraHttpGet"));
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
