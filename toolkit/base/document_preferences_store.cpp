/*
 * Implements the typed getters and setters over one JSON object supplied by the subclass. Every
 * getter goes through find(), which looks the key up in documentForRead() and yields null when
 * absent; a value of the wrong JSON type reads as empty rather than converted. Every setter builds
 * a full copy from documentForWrite(), changes the one key, and passes it to commit(), so the
 * subclass decides whether it becomes current.
 */
#include "toolkit/base/document_preferences_store.h"

#include <cmath>
#include <limits>

namespace vaylo {
namespace {

using nlohmann::ordered_json;

// Member names are the key's UTF-8 text.
std::string keyOf(const QString& key) {
    return key.toStdString();
}

}  // namespace

const ordered_json* DocumentPreferencesStore::find(const QString& key) {
    const ordered_json& doc = documentForRead();
    const auto it = doc.find(keyOf(key));
    return it == doc.end() ? nullptr : &*it;
}

std::optional<QString> DocumentPreferencesStore::getString(const QString& key) {
    const ordered_json* value = find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<qint64> DocumentPreferencesStore::getInt(const QString& key) {
    const ordered_json* value = find(key);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // Integers above qint64's range, such as 2^63 stored unsigned, read as absent rather than
    // wrapping to a negative number.
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    return value->get<qint64>();
}

std::optional<double> DocumentPreferencesStore::getDouble(const QString& key) {
    const ordered_json* value = find(key);
    // Only floats count: a stored integer 3 makes getDouble return nothing, in keeping with the
    // distinct types.
    if (!value || !value->is_number_float())
        return std::nullopt;
    return value->get<double>();
}

std::optional<bool> DocumentPreferencesStore::getBool(const QString& key) {
    const ordered_json* value = find(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<QStringList> DocumentPreferencesStore::getStringList(const QString& key) {
    const ordered_json* value = find(key);
    if (!value || !value->is_array())
        return std::nullopt;
    QStringList list;
    list.reserve(static_cast<qsizetype>(value->size()));
    for (const auto& item : *value) {
        // One non-string element makes the whole list absent, not a shortened list.
        if (!item.is_string())
            return std::nullopt;
        list.append(QString::fromStdString(item.get_ref<const std::string&>()));
    }
    return list;
}

bool DocumentPreferencesStore::containsKey(const QString& key) {
    return find(key) != nullptr;
}

std::optional<QString> DocumentPreferencesStore::getJsonText(const QString& key) {
    const ordered_json* value = find(key);
    if (!value)
        return std::nullopt;
    // Compact dump; invalid UTF-8 in strings is replaced instead of throwing.
    return QString::fromStdString(
        value->dump(-1, ' ', false, ordered_json::error_handler_t::replace));
}

void DocumentPreferencesStore::setString(const QString& key, const QString& value) {
    write(key, value.toStdString());
}

void DocumentPreferencesStore::setInt(const QString& key, qint64 value) {
    write(key, static_cast<std::int64_t>(value));
}

void DocumentPreferencesStore::setDouble(const QString& key, double value) {
    // Checked before write() so a rejected value never reaches the copy or commit().
    if (!std::isfinite(value)) {
        throw PreferencesError("Preferences cannot store a non-finite number under \"" +
                               keyOf(key) + "\"");
    }
    write(key, value);
}

void DocumentPreferencesStore::setBool(const QString& key, bool value) {
    write(key, value);
}

void DocumentPreferencesStore::setStringList(const QString& key, const QStringList& value) {
    ordered_json list = ordered_json::array();
    for (const QString& item : value)
        list.push_back(item.toStdString());
    write(key, std::move(list));
}

void DocumentPreferencesStore::remove(const QString& key) {
    ordered_json next = documentForWrite();
    // Removing a missing key changes nothing, so commit() is not called.
    if (next.erase(keyOf(key)) == 0)
        return;
    commit(key, std::move(next));
}

void DocumentPreferencesStore::write(const QString& key, ordered_json value) {
    // A copy, not a reference: the current object stays untouched if commit() throws.
    ordered_json next = documentForWrite();
    next[keyOf(key)] = std::move(value);
    commit(key, std::move(next));
}

}  // namespace vaylo
