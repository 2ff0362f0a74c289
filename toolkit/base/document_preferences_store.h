// The typed-value half of the JSON preferences stores: reads and writes one JSON object whose
// members are the keys. Subclasses say where the object comes from and how a changed object is
// kept (a file, memory). A write builds the changed object first and adopts it only after the
// subclass has kept it, so a failed write leaves the store as it was.
//
// Values keep their JSON types: integers and floats are distinct (1 and 1.0 are different
// types), and a string list is an array of strings.
//
// Threading: UI thread only.
#pragma once

#include "toolkit/base/preferences_store.h"

#include <nlohmann/json.hpp>

namespace vaylo {

class DocumentPreferencesStore : public PreferencesStore {
public:
    std::optional<QString> getString(const QString& key) override;
    std::optional<qint64> getInt(const QString& key) override;
    std::optional<double> getDouble(const QString& key) override;
    std::optional<bool> getBool(const QString& key) override;
    std::optional<QStringList> getStringList(const QString& key) override;
    bool containsKey(const QString& key) override;
    std::optional<QString> getJsonText(const QString& key) override;

    void setString(const QString& key, const QString& value) override;
    void setInt(const QString& key, qint64 value) override;
    // Throws PreferencesError for NaN and infinities, which JSON cannot hold.
    void setDouble(const QString& key, double value) override;
    void setBool(const QString& key, bool value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;

protected:
    // The current object; throws PreferencesError when it cannot be read.
    virtual const nlohmann::ordered_json& documentForRead() = 0;
    virtual const nlohmann::ordered_json& documentForWrite() = 0;
    // Keeps the object changed at `key` and makes it current; throws PreferencesError when the
    // change is refused.
    virtual void commit(const QString& key, nlohmann::ordered_json next) = 0;

private:
    const nlohmann::ordered_json* find(const QString& key);
    void write(const QString& key, nlohmann::ordered_json value);
};

}  // namespace vaylo
