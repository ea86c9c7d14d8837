#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace vprefs {

// A typed key-value store kept in one JSON file. The file is read once, when the store is made,
// and written atomically at every change, so one store should own its file. A value of another
// kind than the one asked for reads as absent. A missing, unreadable or corrupt file reads as
// empty and stays untouched until the next change. A failed write throws PreferencesError and
// leaves both the file and the store as they were. UI thread only.
class PreferencesStore {
  public:
    static constexpr const char* kFileName = "velmora_prefs.json";

    // The file in the application-support folder.
    PreferencesStore();
    explicit PreferencesStore(QString filePath);

    static QString defaultFilePath();
    const QString& filePath() const { return filePath_; }

    std::optional<QString> getString(const QString& key) const;
    std::optional<bool> getBool(const QString& key) const;
    std::optional<qint64> getInt(const QString& key) const;
    std::optional<QStringList> getStringList(const QString& key) const;
    bool containsKey(const QString& key) const;
    QStringList keys() const;

    void setString(const QString& key, const QString& value);
    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    void setStringList(const QString& key, const QStringList& value);
    void remove(const QString& key);
    void clear();

  private:
    void commit(QJsonObject values);

    QString filePath_;
    QJsonObject values_;
};

}  // namespace vprefs
