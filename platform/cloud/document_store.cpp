/*
 * Reads one document from the cloud store's REST interface. It builds the document's URL from the
 * app's options, fetches it with vnet::httpGet, and turns the JSON body into a map from field
 * names to flags or texts. The outcome goes onto a shared promise whose future the caller holds.
 */
#include "platform/cloud/document_store.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPromise>

#include "platform/async/when_finished.h"

namespace vcloud {
namespace {

// This encodes every byte outside letters, digits and "-._~", so "a/b" becomes "a%2Fb" and stays
// inside one path segment.
QByteArray pathPiece(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

// A typed value as its text, or none for a null; composites have no text.
std::optional<FieldValue> readField(const QJsonObject& typed) {
    // Returning none makes parseDocument leave a null field out of the document.
    if (typed.contains(QLatin1String("nullValue"))) {
        return std::nullopt;
    }
    if (typed.contains(QLatin1String("booleanValue"))) {
        const QJsonValue value = typed.value(QLatin1String("booleanValue"));
        // One malformed field fails the whole document, not just that field.
        if (!value.isBool()) {
            throw DocumentStoreError(QStringLiteral("document field: booleanValue is not a flag"));
        }
        return FieldValue{FieldValue::Kind::Boolean, value.toBool(),
                          value.toBool() ? QStringLiteral("true") : QStringLiteral("false")};
    }
    if (typed.contains(QLatin1String("doubleValue"))) {
        const QJsonValue value = typed.value(QLatin1String("doubleValue"));
        // The REST form writes NaN and the infinities as strings.
        const QString text =
            value.isDouble()
                ? QString::number(value.toDouble(), 'f', QLocale::FloatingPointShortest)
                : value.toString();
        return FieldValue{FieldValue::Kind::Text, false, text};
    }
    // The keys are tried in this order and the first present one decides. A present key whose
    // value is not a JSON string throws. For example, {"integerValue":"42"} gives Text "42".
    for (const char* key : {"stringValue", "integerValue", "timestampValue", "referenceValue",
                            "bytesValue"}) {
        const QJsonValue value = typed.value(QLatin1String(key));
        if (value.isString()) {
            return FieldValue{FieldValue::Kind::Text, false, value.toString()};
        }
        if (!value.isUndefined()) {
            throw DocumentStoreError(QStringLiteral("document field: %1 is not a text")
                                         .arg(QLatin1String(key)));
        }
    }
    // Any other typed value, such as a map, array or geo point, becomes Composite with an empty
    // text.
    return FieldValue{FieldValue::Kind::Composite, false, QString()};
}

}  // namespace

DocumentStore::DocumentStore(std::shared_ptr<CloudApp> app, vnet::HttpLimits limits)
    : app_(std::move(app)), limits_(limits) {}

QUrl DocumentStore::documentUrl(const QString& collection, const QString& documentId) const {
    QByteArray base = app_->options().documentStoreUrl.toEncoded(QUrl::RemoveQuery |
                                                                 QUrl::RemoveFragment);
    while (base.endsWith('/')) {
        base.chop(1);
    }
    const CloudOptions& options = app_->options();
    // Every piece is percent-encoded here, and the API key goes into the query, so the URL must
    // not be logged.
    const QByteArray encoded = base + "/v1/projects/" + pathPiece(options.projectId) +
                               "/databases/(default)/documents/" + pathPiece(collection) + "/" +
                               pathPiece(documentId) + "?key=" + pathPiece(options.apiKey);
    // StrictMode takes the bytes as already encoded, so the pieces are not encoded a second time.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

Document DocumentStore::parseDocument(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(body, &error);
    // A parse error or a top level that is not an object, such as an array, throws.
    if (error.error != QJsonParseError::NoError || !json.isObject()) {
        throw DocumentStoreError(QStringLiteral("document: the answer is not a JSON object"));
    }
    const QJsonValue fields = json.object().value(QLatin1String("fields"));
    Document document;
    // A document without "fields" gives an empty map, which differs from the none that a 404
    // gives.
    if (fields.isUndefined()) {
        return document;
    }
    if (!fields.isObject()) {
        throw DocumentStoreError(QStringLiteral("document: fields is not an object"));
    }
    const QJsonObject object = fields.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject()) {
            throw DocumentStoreError(QStringLiteral("document field: not a typed value"));
        }
        // Null fields come back as none and are skipped.
        if (std::optional<FieldValue> value = readField(it.value().toObject())) {
            document.insert(it.key(), *value);
        }
    }
    return document;
}

QFuture<std::optional<Document>> DocumentStore::getDocument(const QString& collection,
                                                            const QString& documentId) const {
    // The promise is shared so the continuation can settle it after this call returns. It is
    // started so the future reports itself as running.
    auto promise = std::make_shared<QPromise<std::optional<Document>>>();
    promise->start();
    QFuture<std::optional<Document>> result = promise->future();
    // Without an app, the future fails at once and no request is sent.
    if (!app_) {
        promise->setException(
            std::make_exception_ptr(DocumentStoreError(QStringLiteral("no cloud app"))));
        promise->finish();
        return result;
    }
    const QFuture<vnet::HttpResponse> get = vnet::httpGet(documentUrl(collection, documentId),
                                                          limits_);
    // The continuation runs on the application object's thread. Everything is caught inside it and
    // set on the promise, because whenFinished would only log an escaped exception.
    vasync::whenFinished(get, QCoreApplication::instance(),
                         [promise](const QFuture<vnet::HttpResponse>& done) {
                             try {
                                 // result() rethrows the request's own failure, which the catch
                                 // then puts on the promise.
                                 const vnet::HttpResponse response = done.result();
                                 if (response.status == 404) {
                                     promise->addResult(std::nullopt);
                                 } else if (response.status < 200 || response.status > 299) {
                                     throw DocumentStoreError(
                                         QStringLiteral("document store answered %1")
                                             .arg(response.status));
                                 } else {
                                     promise->addResult(parseDocument(response.body));
                                 }
                             } catch (...) {
                                 promise->setException(std::current_exception());
                             }
                             // The promise is finished on both paths, so a waiting caller always
                             // wakes.
                             promise->finish();
                         });
    return result;
}

}  // namespace vcloud
