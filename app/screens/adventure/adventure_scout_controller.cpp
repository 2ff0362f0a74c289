/*
 * Drives the city scout screen: the location field's debounced suggestions, the picked destination
 * and its nearby places, the saved tuning and favourites, and the run that builds and opens the
 * wheel. A lifetime token guards each coroutine so that it writes nothing once the controller is
 * gone. Location lookups also carry a run token, and a result is dropped when newer typing has
 * started another run. Every state change ends in notifyListeners. The hooks let the screen show
 * messages, play the reveal, open the wheel and open maps, and each hook may be left empty.
 */
#include "app/screens/adventure/adventure_scout_controller.h"

#include "app/data/adventure_pick.h"
#include "app/screens/adventure/adventure_maps.h"
#include "app/services/text_cut.h"
#include "toolkit/base/fire_and_forget.h"

#include <QDateTime>
#include <QPointer>
#include <QRandomGenerator>
#include <QScopeGuard>

#include "toolkit/core/debug_log.h"
#include "toolkit/core/seeded_random.h"

#include <algorithm>

namespace vaylo {
namespace {

// The destination quoted in the notice under the field, set apart so that it cannot turn the
// sentence around; an empty one is not quoted at all.
std::optional<QString> manualReadyNotice(const QString& opening, const QString& destination) {
    // An empty destination gives no notice at all.
    if (destination.isEmpty())
        return std::nullopt;
    return opening + QStringLiteral("\u201C") + isolatedText(destination) +
           QStringLiteral("\u201D is still ready as a manual destination.");
}

}  // namespace

AdventureScoutController::AdventureScoutController(AdventureScoutHooks hooks,
                                                   AdventurePlaceService& places,
                                                   AdventureLibraryService& library,
                                                   const AdventurePreferenceService& preferences,
                                                   Scheduler& scheduler, QObject* parent)
    : ChangeNotifier(parent),
      m_hooks(std::move(hooks)),
      m_places(&places),
      m_library(&library),
      m_preferences(&preferences),
      m_scheduler(&scheduler),
      m_sessionToken(newSessionToken()) {}

AdventureScoutController::~AdventureScoutController() {
    // Ending the lifetime first makes any coroutine still waiting see that the controller is gone
    // before the debounce timer is cancelled.
    m_lifetime.end();
    cancelDebounce();
}

QStringList AdventureScoutController::preferredTags() const {
    return vaylo::preferredTags(m_vibe, m_company);
}

AdventureScoutPreferences AdventureScoutController::scoutPreferences() const {
    return {QLatin1String(vibeInfo(m_vibe).name), QLatin1String(companyInfo(m_company).name),
            m_wildness};
}

double AdventureScoutController::localShareFor(int wildness) {
    // Out-of-range levels are clamped first. Level 0 puts up to 8 places ahead of catalogue names,
    // level 1 up to 6 and level 2 up to 4.
    switch (std::clamp(wildness, 0, 2)) {
        case 0:
            return 1.0;
        case 1:
            return 0.75;
        default:
            return 0.5;
    }
}

QString AdventureScoutController::newSessionToken() {
    // Milliseconds times 1000, a dash, then a random 32-bit number, which keeps tokens made in the
    // same millisecond apart.
    return QString::number(QDateTime::currentMSecsSinceEpoch() * 1000) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate());
}

bool AdventureScoutController::feelsGardenish(const QString& destination) {
    const QString d = destination.toLower();
    return d.contains(QLatin1String("japan")) || d.contains(QLatin1String("kyoto")) ||
           d.contains(QLatin1String("tokyo")) || d.contains(QLatin1String("san francisco")) ||
           d == QLatin1String("sf");
}

