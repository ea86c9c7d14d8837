/*
 * Wraps libzip to read entries of an in-memory package under size caps, and to write new or
 * rewritten packages back into memory. ZipPackage opens a buffer source that points into the bytes
 * its State owns, so those bytes must live as long as the archive. The entry list is built once
 * when the package is opened, and read() checks each entry's recorded size against the per-entry
 * and per-pass limits before inflating, then adds what it read to a running total. Writing goes
 * through ArchiveWriter: a buffer source is opened as an archive, entries are added or replaced,
 * and close() makes libzip write into that source, whose bytes are then copied out.
 */
#include "platform/xlsx/zip_package.h"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace vxlsx {

namespace {

// An empty entry drops the parenthesis. For example, reason "bad" with entry "a.xml" gives "ZIP:
// bad (a.xml)", and with no entry gives "ZIP: bad".
QString entryText(const QString& reason, const QString& entry) {
    QString text = QStringLiteral("ZIP: ") + reason;
    if (!entry.isEmpty()) {
        text += QStringLiteral(" (") + entry + QLatin1Char(')');
    }
    return text;
}

[[noreturn]] void throwZip(const char* reason, const QString& entry = {}) {
    throw ZipError(entryText(QString::fromUtf8(reason), entry));
}

// Turns a bare libzip error code into its text through a temporary zip_error_t, which is finalised
// before the throw so nothing it holds leaks.
[[noreturn]] void throwZipCode(int code, const QString& entry = {}) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw ZipError(entryText(reason, entry));
}

// Takes an error already filled by a failed libzip call and finalises it here, so callers must not
// finalise it themselves.
[[noreturn]] void throwZipError(zip_error_t* error, const QString& entry = {}) {
    const QString reason = QString::fromUtf8(zip_error_strerror(error));
    zip_error_fini(error);
    throw ZipError(entryText(reason, entry));
}

// The buffer must hold `bytes` for as long as the source lives; libzip never writes into it.
zip_source_t* bufferSource(const QByteArray& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // An empty array passes nullptr with size 0. The last argument 0 means libzip does not free
    // the data when the source goes away.
    zip_source_t* source = zip_source_buffer_create(bytes.isEmpty() ? nullptr : bytes.constData(),
                                                    zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        throwZipError(&error);
    }
    zip_error_fini(&error);
    return source;
}

// A source over a copy that libzip owns (and frees). zip_close writes into the source it read
// from; libzip 1.7's buffer source may then free fragments it shares with the data it was given,
// so it must never be given memory it does not own.
zip_source_t* ownedBufferSource(const QByteArray& bytes) {
    // At least one byte is requested so that an empty source never calls malloc(0), whose null
    // result would be mistaken for running out of memory.
    void* copy = std::malloc(size_t(std::max<qsizetype>(bytes.size(), 1)));
    if (!copy) {
        throwZipCode(ZIP_ER_MEMORY);
    }
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    zip_error_t error;
    zip_error_init(&error);
    // Passing 1 hands the copy to the source. If creation fails the copy is still ours, which is
    // why it is freed just below.
    zip_source_t* source = zip_source_buffer_create(copy, zip_uint64_t(bytes.size()), 1, &error);
    if (!source) {
        std::free(copy);
        throwZipError(&error);
    }
    zip_error_fini(&error);
    return source;
}

// The whole content of a buffer source after zip_close wrote into it.
QByteArray sourceBytes(zip_source_t* source) {
    // The source must be opened before it can be read. Every failure after this point closes it
    // again before throwing.
    if (zip_source_open(source) < 0) {
        throwZip(zip_error_strerror(zip_source_error(source)));
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE)) {
        zip_source_close(source);
        throwZip(zip_error_strerror(zip_source_error(source)));
    }
    // Anything larger than an int can index is reported as a memory error instead of being
    // allocated.
    if (stat.size > zip_uint64_t(std::numeric_limits<int>::max())) {
        zip_source_close(source);
        throwZipCode(ZIP_ER_MEMORY);
    }
    QByteArray out(qsizetype(stat.size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < out.size()) {
        const zip_int64_t n = zip_source_read(source, out.data() + got, zip_uint64_t(out.size() - got));
        if (n < 0) {
            zip_source_close(source);
            throwZip(zip_error_strerror(zip_source_error(source)));
        }
        // A short read ends the loop, and the truncate below drops the unfilled tail.
        if (n == 0) {
            break;
        }
        got += qsizetype(n);
    }
    zip_source_close(source);
    out.truncate(got);
    return out;
}

