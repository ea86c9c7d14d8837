// The network module, data/network.so: the HTTP layer on Qt Network, opened by the app module at
// its first request.
#include "platform/net/http_get.h"

extern "C" __attribute__((visibility("default"))) QFuture<vnet::HttpResponse> velmoraHttpGet(
    const QUrl& url, const vnet::HttpLimits& limits) {
    return vnet::httpGet(url, limits);
}
