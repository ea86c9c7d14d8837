#include "platform/net/http_get.h"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include "platform/net/url_rules.h"

namespace vnet {
namespace {

QNetworkAccessManager& manager() {
    // Lives with the application object; made again only if that one was replaced.
    static QPointer<QNetworkAccessManager> instance;
    if (!instance) {
        instance = new QNetworkAccessManager(QCoreApplication::instance());
        instance->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *instance;
}

QString errorName(QNetworkReply::NetworkError error) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(int(error));
}

// An answer whose failure is the server's HTTP status, not the transport's.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

// One request's state, a child of its reply, so it goes with it.
class GetRun : public QObject {
  public:
    GetRun(QNetworkReply* reply, const HttpLimits& limits)
        : QObject(reply), reply_(reply), maxBody_(limits.maxBodyBytes) {
        promise_.start();
        // Bytes beyond the cap are never buffered: one more than it shows the overflow.
        reply->setReadBufferSize(maxBody_ + 1);
        connect(reply, &QNetworkReply::metaDataChanged, this, &GetRun::checkLength);
        connect(reply, &QNetworkReply::readyRead, this, &GetRun::readBody);
        connect(reply, &QNetworkReply::redirected, this, &GetRun::checkRedirect);
        connect(reply, &QNetworkReply::finished, this, &GetRun::finish);
        // setTransferTimeout restarts at every byte; this limit counts from the start.
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, limits] {
            fail(QStringLiteral("HTTP GET failed: no complete answer within %1 ms")
                     .arg(limits.total.count()));
        });
        timer->start(limits.total);
    }

    QFuture<HttpResponse> future() { return promise_.future(); }

  private:
    void checkLength() {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBody_) {
            fail(tooLarge());
        }
    }

    void readBody() {
        if (settled_) {
            return;
        }
        body_ += reply_->read(maxBody_ + 1 - body_.size());
        if (body_.size() > maxBody_) {
            fail(tooLarge());
        }
    }

    void checkRedirect(const QUrl& target) {
        if (!isFetchableUrl(target)) {
            fail(QStringLiteral("HTTP GET failed: redirect to a URL that is not fetchable"));
        }
    }

    void finish() {
        reply_->deleteLater();
        if (settled_) {
            return;
        }
        readBody();
        if (settled_) {
            return;
        }
        const QNetworkReply::NetworkError error = reply_->error();
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (error == QNetworkReply::NoError || isHttpStatusError(error))) {
            settled_ = true;
            promise_.addResult(HttpResponse{status.toInt(), body_});
            promise_.finish();
            return;
        }
        settle(QStringLiteral("HTTP GET failed: ") + errorName(error));
    }

    QString tooLarge() const {
        return QStringLiteral("HTTP GET failed: body larger than %1 bytes").arg(maxBody_);
    }

    // Settles with the failure, then stops the transfer (whose finished signal comes later).
    void fail(const QString& text) {
        if (settled_) {
            return;
        }
        settle(text);
        reply_->abort();
    }

    void settle(const QString& text) {
        settled_ = true;
        promise_.setException(std::make_exception_ptr(HttpError(text)));
        promise_.finish();
    }

    QNetworkReply* reply_;
    qint64 maxBody_;
    QPromise<HttpResponse> promise_;
    QByteArray body_;
    bool settled_ = false;
};

QFuture<HttpResponse> failed(const QString& text) {
    QPromise<HttpResponse> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(HttpError(text)));
    promise.finish();
    return promise.future();
}

}  // namespace

QFuture<HttpResponse> httpGet(const QUrl& url, const HttpLimits& limits) {
    if (!isFetchableUrl(url)) {
        return failed(QStringLiteral("HTTP GET refused: only https, or http to this machine"));
    }
    if (!QCoreApplication::instance()) {
        return failed(QStringLiteral("HTTP GET failed: no application object"));
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager().get(request);
    auto* run = new GetRun(reply, limits);
    return run->future();
}

}  // namespace vnet