// An archive being written into a buffer source that outlives it.
class ArchiveWriter {
  public:
    // The source is owned from entry, so it is freed if the open fails. zip_source_keep adds a
    // reference that the destructor releases, which keeps the source alive after the archive's own
    // reference is released by zip_close or zip_discard.
    ArchiveWriter(zip_source_t* source, int flags) : source_(source) {
        zip_error_t error;
        zip_error_init(&error);
        archive_ = zip_open_from_source(source_, flags, &error);
        if (!archive_) {
            zip_source_free(source_);
            throwZipError(&error);
        }
        zip_error_fini(&error);
        zip_source_keep(source_);
    }
    // An archive that was never closed is discarded without writing anything. The extra source
    // reference is always dropped.
    ~ArchiveWriter() {
        if (archive_) {
            zip_discard(archive_);
        }
        zip_source_free(source_);
    }
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    zip_t* archive() const { return archive_; }

    // Reports the archive's most recent error, so it must be called right after the failing libzip
    // call.
    [[noreturn]] void fail(const QString& entry = {}) {
        throwZip(zip_strerror(archive_), entry);
    }

    // A successful zip_close frees the archive, so archive_ is cleared to keep the destructor from
    // discarding it again. If the close fails, archive_ stays set and is discarded later.
    QByteArray close() {
        if (zip_close(archive_) < 0) {
            fail();
        }
        archive_ = nullptr;
        return sourceBytes(source_);
    }

  private:
    zip_source_t* source_;
    zip_t* archive_ = nullptr;
};

