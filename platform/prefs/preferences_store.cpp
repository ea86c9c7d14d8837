/*
 * Keeps typed preferences in a JSON object read from the file once, at construction, and served
 * from memory after that. Each setter copies the current values, changes the copy and passes it to
 * commit(). commit() writes the copy through a QSaveFile. Only after the file is committed does
 * the copy replace values_, so a write that throws leaves both the file and the in-memory values
 * as they were.
 */
#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>

#include "platform/prefs/preferences_error.h"

namespace vprefs {

namespace {

// A file that cannot be opened, is not valid JSON or does not hold an object gives an empty
// object, with no error, so the store starts empty and leaves the file alone until the next
// commit.
QJsonObject readValues(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return {};
    }
    return doc.object();
}

// systemError is 0 when no error number is known; it is turned into the refusal the thrown error
// carries.
[[noreturn]] void throwWriteError(const QString& path, const QString& reason,
                                  int systemError = 0) {
    throw PreferencesError(QStringLiteral("Could not write the preferences file %1: %2")
                               .arg(QDir::toNativeSeparators(path), reason),
                           vasync::writeRefusalOf(systemError));
}

}  // namespace

PreferencesStore::PreferencesStore() : PreferencesStore(defaultFilePath()) {}

PreferencesStore::PreferencesStore(QString filePath)
    : filePath_(std::move(filePath)), values_(readValues(filePath_)) {}

QString PreferencesStore::defaultFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QString::fromLatin1(kFileName));
}

// A missing key gives an undefined QJsonValue, which fails the type test like any value of another
// kind and so reads as absent.
std::optional<QString> PreferencesStore::getString(const QString& key) const {
    const QJsonValue value = values_.value(key);
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const {
    const QJsonValue value = values_.value(key);
    if (!value.isBool()) {
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const {
    const QJsonValue value = values_.value(key);
    // toInteger gives its default for a fraction or a number out of range: two defaults tell.
    const qint64 value0 = value.toInteger(0);
    if (value0 != value.toInteger(1)) {
        return std::nullopt;
    }
    return value0;
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const {
    const QJsonValue value = values_.value(key);
    if (!value.isArray()) {
        return std::nullopt;
    }
    QStringList list;
    // A single non-string element, as in ["a", 1], makes the whole list read as absent.
    for (const QJsonValue item : value.toArray()) {
        if (!item.isString()) {
            return std::nullopt;
        }
        list.append(item.toString());
    }
    return list;
}

bool PreferencesStore::containsKey(const QString& key) const {
    return values_.contains(key);
}

QStringList PreferencesStore::keys() const {
    return values_.keys();
}

void PreferencesStore::setString(const QString& key, const QString& value) {
    // The change is made to a copy; values_ keeps the old contents until commit() has written the
    // file.
    QJsonObject next = values_;
    next.insert(key, value);
    commit(std::move(next));
}

void PreferencesStore::setBool(const QString& key, bool value) {
    QJsonObject next = values_;
    next.insert(key, value);
    commit(std::move(next));
}

void PreferencesStore::setInt(const QString& key, qint64 value) {
    QJsonObject next = values_;
    next.insert(key, QJsonValue(value));
    commit(std::move(next));
}

void PreferencesStore::setStringList(const QString& key, const QStringList& value) {
    QJsonObject next = values_;
    next.insert(key, QJsonArray::fromStringList(value));
    commit(std::move(next));
}

void PreferencesStore::remove(const QString& key) {
    // Removing a key that is not there writes nothing, so it cannot fail or create the file.
    if (!values_.contains(key)) {
        return;
    }
    QJsonObject next = values_;
    next.remove(key);
    commit(std::move(next));
}

void PreferencesStore::clear() {
    commit(QJsonObject());
}

void PreferencesStore::commit(QJsonObject values) {
    const QString folder = QFileInfo(filePath_).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        throwWriteError(
            filePath_,
            QStringLiteral("cannot create the folder %1").arg(QDir::toNativeSeparators(folder)));
    }
    QSaveFile file(filePath_);
    // Unbuffered: a write cut short (a full disk, the file-size limit) is seen by write() itself;
    // through the buffer the short write was lost and the cut file committed over the old one.
    // errno is cleared before each call so that a failure the system did not report reads as 0.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int systemError = vasync::lastSystemError();
        throwWriteError(filePath_, file.errorString(), systemError);
    }
    const QByteArray bytes = QJsonDocument(values).toJson(QJsonDocument::Indented);
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int systemError = vasync::lastSystemError();
        const QString reason = file.errorString();
        // Throwing the temporary file away leaves the old preferences file as it was.
        file.cancelWriting();
        throwWriteError(filePath_, reason, systemError);
    }
    errno = 0;
    // The write becomes visible only here, when the saved file replaces the old one; a failure
    // keeps the old file.
    if (!file.commit()) {
        const int systemError = vasync::lastSystemError();
        throwWriteError(filePath_, file.errorString(), systemError);
    }
    values_ = std::move(values);
}

}  // namespace vprefs
