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
        instance->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *instance;
}

// As many as the network library follows by itself.
constexpr int kMaxRedirects = 50;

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

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHttps(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// One GET and the redirects it follows. Redirects are followed here, not by the network
// library: a target is checked before its request exists, so a refused one is never sent (the
// library's own policies send the next request before, or while, its redirect is reported).
// Lives until its last reply finished.
class GetRun : public QObject {
  public:
    GetRun(const QUrl& url, const HttpLimits& limits)
        : QObject(&manager()), current_(url), maxBody_(limits.maxBodyBytes) {
        promise_.start();
        // setTransferTimeout restarts at every byte; this limit counts from the start, over
        // every redirect.
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, limits] {
            fail(QStringLiteral("HTTP GET failed: no complete answer within %1 ms")
                     .arg(limits.total.count()));
        });
        timer->start(limits.total);
        send();
    }

    QFuture<HttpResponse> future() { return promise_.future(); }

  private:
    void send() {
        QNetworkRequest request(current_);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        body_.clear();
        reply_ = manager().get(request);
        // Bytes beyond the cap are never buffered: one more than it shows the overflow.
        reply_->setReadBufferSize(maxBody_ + 1);
        connect(reply_, &QNetworkReply::metaDataChanged, this, &GetRun::checkLength);
        connect(reply_, &QNetworkReply::readyRead, this, &GetRun::readBody);
        connect(reply_, &QNetworkReply::finished, this, &GetRun::finish);
    }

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

    void finish() {
        reply_->deleteLater();
        if (!settled_) {
            readBody();
        }
        if (settled_) {
            deleteLater();
            return;
        }
        const QNetworkReply::NetworkError error = reply_->error();
        const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QVariant location = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (status.isValid() && error == QNetworkReply::NoError && isRedirectStatus(status.toInt()) &&
            location.isValid()) {
            follow(current_.resolved(location.toUrl()));
            return;
        }
        if (status.isValid() && (error == QNetworkReply::NoError || isHttpStatusError(error))) {
            settled_ = true;
            promise_.addResult(HttpResponse{status.toInt(), body_});
            promise_.finish();
        } else {
            settle(QStringLiteral("HTTP GET failed: ") + errorName(error));
        }
        deleteLater();
    }

    void follow(const QUrl& target) {
        QString refusal;
        if (!isFetchableUrl(target)) {
            refusal = QStringLiteral("HTTP GET failed: redirect to a URL that is not fetchable");
        } else if (isHttps(current_) && !isHttps(target)) {
            refusal = QStringLiteral("HTTP GET failed: redirect from https to a URL that is not https");
        } else if (++redirects_ > kMaxRedirects) {
            refusal = QStringLiteral("HTTP GET failed: more than %1 redirects").arg(kMaxRedirects);
        }
        if (!refusal.isEmpty()) {
            settle(refusal);
            deleteLater();
            return;
        }
        current_ = target;
        send();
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

    QUrl current_;  // of the request being answered: the first, then each redirect followed
    QNetworkReply* reply_ = nullptr;
    qint64 maxBody_;
    int redirects_ = 0;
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
    auto* run = new GetRun(url, limits);
    return run->future();
}

}  // namespace vnet
