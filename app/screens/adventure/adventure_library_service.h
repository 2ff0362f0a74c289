// The scout's saved places ("adventure_favorite_places_v1", at most 50, most recently saved first)
// and recent destinations ("adventure_recent_destinations_v1", at most 6, most recent first), each
// a compact JSON list under its preferences key.
//
// Reads are lenient: a missing or undecodable text reads as empty, elements that are not objects
// or lack what identifies them are skipped, and from a list that was cut short or damaged every
// element that still parses is kept. Each read-modify-write runs on one serial queue shared by
// the scout's stores, so two overlapping changes never drop each other. Store failures reach the
// caller.
//
// Threading: UI thread only. Ownership: the store, clock and queue must outlive the service.
#pragma once

#include "app/screens/adventure/adventure_places.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/base/serial_queue.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <vector>

namespace vaylo {

// The queue on which the scout's stores (saved places, recents, guestbook) make their changes.
SerialQueue& adventureStoreQueue();

struct AdventureDestination {
    QString placeId;  // empty when typed by hand
    QString name;
    QDateTime visitedAt;  // UTC

    bool operator==(const AdventureDestination&) const = default;

    nlohmann::ordered_json toJson() const;
    // Texts from any value ("" when missing or null); a bad "visited_at" reads as the epoch.
    static AdventureDestination fromJson(const nlohmann::ordered_json& object);
};

class AdventureLibraryService {
public:
    static inline const QString kFavoritesKey = QStringLiteral("adventure_favorite_places_v1");
    static inline const QString kRecentsKey = QStringLiteral("adventure_recent_destinations_v1");
    static constexpr std::size_t kMaxFavorites = 50;
    static constexpr std::size_t kMaxRecents = 6;

    // Nulls: the process-wide store, system clock and adventureStoreQueue().
    explicit AdventureLibraryService(PreferencesStore* store = nullptr,
                                     const Clock* clock = nullptr, SerialQueue* queue = nullptr);

    QCoro::Task<std::vector<NearbyAdventurePlace>> favorites();
    QCoro::Task<std::vector<AdventureDestination>> recentDestinations();
    // Puts the destination first (replacing one of the same key); a blank name writes nothing.
    QCoro::Task<> rememberDestination(QString name, QString placeId);
    // True when the place is saved afterwards. A place without id, or without a label (it could
    // never be read back), is refused: false, nothing written.
    QCoro::Task<bool> toggleFavorite(NearbyAdventurePlace place);

    // "place:<id>" when the trimmed id is not empty, else "name:<trimmed lower-case name>".
    static QString destinationKey(const QString& name, const QString& placeId);

private:
    static PreferencesStore& storeOf(PreferencesStore* store);
    static std::vector<NearbyAdventurePlace> readFavorites(PreferencesStore& store);
    static std::vector<AdventureDestination> readRecents(PreferencesStore& store);

    PreferencesStore* m_store;
    const Clock* m_clock;
    SerialQueue* m_queue;
};

}  // namespace vaylo
