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

// A cell's text in a package spells a UTF-16 unit "_xHHHH_" (four hex digits). A text that holds
// such a run itself is written with the run's underscore spelt "_x005F_", so that every reader
// shows the text as it was given; unescapeCellText reads a text back as spreadsheet programs do.
QString escapeCellText(const QString& text);
QString unescapeCellText(const QString& text);

}  // namespace vxlsx
