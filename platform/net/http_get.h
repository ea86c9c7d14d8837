#pragma once

#include <QByteArray>
#include <QFuture>
#include <QUrl>
#include <chrono>

#include "platform/async/failure.h"

namespace vnet {

// A GET that gave no HTTP answer: refused URL or redirect, TLS, connection, time limit, body
// cap. Its text names what went wrong, never the URL (which may carry a key).
class HttpError : public vasync::Failure {
  public:
    using Failure::Failure;
};

struct HttpLimits {
    // From sending the request to the body's last byte, however slowly the bytes come.
    std::chrono::milliseconds total{10000};
    // The most body bytes accepted; a larger Content-Length, or more bytes read, fails.
    qint64 maxBodyBytes = 64 * 1024;
};

// An HTTP answer of any status (a 304 or a 500 too): the caller decides what it accepts.
struct HttpResponse {
    int status = 0;
    QByteArray body;
};

// One GET over the process-wide network access manager, on the UI thread: https only (plain
// http to a loopback host), TLS verified by Qt's defaults, always from the network, no disk
// cache, redirects only to URLs no less safe that are fetchable too (checked before the
// redirected request is sent). Finishes with the answer or an HttpError.
QFuture<HttpResponse> httpGet(const QUrl& url, const HttpLimits& limits = {});

}  // namespace vnet