// Fixed so that the same entries always give the same bytes.
time_t fixedEntryTime() {
    std::tm tm{};
    tm.tm_year = 2020 - 1900;
    tm.tm_mon = 0;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

// The destructor body discards the archive before any members are destroyed, so the buffer source
// is gone before the bytes it points into are released.
struct ZipPackage::State {
    QByteArray bytes;
    ZipReadLimits limits;
    zip_t* archive = nullptr;
    QVector<ZipEntry> entries;
    // Running total of bytes returned by read(), compared against limits.passLimit.
    qint64 inflated = 0;

    ~State() {
        if (archive) {
            zip_discard(archive);
        }
    }
};

ZipPackage::ZipPackage(QByteArray bytes, ZipReadLimits limits) : state_(std::make_unique<State>()) {
    // The bytes are moved into State before the source is made, because the source points into
    // state_->bytes. If the constructor throws after the archive opens, State's destructor
    // discards it.
    state_->bytes = std::move(bytes);
    state_->limits = limits;
    // libzip takes no bytes at all for a new, empty archive.
    if (state_->bytes.isEmpty()) {
        throwZipCode(ZIP_ER_NOZIP);
    }
    zip_source_t* source = bufferSource(state_->bytes);
    zip_error_t error;
    zip_error_init(&error);
    // ZIP_CHECKCONS makes libzip check the archive's consistency at open time. ZIP_RDONLY refuses
    // any change.
    state_->archive = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
    if (!state_->archive) {
        zip_source_free(source);
        throwZipError(&error);
    }
    zip_error_fini(&error);

    // Entries are appended in index order, so entries[i] always matches libzip's index i, which
    // read() relies on.
    const zip_int64_t count = zip_get_num_entries(state_->archive, 0);
    state_->entries.reserve(qsizetype(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(state_->archive, zip_uint64_t(i), 0, &stat) < 0) {
            throwZip(zip_strerror(state_->archive));
        }
        ZipEntry entry;
        // A missing name becomes empty, and an empty name does not end in '/', so it counts as a
        // file.
        entry.name = (stat.valid & ZIP_STAT_NAME) ? QString::fromUtf8(stat.name) : QString();
        entry.isFile = !entry.name.endsWith(QLatin1Char('/'));
        // The recorded size is clamped to qint64's range, and a missing size becomes 0.
        entry.recordedSize = (stat.valid & ZIP_STAT_SIZE)
                                 ? qint64(std::min<zip_uint64_t>(stat.size, std::numeric_limits<qint64>::max()))
                                 : 0;
        state_->entries.append(std::move(entry));
    }
}

ZipPackage::~ZipPackage() = default;
ZipPackage::ZipPackage(ZipPackage&&) noexcept = default;
ZipPackage& ZipPackage::operator=(ZipPackage&&) noexcept = default;

const QByteArray& ZipPackage::bytes() const { return state_->bytes; }

const QVector<ZipEntry>& ZipPackage::entries() const { return state_->entries; }

// A linear, case-sensitive scan, so with duplicate names only the first is ever found.
int ZipPackage::indexOf(const QString& name) const {
    for (qsizetype i = 0; i < state_->entries.size(); ++i) {
        if (state_->entries[i].name == name) {
            return int(i);
        }
    }
    return -1;
}

qint64 ZipPackage::inflatedTotal() const { return state_->inflated; }

QByteArray ZipPackage::read(int index) {
    if (index < 0 || index >= state_->entries.size()) {
        throwZipCode(ZIP_ER_INVAL, QStringLiteral("entry %1").arg(index));
    }
    const ZipEntry& entry = state_->entries[index];
    if (!entry.isFile) {
        return {};
    }
    const ZipReadLimits& limits = state_->limits;
    // Checked before anything is allocated: the recorded size comes from the package.
    if (entry.recordedSize > limits.entryLimit ||
        entry.recordedSize > qint64(std::numeric_limits<int>::max()) - 64) {
        throw ZipLimitError(entry.name, QStringLiteral("ZIP entry %1 records %2 bytes, above the limit of %3")
                                            .arg(entry.name)
                                            .arg(entry.recordedSize)
                                            .arg(limits.entryLimit));
    }
    // Subtracting avoids overflowing the sum. For example, with passLimit 320 MiB and 300 MiB
    // already inflated, a 30 MiB entry is refused because 30 > 20.
    if (entry.recordedSize > limits.passLimit - state_->inflated) {
        throw ZipLimitError(entry.name, QStringLiteral("ZIP entry %1 would take the package past %2 inflated bytes")
                                            .arg(entry.name)
                                            .arg(limits.passLimit));
    }

    zip_file_t* file = zip_fopen_index(state_->archive, zip_uint64_t(index), 0);
    if (!file) {
        throwZip(zip_strerror(state_->archive), entry.name);
    }
    // Closes the file on every exit from here on, including each throw.
    struct FileCloser {
        zip_file_t* file;
        ~FileCloser() { zip_fclose(file); }
    } closer{file};

    QByteArray content(qsizetype(entry.recordedSize), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < content.size()) {
        const zip_int64_t n = zip_fread(file, content.data() + got, zip_uint64_t(content.size() - got));
        if (n < 0) {
            throwZip(zip_file_strerror(file), entry.name);
        }
        if (n == 0) {
            break;
        }
        got += qsizetype(n);
    }
    // Fewer bytes than recorded counts as a truncated entry.
    if (got < content.size()) {
        throwZipCode(ZIP_ER_EOF, entry.name);
    }
    // Reading on to the end makes libzip compare the CRC; anything more than recorded is refused.
    char extra = 0;
    const zip_int64_t n = zip_fread(file, &extra, 1);
    if (n < 0) {
        throwZip(zip_file_strerror(file), entry.name);
    }
    if (n > 0) {
        throw ZipLimitError(entry.name, QStringLiteral("ZIP entry %1 inflates past its recorded %2 bytes")
                                            .arg(entry.name)
                                            .arg(entry.recordedSize));
    }
    // Only a fully checked read adds to the total. A read that throws adds nothing.
    state_->inflated += got;
    return content;
}

// With nothing to replace, the source bytes come back unchanged and are not re-encoded.
QByteArray rewriteZipPackage(const QByteArray& source, const QVector<ZipReplacement>& replacements) {
    if (replacements.isEmpty()) {
        return source;
    }
    // An owned copy, because zip_close writes into the source it read from.
    ArchiveWriter writer(ownedBufferSource(source), ZIP_CHECKCONS);
    zip_t* archive = writer.archive();
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (const ZipReplacement& replacement : replacements) {
        if (replacement.index < 0 || replacement.index >= count) {
            throwZipCode(ZIP_ER_INVAL, QStringLiteral("entry %1").arg(replacement.index));
        }
        const auto index = zip_uint64_t(replacement.index);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) < 0) {
            writer.fail();
        }
        // The name is used only in error messages.
        const QString name = QString::fromUtf8(stat.name);
        // The source points into replacement.content without copying it. That works because
        // `replacements` outlives writer.close(), which is when libzip reads it.
        zip_source_t* content = zip_source_buffer(
            archive, replacement.content.isEmpty() ? nullptr : replacement.content.constData(),
            zip_uint64_t(replacement.content.size()), 0);
        if (!content) {
            writer.fail(name);
        }
        // On failure the source still belongs to us and is freed. On success the archive owns it.
        if (zip_file_replace(archive, index, content, 0) < 0) {
            zip_source_free(content);
            writer.fail(name);
        }
        // A replaced entry is always stored uncompressed, and it keeps its old modification time
        // when one was recorded.
        if (zip_set_file_compression(archive, index, ZIP_CM_STORE, 0) < 0 ||
            ((stat.valid & ZIP_STAT_MTIME) && zip_file_set_mtime(archive, index, stat.mtime, 0) < 0)) {
            writer.fail(name);
        }
    }
    return writer.close();
}