std::vector<NearbyAdventurePlace> AdventureScoutController::rankNearby(
    std::vector<NearbyAdventurePlace> places, const QStringList& tags) {
    if (tags.isEmpty())
        return places;
    auto score = [&tags](const NearbyAdventurePlace& place) {
        // A place scores one point for each tag found in its lower-cased category and label, with
        // underscores read as spaces, so "kid_friendly" matches "kid friendly".
        const QString text = (place.category + QLatin1Char(' ') + place.label).toLower();
        int s = 0;
        for (QString tag : tags) {
            if (text.contains(tag.replace(QLatin1Char('_'), QLatin1Char(' '))))
                ++s;
        }
        return s;
    };
    // A stable sort, so places with equal scores keep the order the service gave.
    std::stable_sort(places.begin(), places.end(),
                     [&](const auto& a, const auto& b) { return score(a) > score(b); });
    return places;
}

bool AdventureScoutController::selectedIdIs(const QString& placeId) const {
    return m_selectedPlace && m_selectedPlace->placeId == placeId;
}

void AdventureScoutController::cancelDebounce() {
    // A zero id means no debounce is pending.
    if (m_debounce) {
        m_scheduler->cancel(m_debounce);
        m_debounce = 0;
    }
}

QCoro::Task<> AdventureScoutController::loadLibrary() {
    const LifetimeGuard::Token alive = m_lifetime.token();
    try {
        // All three tasks are created before any is awaited. If any of them fails, the screen
        // keeps its previous state.
        auto recentsTask = m_library->recentDestinations();
        auto favoritesTask = m_library->favorites();
        auto preferencesTask = m_preferences->read();
        std::vector<AdventureDestination> recents = co_await recentsTask;
        std::vector<NearbyAdventurePlace> favorites = co_await favoritesTask;
        const AdventureScoutPreferences preferences = co_await preferencesTask;
        if (!alive)
            co_return;
        m_recents = std::move(recents);
        m_favoriteIds.clear();
        for (const NearbyAdventurePlace& place : favorites)
            m_favoriteIds.insert(place.placeId);
        m_vibe = vibeNamed(preferences.vibe);
        m_company = companyNamed(preferences.company);
        // Stored tuning is mapped back to enums, so unknown names fall back to surprise and
        // anyone.
        m_wildness = std::clamp(preferences.wildness, 0, 2);
        notifyListeners();
    } catch (const std::exception&) {
        // The screen keeps what it showed.
        debugPrint("[Adventure] Could not load saved places and tuning: " +
                   describe(std::current_exception()));
    }
}

void AdventureScoutController::onLocationChanged(const QString& text) {
    m_locationText = text;
    // Starting a run makes the tokens of earlier lookups stale, so their results are ignored.
    const RunGuard::Token run = m_lookups.beginRun();
    const QString trimmed = trimmedText(text);
    // Typing anything other than the picked place's name drops the pick and its places.
    if (!m_selectedPlace || m_selectedPlace->mainText != trimmed) {
        m_selectedPlace.reset();
        m_nearbyPlaces.clear();
    }
    cancelDebounce();
    // Three or more trimmed characters start a lookup after kDebounceMs; each keystroke restarts
    // the wait. Shorter text clears the suggestions at once.
    if (trimmed.size() >= 3) {
        m_debounce = m_scheduler->scheduleAfter(
            kDebounceMs,
            [this, text, run] {
                m_debounce = 0;
                fireAndForget(lookUpSuggestions(text, run), "AdventureSuggestions");
            },
            this);
    } else {
        m_suggestions.clear();
        m_searchNotice.reset();
        m_suggestionsOffline = false;
        m_loadingSuggestions = false;
    }
    notifyListeners();
}

QCoro::Task<> AdventureScoutController::lookUpSuggestions(QString text, RunGuard::Token run) {
    if (!run)
        co_return;
    m_loadingSuggestions = true;
    m_searchNotice.reset();
    notifyListeners();
    const QString t = trimmedText(text);
    // A result counts only while its run is still the latest and the field still holds the same
    // trimmed text.
    auto current = [&] { return run && trimmedText(m_locationText) == t; };
    try {
        auto lookup = m_places->autocomplete(text, m_sessionToken);
        std::vector<AdventurePlaceSuggestion> rows = co_await lookup;
        if (current()) {
            m_suggestions = std::move(rows);
            m_suggestionsOffline = false;
            // No rows and a failed lookup both leave a notice offering the typed text as a manual
            // destination.
            if (m_suggestions.empty())
                m_searchNotice = manualReadyNotice(QStringLiteral("No live match found. "), t);
            else
                m_searchNotice.reset();
        }
    } catch (const std::exception&) {
        if (current()) {
            m_suggestions.clear();
            m_suggestionsOffline = true;
            m_searchNotice =
                manualReadyNotice(QStringLiteral("Live place suggestions are offline. "), t);
        }
    }
    // The loading flag is cleared only by the current run, so a stale run cannot hide a newer
    // lookup's spinner.
    if (run) {
        m_loadingSuggestions = false;
        notifyListeners();
    }
}

