#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The worksheet repairs of the import's sanitiser, worked on the entry's UTF-8 bytes without
// decoding them: the same result as the text routines (sanitizeWorksheetXml), in a fraction of
// their time and memory on a sheet of tens of megabytes.

// The shared strings as an inline cell holds them: escaped, in UTF-8. Made once per package.
QVector<QByteArray> escapedSharedStrings(const QStringList& sharedStrings);

// The repaired part (without a leading byte-order mark), or nothing when no repair applies.
// Throws vxlsx::XmlEncodingError naming `entryName` for bytes that are not UTF-8.
std::optional<QByteArray> repairWorksheetBytes(QByteArrayView bytes,
                                               const QVector<QByteArray>& escapedStrings,
                                               const QString& entryName);

// The package's repairs: the same, except that a shared-string cell whose index falls inside
// the list of `sharedStringCount` strings keeps its reference, which the reader resolves (one
// text written out into every cell that names it multiplies the sheet's size). A reference
// outside the list still becomes an empty inline text, and nothing is inlined when the list is
// empty, as above.
std::optional<QByteArray> repairWorksheetBytesKeepingReferences(QByteArrayView bytes,
                                                                qsizetype sharedStringCount,
                                                                const QString& entryName);
