// The theme service: which catalogue theme is active, restored from the preferences store at
// start-up and changed from the themes sheet. Listeners are told after every change.
//
// Failures of the preferences store reach the callers of initialize() and selectTheme().
// Threading: UI thread only.
#pragma once

#include "app/services/cosmetic_theme.h"
#include "toolkit/base/change_notifier.h"
#include "toolkit/base/preferences_store.h"

#include <qcoro/qcorotask.h>

namespace vaylo {

class CosmeticService : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString kSelectedThemeKey = QStringLiteral("cosmetic_selected_theme");
    static inline const QString kDefaultThemeId = QStringLiteral("classic");

    // `store` null means the process-wide store, looked up when first needed.
    explicit CosmeticService(PreferencesStore* store = nullptr, QObject* parent = nullptr);

    // The single instance of the run, created on first use.
    static CosmeticService& instance();

    static const std::vector<CosmeticTheme>& themes() { return cosmeticThemeCatalogue(); }
    // The first theme with this id, else the first theme of the catalogue.
    static const CosmeticTheme& themeById(const QString& id);

    const CosmeticTheme& activeTheme() const { return themeById(m_selectedId); }
    QString selectedThemeId() const { return activeTheme().id; }
    bool isInitialized() const { return m_initialized; }

    // Loads the stored selection (first call only) and notifies listeners. An unknown stored id
    // falls back to "classic" without rewriting the store.
    QCoro::Task<> initialize();

    // Stores `id`, then makes it active and notifies listeners. A failed write throws and leaves
    // the active theme as it was.
    QCoro::Task<bool> selectTheme(const QString& id);

private:
    PreferencesStore& store();

    PreferencesStore* m_store;
    QString m_selectedId = kDefaultThemeId;
    bool m_initialized = false;
};

}  // namespace vaylo