QByteArray writeZipPackage(const QVector<ZipNewEntry>& entries) {
    if (entries.isEmpty()) {
        // libzip writes nothing for an archive without entries; an empty package is its end record.
        QByteArray empty("PK\x05\x06", 4);
        // Four signature bytes followed by 18 zero bytes, 22 bytes in all.
        empty.append(18, '\0');
        return empty;
    }
    // The empty temporary passes nullptr, so no pointer into it outlives this statement.
    ArchiveWriter writer(bufferSource(QByteArray()), ZIP_CREATE | ZIP_TRUNCATE);
    zip_t* archive = writer.archive();
    const time_t mtime = fixedEntryTime();
    for (const ZipNewEntry& entry : entries) {
        // Names are written as UTF-8 and flagged as such with ZIP_FL_ENC_UTF_8.
        const QByteArray name = entry.name.toUtf8();
        zip_int64_t index = -1;
        if (entry.isFolder) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* content = zip_source_buffer(
                archive, entry.content.isEmpty() ? nullptr : entry.content.constData(),
                zip_uint64_t(entry.content.size()), 0);
            if (!content) {
                writer.fail(entry.name);
            }
            index = zip_file_add(archive, name.constData(), content, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                // A failed add leaves the source with us, so it is freed here. index stays
                // negative and fails below.
                zip_source_free(content);
            }
        }
        // Every entry gets the same fixed time. The stored flag is ignored for folders.
        if (index < 0 || zip_file_set_mtime(archive, zip_uint64_t(index), mtime, 0) < 0 ||
            (entry.stored && !entry.isFolder && zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0) < 0)) {
            writer.fail(entry.name);
        }
    }
    return writer.close();
}

}  // namespace vxlsx
