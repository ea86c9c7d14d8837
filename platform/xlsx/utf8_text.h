#pragma once

#include <QByteArray>
#include <QString>

#include "platform/async/failure.h"

namespace vxlsx {

// A part whose bytes are not valid UTF-8: "XML: invalid UTF-8 in " + entry.
class XmlEncodingError : public vasync::Failure {
  public:
    using Failure::Failure;
};

// Strict UTF-8 (a leading byte-order mark is dropped); throws XmlEncodingError naming `entryName`.
QString decodeUtf8Strict(const QByteArray& bytes, const QString& entryName);

}  // namespace vxlsx
