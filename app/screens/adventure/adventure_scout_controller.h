// The city scout's state and actions, kept apart from its view so the whole flow runs in tests
// without a window: destination edits with debounced suggestion lookups, picking a suggestion or
// a recent destination, the tuning, hearts, and FIND ADVENTURE (pick catalogue names for the
// destination, keep those the place gives evidence for, blend them with nearby places, remember
// the destination, open the wheel). The accepted winner opens a maps search.
//
// Every step after a wait checks that the controller still exists (its screen closed otherwise)
// and, for lookups, that no newer edit, clear or selection came in between.
//
// Ownership: the screen owns the controller; the services and callbacks it is given must outlive
// it. Threading: UI thread only.
#pragma once

#include "app/screens/adventure/adventure_guestbook_service.h"
#include "app/screens/adventure/adventure_library_service.h"
#include "app/screens/adventure/adventure_places.h"
#include "app/screens/adventure/adventure_preferences.h"
#include "toolkit/base/change_notifier.h"
#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/scheduler.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace vaylo {

// What the scout hands to the wheel it opens.
struct AdventureWheelRequest {
    QStringList options;
    QString decisionType = QStringLiteral("adventure");
    QString title = QStringLiteral("Adventure Pick");
    QString shareSubtitle;
    // Called with the winner the user accepted.
    std::function<void(const QString& winner)> onAcceptWinner;
};

struct AdventureScoutHooks {
    // Pushes the wheel (not awaited).
    std::function<void(AdventureWheelRequest)> openWheel;
    // Opens an address in the browser; shows `failureMessage` when it did not open.
    std::function<void(const QString& address, const QString& failureMessage)> openAddress;
    std::function<void(const QString& message)> showMessage;
    std::function<void(bool garden)> playReveal;
};

inline const QString kPleaseEnterCity = QStringLiteral("Please enter a City");
inline const QString kUnableToOpenMaps = QStringLiteral("Unable to open maps");

class AdventureScoutController : public ChangeNotifier {
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 450;

    // The services and the scheduler (the search's debounce) are the owner's and outlive the
    // controller.
    AdventureScoutController(AdventureScoutHooks hooks, AdventurePlaceService& places,
                             AdventureLibraryService& library,
                             const AdventurePreferenceService& preferences, Scheduler& scheduler,
                             QObject* parent = nullptr);
    ~AdventureScoutController() override;

    // --- state read by the view
    const QString& locationText() const { return m_locationText; }
    const std::vector<AdventurePlaceSuggestion>& suggestions() const { return m_suggestions; }
    const std::optional<QString>& searchNotice() const { return m_searchNotice; }
    bool suggestionsOffline() const { return m_suggestionsOffline; }
    const std::optional<AdventurePlaceSuggestion>& selectedPlace() const { return m_selectedPlace; }
    const std::vector<NearbyAdventurePlace>& nearbyPlaces() const { return m_nearbyPlaces; }
    bool loadingSuggestions() const { return m_loadingSuggestions; }
    bool scoutingNearby() const { return m_scoutingNearby; }
    bool finding() const { return m_finding; }
    const std::vector<AdventureDestination>& recentDestinations() const { return m_recents; }
    const QSet<QString>& favoriteIds() const { return m_favoriteIds; }
    AdventureVibe vibe() const { return m_vibe; }
    AdventureCompany company() const { return m_company; }
    int wildness() const { return m_wildness; }
    QStringList preferredTags() const;
    AdventureScoutPreferences scoutPreferences() const;
    // 1.0, 0.75, 0.5 for LOCAL, MIX, WILD.
    static double localShareFor(int wildness);
    AdventureLibraryService& library() { return *m_library; }

    // --- actions
    QCoro::Task<> loadLibrary();
    // The destination field's text changed by an edit.
    void onLocationChanged(const QString& text);
    void clearLocation();
    void selectPlace(const AdventurePlaceSuggestion& suggestion);
    void useRecentDestination(const AdventureDestination& destination);
    void setVibe(AdventureVibe vibe);
    void setCompany(AdventureCompany company);
    void setWildness(int wildness);
    QCoro::Task<> toggleFavorite(NearbyAdventurePlace place);
    // FIND ADVENTURE and Enter; does nothing while a run is under way.
    QCoro::Task<> findAndSpin();
    void openMap(const QString& destination, const QString& winner, const QString& link);

    // Places sorted by how many preferred tags their category and label mention (stable).
    static std::vector<NearbyAdventurePlace> rankNearby(std::vector<NearbyAdventurePlace> places,
                                                        const QStringList& tags);
    static bool feelsGardenish(const QString& destination);
    static QString newSessionToken();

signals:
    // The field must show this text (a pick, a clear); not an edit.
    void locationTextReplaced(const QString& text);

private:
    QCoro::Task<> lookUpSuggestions(QString text, RunGuard::Token run);
    QCoro::Task<> scoutNearby(AdventurePlaceSuggestion place);
    void saveScoutPreferences();
    void cancelDebounce();
    bool selectedIdIs(const QString& placeId) const;

    AdventureScoutHooks m_hooks;
    AdventurePlaceService* m_places;
    AdventureLibraryService* m_library;
    const AdventurePreferenceService* m_preferences;
    Scheduler* m_scheduler;

    QString m_locationText;
    Scheduler::TimerId m_debounce = 0;
    // Ended first thing in the destructor; runs lapse with it.
    LifetimeGuard m_lifetime;
    RunGuard m_lookups{m_lifetime};  // a newer edit or a cleared field drops an older lookup
    std::vector<AdventurePlaceSuggestion> m_suggestions;
    std::optional<QString> m_searchNotice;
    bool m_suggestionsOffline = false;
    std::optional<AdventurePlaceSuggestion> m_selectedPlace;
    std::vector<NearbyAdventurePlace> m_nearbyPlaces;
    bool m_loadingSuggestions = false;
    bool m_scoutingNearby = false;
    bool m_finding = false;
    QString m_sessionToken;
    std::vector<AdventureDestination> m_recents;
    QSet<QString> m_favoriteIds;
    AdventureVibe m_vibe = AdventureVibe::surprise;
    AdventureCompany m_company = AdventureCompany::anyone;
    int m_wildness = 1;
};

}  // namespace vaylo