void AdventureScoutController::clearLocation() {
    cancelDebounce();
    // Ending the run makes any lookup still in flight drop its result.
    m_lookups.endRun();
    m_locationText.clear();
    m_selectedPlace.reset();
    m_suggestions.clear();
    m_nearbyPlaces.clear();
    m_searchNotice.reset();
    m_suggestionsOffline = false;
    m_loadingSuggestions = false;
    // Tells the view to replace the field's text. Setting m_locationText alone does not change
    // what the field shows.
    emit locationTextReplaced(QString());
    notifyListeners();
}

void AdventureScoutController::selectPlace(const AdventurePlaceSuggestion& suggestion) {
    m_locationText = suggestion.mainText;
    emit locationTextReplaced(suggestion.mainText);
    m_selectedPlace = suggestion;
    m_suggestions.clear();
    m_searchNotice.reset();
    m_suggestionsOffline = false;
    notifyListeners();
    fireAndForget(scoutNearby(suggestion), "AdventureNearby");
}

void AdventureScoutController::useRecentDestination(const AdventureDestination& destination) {
    // A recent destination is treated as a picked suggestion with no secondary text, which starts
    // a nearby scout.
    selectPlace({destination.placeId, destination.name, QString()});
}

QCoro::Task<> AdventureScoutController::scoutNearby(AdventurePlaceSuggestion place) {
    const LifetimeGuard::Token alive = m_lifetime.token();
    m_scoutingNearby = true;
    m_nearbyPlaces.clear();
    notifyListeners();
    try {
        auto lookup = m_places->nearbyAdventures(place.placeId, m_sessionToken, scoutPreferences());
        std::vector<NearbyAdventurePlace> places = co_await lookup;
        // A scout that finishes after the user picked another place changes nothing, and leaves
        // the spinner to the newer scout.
        if (alive && selectedIdIs(place.placeId))
            m_nearbyPlaces = std::move(places);
    } catch (const std::exception&) {
        // No places: the wheel gets catalogue names only.
    }
    if (alive && selectedIdIs(place.placeId)) {
        m_scoutingNearby = false;
        notifyListeners();
    }
}

void AdventureScoutController::saveScoutPreferences() {
    fireAndForget(m_preferences->save(scoutPreferences()), "AdventureTuning");
}

void AdventureScoutController::setVibe(AdventureVibe vibe) {
    m_vibe = vibe;
    notifyListeners();
    saveScoutPreferences();
    // Vibe and company are sent with the nearby lookup, so changing them scouts the pick again.
    if (m_selectedPlace)
        fireAndForget(scoutNearby(*m_selectedPlace), "AdventureNearby");
}

void AdventureScoutController::setCompany(AdventureCompany company) {
    m_company = company;
    notifyListeners();
    saveScoutPreferences();
    if (m_selectedPlace)
        fireAndForget(scoutNearby(*m_selectedPlace), "AdventureNearby");
}

void AdventureScoutController::setWildness(int wildness) {
    // The fate level only changes the blend share, so no new scout is needed.
    m_wildness = std::clamp(wildness, 0, 2);
    notifyListeners();
    saveScoutPreferences();
}

QCoro::Task<> AdventureScoutController::toggleFavorite(NearbyAdventurePlace place) {
    const LifetimeGuard::Token alive = m_lifetime.token();
    const QString id = place.placeId;
    auto toggle = m_library->toggleFavorite(std::move(place));
    // A failed toggle is not caught here, so the favourite set stays as it was and the error
    // reaches the caller.
    const bool saved = co_await toggle;
    if (!alive)
        co_return;
    if (saved)
        m_favoriteIds.insert(id);
    else
        m_favoriteIds.remove(id);
    notifyListeners();
}

