#pragma once

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace testsupport {

// The test certificates of tests/fixtures/tls (see make.sh there).
inline QString tlsFixture(const char* name) {
    // The directory comes from a compile-time macro, so the fixtures are found wherever the build
    // puts them.
    return QStringLiteral(VELMORA_TLS_FIXTURES "/") + QLatin1String(name);
}

inline QSslCertificate loadCertificate(const char* name) {
    QFile file(tlsFixture(name));
    file.open(QIODevice::ReadOnly);
    // Reads a single PEM certificate from the fixture directory.
    return QSslCertificate(&file, QSsl::Pem);
}

// Makes the test CA trusted by this process's TLS defaults, and by nothing else.
inline void trustTestCertificateAuthority() {
    // Changes the process-wide default configuration, so it affects sockets created afterwards.
    // Each call appends the CA again.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> cas = config.caCertificates();
    cas.append(loadCertificate("test_ca.pem"));
    config.setCaCertificates(cas);
    QSslConfiguration::setDefaultConfiguration(config);
}

// A small HTTP/1.1 server on 127.0.0.1 that answers each path with a scripted response and
// records the request targets. Plain or TLS (with the trusted or the untrusted certificate).
class LoopbackHttpServer {
  public:
    enum class Mode { Plain, Tls, UntrustedTls };

    // Defaults give a 200 with an empty body, a Content-Length header and no delay.
    struct Response {
        using Headers = QList<QPair<QByteArray, QByteArray>>;
        Response(int status = 200, QByteArray body = {}, Headers headers = {},
                 bool withoutLength = false, int dripMs = 0)
            : status(status),
              body(std::move(body)),
              headers(std::move(headers)),
              withoutLength(withoutLength),
              dripMs(dripMs) {}

        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Leaves out Content-Length: the body ends when the connection closes.
        bool withoutLength = false;
        // Sends the body one byte every this many ms (0: at once).
        int dripMs = 0;
    };

    // QSslServer derives from QTcpServer, so either server fits in server_. VerifyNone keeps the
    // server from asking clients for a certificate. Port 0 lets the system choose a free port,
    // which baseUrl reads back.
    explicit LoopbackHttpServer(Mode mode = Mode::Tls) : mode_(mode) {
        if (mode == Mode::Plain) {
            server_ = std::make_unique<QTcpServer>();
        } else {
            auto ssl = std::make_unique<QSslServer>();
            const bool trusted = mode == Mode::Tls;
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(loadCertificate(trusted ? "localhost.pem" : "untrusted.pem"));
            QFile keyFile(tlsFixture(trusted ? "localhost.key" : "untrusted.key"));
            keyFile.open(QIODevice::ReadOnly);
            config.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->setSslConfiguration(config);
            server_ = std::move(ssl);
        }
        QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable,
                         [this] { acceptAll(); });
        server_->listen(QHostAddress::LocalHost, 0);
    }

    void on(const QString& path, Response response) { responses_.insert(path, response); }

    // https://localhost:port or http://127.0.0.1:port
    QUrl baseUrl() const {
        // TLS URLs use the name localhost, so that is the name checked against the certificate.
        // Plain URLs use the literal loopback address.
        return QUrl(mode_ == Mode::Plain
                        ? QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort())
                        : QStringLiteral("https://localhost:%1").arg(server_->serverPort()));
    }
    QUrl url(const QString& pathAndQuery) const {
        return QUrl(baseUrl().toString() + pathAndQuery);
    }

    // Request targets as sent ("/path?query").
    const QStringList& targets() const { return targets_; }
    // Body bytes written to the sockets so far.
    qint64 bytesSent() const { return bytesSent_; }

  private:
    void acceptAll() {
        // Each socket gets its own buffer, kept alive by the lambda that captures it. Using the
        // socket as the connection context ends the lambda when the socket is deleted on
        // disconnect.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                // Waits for the blank line that ends the headers. The "answered" property makes
                // sure a connection is answered once even if more bytes arrive afterwards.
                if (end < 0 || socket->property("answered").toBool()) {
                    return;
                }
                socket->setProperty("answered", true);
                // The request line "GET /v?key=x HTTP/1.1" splits on spaces into the target
                // "/v?key=x". Responses are looked up by its path "/v", while targets_ keeps the
                // query.
                const QList<QByteArray> line = buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QString target = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
                targets_.append(target);
                answer(socket, QUrl(target).path());
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket* socket, const QString& path) {
        // A path with no scripted response gets a 404 with the body "{}".
        const Response response = responses_.value(path, Response{404, "{}", {}, false, 0});
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
        // Connection: close makes every answer end with the connection, which is also where a body
        // without Content-Length ends.
        head += "Content-Type: application/json\r\nConnection: close\r\n";
        if (!response.withoutLength) {
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        }
        for (const auto& [name, value] : response.headers) {
            head += name + ": " + value + "\r\n";
        }
        head += "\r\n";
        socket->write(head);
        if (response.dripMs <= 0) {
            socket->write(response.body);
            bytesSent_ += response.body.size();
            socket->disconnectFromHost();
            return;
        }
        // The timer is parented to the socket, so it is deleted along with the socket. If the
        // client disconnects early, the drip stops and bytesSent_ shows how far it got.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent, response] {
            if (*sent >= response.body.size()) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            // One body byte per tick. Only body bytes count toward bytesSent_, not header bytes.
            socket->write(response.body.mid(*sent, 1));
            ++*sent;
            ++bytesSent_;
        });
        timer->start(response.dripMs);
    }

    Mode mode_;
    std::unique_ptr<QTcpServer> server_;
    // Path without query to its scripted response. Calling on() again for the same path replaces
    // the earlier response.
    QHash<QString, Response> responses_;
    QStringList targets_;
    qint64 bytesSent_ = 0;
};

}  // namespace testsupport
