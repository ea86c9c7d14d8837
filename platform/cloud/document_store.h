#pragma once

#include <QFuture>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

#include "platform/async/failure.h"
#include "platform/cloud/cloud_app.h"
#include "platform/net/http_get.h"

namespace vcloud {

// A read that gave no document and no clear "not found": network, status, format.
class DocumentStoreError : public vasync::Failure {
  public:
    using Failure::Failure;
};

// One field of a document as its typed value reads: a flag, a text (strings, integers and
// doubles as their text, timestamps and references as written), or a map, array or geo
// point, which have no text. A null field is left out of the document.
struct FieldValue {
    enum class Kind { Boolean, Text, Composite };
    Kind kind = Kind::Text;
    bool boolean = false;
    QString text;
};

using Document = QMap<QString, FieldValue>;

// The document store's public REST read of one document, always from the server.
class DocumentStore {
  public:
    static constexpr qint64 kMaxDocumentBytes = 256 * 1024;

    // 10 s in all and 256 KiB of body; a test gives shorter limits.
    static vnet::HttpLimits defaultLimits() {
        return vnet::HttpLimits{std::chrono::seconds(10), kMaxDocumentBytes};
    }

    explicit DocumentStore(std::shared_ptr<CloudApp> app,
                           vnet::HttpLimits limits = defaultLimits());

    // The document's fields; none when the server says it does not exist (404). Other statuses
    // and failures fail with DocumentStoreError or vnet::HttpError.
    QFuture<std::optional<Document>> getDocument(const QString& collection,
                                                 const QString& documentId) const;

    // The request's URL (it carries the API key: never show or log it).
    QUrl documentUrl(const QString& collection, const QString& documentId) const;

    // The fields of a REST document body; throws DocumentStoreError when it is not one.
    static Document parseDocument(const QByteArray& body);

  private:
    std::shared_ptr<CloudApp> app_;
    vnet::HttpLimits limits_;
};

}  // namespace vcloud