QCoro::Task<> AdventureScoutController::findAndSpin() {
    // Only one run at a time; a second press returns at once.
    if (m_finding)
        co_return;  // Enter or a second press while a run is under way
    const QString d = trimmedText(m_locationText);
    if (d.isEmpty()) {
        if (m_hooks.showMessage)
            m_hooks.showMessage(kPleaseEnterCity);
        co_return;
    }
    const LifetimeGuard::Token alive = m_lifetime.token();
    m_finding = true;
    notifyListeners();
    // Whatever happens below, the button never stays on "SCOUTING...".
    auto reset = qScopeGuard([this, alive] {
        // After normal completion m_finding is already false, so the guard only acts on the early
        // returns and on failures.
        if (alive && m_finding) {
            m_finding = false;
            notifyListeners();
        }
    });

    std::vector<std::string> tags;
    for (const QString& tag : preferredTags())
        tags.push_back(tag.toStdString());
    SeededRandom random(QRandomGenerator::global()->generate64());
    QStringList curated;
    for (const std::string& name : pickActivitiesForLocation(d.toStdString(), tags, random))
        curated.push_back(QString::fromStdString(name));

    std::vector<NearbyAdventurePlace> nearby = m_nearbyPlaces;
    const std::optional<AdventurePlaceSuggestion> selected = m_selectedPlace;
    // Places already scouted for the pick are reused; one lookup is tried only when there are
    // none.
    if (selected && nearby.empty()) {
        try {
            auto lookup =
                m_places->nearbyAdventures(selected->placeId, m_sessionToken, scoutPreferences());
            nearby = co_await lookup;
        } catch (const std::exception&) {
            // No places, as when the pick's own lookup failed: catalogue names only.
            nearby.clear();
        }
        if (!alive)
            co_return;
    }

    const std::vector<NearbyAdventurePlace> ranked = rankNearby(std::move(nearby), preferredTags());
    // Catalogue names are first filtered by local evidence, then blended with the ranked places by
    // the share for the current fate level.
    curated = refineCuratedAdventureChoices(curated, d, ranked);
    const QStringList options = blendAdventureChoices(curated, ranked, localShareFor(m_wildness));
    QHash<QString, QString> links;
    // Links are keyed by lower-case label so the winner, as it appears on the wheel, can find its
    // maps link; later places with the same label replace earlier ones.
    for (const NearbyAdventurePlace& place : ranked)
        links.insert(place.label.toLower(), place.googleMapsUri);

    try {
        auto remember = m_library->rememberDestination(d, selected ? selected->placeId : QString());
        co_await remember;
    } catch (const std::exception&) {
        // Not being remembered must not cost the user the wheel.
        debugPrint("[Adventure] Could not remember the destination: " +
                   describe(std::current_exception()));
    }
    if (!alive)
        co_return;

    // The library is reloaded so the destination just remembered shows among the recents.
    fireAndForget(loadLibrary(), "AdventureLibrary");
    m_finding = false;
    notifyListeners();
    if (m_hooks.playReveal)
        m_hooks.playReveal(feelsGardenish(d));
    if (m_hooks.openWheel) {
        AdventureWheelRequest request;
        request.options = options;
        request.shareSubtitle = d;
        // The callback checks the lifetime token, because the wheel can outlive the controller.
        request.onAcceptWinner = [this, alive, d, links](const QString& winner) {
            if (alive)
                openMap(d, winner, links.value(winner.toLower()));
        };
        m_hooks.openWheel(std::move(request));
    }
    if (alive)
        m_sessionToken = newSessionToken();
}

void AdventureScoutController::openMap(const QString& destination, const QString& winner,
                                       const QString& link) {
    // With no openAddress hook, accepting a winner does nothing.
    if (m_hooks.openAddress)
        m_hooks.openAddress(adventureMapsAddress(winner, destination, link), kUnableToOpenMaps);
}

}  // namespace vaylo
