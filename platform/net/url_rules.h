#pragma once

#include <QString>

class QUrl;

namespace vnet {

// A host that names this machine's loopback interface: "localhost" or a 127/8 or ::1 address.
bool isLoopbackHost(const QString& host);

// What a GET may fetch: an https URL with a host, or plain http to a loopback host (a test
// server on this machine). Nothing else: no other scheme, no user info, no empty host.
bool isFetchableUrl(const QUrl& url);

}  // namespace vnet
