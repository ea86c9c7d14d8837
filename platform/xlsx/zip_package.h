#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

#include "platform/async/failure.h"

namespace vxlsx {

// A package the ZIP layer cannot read or write. The text names libzip's own reason and, where
// there is one, the entry: "ZIP: " + reason + " (" + entry + ")".
class ZipError : public vasync::Failure {
  public:
    using Failure::Failure;
};

// An entry that inflates past what a pass may read: above its recorded size, above the limit of
// one entry, or past the running total of the pass. Not a damaged package: the caller decides
// what to tell the user.
class ZipLimitError : public vasync::Failure {
  public:
    ZipLimitError(QString entryName, QString message)
        : Failure(std::move(message)), entryName_(std::move(entryName)) {}
    const QString& entryName() const { return entryName_; }

  private:
    QString entryName_;
};

struct ZipEntry {
    QString name;  // as stored (UTF-8 or CP437 as libzip decodes it), separators untouched
    bool isFile = true;
    qint64 recordedSize = 0;  // uncompressed size as the central directory records it
};

// Caps of one pass over a package (one read of a workbook, one sanitising run).
struct ZipReadLimits {
    qint64 entryLimit = 80ll * 1024 * 1024;
    qint64 passLimit = 320ll * 1024 * 1024;
};

// A package opened from memory, checked for consistency (ZIP_CHECKCONS) when opened. Reads
// verify each entry's CRC. Not thread-safe: one pass on one thread.
class ZipPackage {
  public:
    // Throws ZipError when the bytes are not a readable package.
    explicit ZipPackage(QByteArray bytes, ZipReadLimits limits = {});
    ~ZipPackage();
    ZipPackage(ZipPackage&&) noexcept;
    ZipPackage& operator=(ZipPackage&&) noexcept;

    const QByteArray& bytes() const;
    // Every entry in package order.
    const QVector<ZipEntry>& entries() const;
    // The index of the first entry whose name equals `name` exactly, or -1.
    int indexOf(const QString& name) const;

    // The entry's content, read to its end so that its CRC is checked. Throws ZipLimitError when
    // it yields more than recorded or the caps are reached, ZipError on a damaged entry.
    QByteArray read(int index);
    // Bytes inflated so far in this pass.
    qint64 inflatedTotal() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

struct ZipReplacement {
    int index;  // entry of the source package
    QByteArray content;
};

// A new package with the same entries in the same order and under the same names: each
// replaced entry holds its new content (stored uncompressed), every other entry is copied as it
// was. Throws ZipError.
QByteArray rewriteZipPackage(const QByteArray& source, const QVector<ZipReplacement>& replacements);

struct ZipNewEntry {
    QString name;
    QByteArray content;
    bool isFolder = false;
    bool stored = false;  // kept uncompressed instead of deflated
};

// A new package of the given entries in order, deflated unless stored. Throws ZipError.
QByteArray writeZipPackage(const QVector<ZipNewEntry>& entries);

}  // namespace vxlsx
