/*
 * Keeps the preferences as one JSON object in memory, which reads and writes use directly. The
 * fail flags make an access throw PreferencesError before anything changes.
 */
#include "toolkit/base/memory_preferences_store.h"

#include "toolkit/core/value_errors.h"

namespace vaylo {

// Only an object is accepted, because the store reads and writes keys of one top-level object.
void MemoryPreferencesStore::setContents(nlohmann::ordered_json contents) {
    if (!contents.is_object()) {
        throw ArgumentError("contents", "Must be a JSON object", contents.type_name());
    }
    m_document = std::move(contents);
}

const nlohmann::ordered_json& MemoryPreferencesStore::documentForRead() {
    if (m_failReads)
        throw PreferencesError("Preferences read failed");
    return m_document;
}

const nlohmann::ordered_json& MemoryPreferencesStore::documentForWrite() {
    if (m_failWrites)
        throw PreferencesError("Preferences write failed", m_failLasting);
    return m_document;
}

// The key is ignored, since the whole next document replaces the stored one. A failing write
// therefore leaves the old document as it was.
void MemoryPreferencesStore::commit(const QString&, nlohmann::ordered_json next) {
    if (m_failWrites)
        throw PreferencesError("Preferences write failed", m_failLasting);
    m_document = std::move(next);
}

}  // namespace vaylo
