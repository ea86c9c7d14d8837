#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/xlsx/zip_package.h"

// The repairs that let the reader take workbooks saved by other spreadsheet programs. The bytes
// come back untouched unless a repair changed a part. Throws ZipError, ZipLimitError and
// XmlEncodingError as they come.
QByteArray sanitizeXlsxBytesForImport(const QByteArray& bytes,
                                      vxlsx::ZipReadLimits limits = {});

// Throws the too-large-sheet or too-much-data message for a sheet beyond the import's limits.
void assertImportSheetWithinLimits(int columnCount, int rowCount);

// The repairs of single entries, text in and text out. The package's worksheets are repaired on their
// bytes (xlsx_worksheet_repair.h), to the same result as sanitizeWorksheetXml but for the
// shared-string cells that the list resolves: those keep their reference for the reader.
QString sanitizeStylesXml(const QString& xml);
QString sanitizeWorksheetXml(const QString& xml, const QStringList& sharedStrings);
QString inlineSharedStringCells(const QString& xml, const QStringList& sharedStrings);
QStringList parseSharedStringsXml(const QString& xml);
