// An in-memory preferences store for tests, with the same typed behaviour as the file store.
// It can be told to fail: with failing reads every get/contains throws PreferencesError; with
// failing writes every set/remove throws and changes nothing.
//
// Threading: UI thread only. Ownership: the test owns it and installs it with
// PreferencesStore::setInstance, or hands it to the code under test.
#pragma once

#include "toolkit/base/document_preferences_store.h"

namespace vaylo {

class MemoryPreferencesStore : public DocumentPreferencesStore {
public:
    MemoryPreferencesStore() = default;

    void setFailReads(bool fail) { m_failReads = fail; }
    // lasting: the failures say that trying again will not help (a read-only file).
    void setFailWrites(bool fail, bool lasting = false) {
        m_failWrites = fail;
        m_failLasting = lasting;
    }

    // The stored object as it would be written to the file; settable to seed raw values.
    const nlohmann::ordered_json& contents() const { return m_document; }
    void setContents(nlohmann::ordered_json contents);

protected:
    const nlohmann::ordered_json& documentForRead() override;
    const nlohmann::ordered_json& documentForWrite() override;
    void commit(const QString& key, nlohmann::ordered_json next) override;

private:
    nlohmann::ordered_json m_document = nlohmann::ordered_json::object();
    bool m_failReads = false;
    bool m_failWrites = false;
    bool m_failLasting = false;
};

}  // namespace vaylo
