#include "app/services/cosmetic_service.h"

namespace vaylo {

CosmeticService::CosmeticService(PreferencesStore* store, QObject* parent)
    : ChangeNotifier(parent), m_store(store) {}

CosmeticService& CosmeticService::instance() {
    static CosmeticService* service = new CosmeticService();  // lives for the whole run
    return *service;
}

const CosmeticTheme& CosmeticService::themeById(const QString& id) {
    const auto& all = themes();
    for (const CosmeticTheme& theme : all) {
        if (theme.id == id)
            return theme;
    }
    return all.front();
}

PreferencesStore& CosmeticService::store() {
    return m_store ? *m_store : PreferencesStore::instance();
}

QCoro::Task<> CosmeticService::initialize() {
    if (m_initialized)
        co_return;
    const std::optional<QString> stored = store().getString(kSelectedThemeKey);
    QString id = stored.value_or(kDefaultThemeId);
    if (themeById(id).id != id)
        id = kDefaultThemeId;
    m_selectedId = id;
    m_initialized = true;
    notifyListeners();
}

QCoro::Task<bool> CosmeticService::selectTheme(const QString& id) {
    // Write before switching: a failed write must not leave a selection that the next start
    // would not restore.
    store().setString(kSelectedThemeKey, id);
    m_selectedId = id;
    notifyListeners();
    co_return true;
}

}  // namespace vaylo
