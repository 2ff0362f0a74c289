#include "toolkit/base/preferences_store.h"

#include "toolkit/base/json_file_preferences_store.h"

namespace vaylo {
namespace {

PreferencesStore* g_installedStore = nullptr;

}  // namespace

PreferencesStore& PreferencesStore::instance() {
    if (g_installedStore)
        return *g_installedStore;
    // Created on first use, after start-up has named the application (the folder depends on it).
    static JsonFilePreferencesStore appStore;
    return appStore;
}

void PreferencesStore::setInstance(PreferencesStore* store) {
    g_installedStore = store;
}

}  // namespace vaylo
