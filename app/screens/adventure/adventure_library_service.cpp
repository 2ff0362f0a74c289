/*
 * Keeps saved places and recent destinations as compact JSON lists under preferences keys. Every
 * read and every read-modify-write is queued as a job on one SerialQueue. Each job captures the
 * store pointer, clock and arguments by value, and resolves a null store to the process-wide one
 * only when it runs. Reads skip unusable elements and stop at each list's cap. Writes rebuild the
 * whole list with the new item first and store it as one string.
 */
#include "app/screens/adventure/adventure_library_service.h"

#include "app/services/iso_date_time.h"
#include "app/services/json_text_form.h"
#include "app/services/text_cut.h"

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

// A missing or empty text gives an empty list without decoding anything.
std::vector<Json> decodeList(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return {};
    return decodeStoredObjectList(text->toStdString());
}

// An indent of -1 writes a single line, and the replace handler turns invalid UTF-8 into
// replacement characters instead of throwing.
QString compactList(const Json& list) {
    return QString::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

SerialQueue& adventureStoreQueue() {
    // Created on first use, and that first construction is thread-safe in C++11.
    static SerialQueue queue;  // lives for the whole run
    return queue;
}

Json AdventureDestination::toJson() const {
    Json json = Json::object();
    json["place_id"] = placeId.toStdString();
    json["name"] = name.toStdString();
    json["visited_at"] = formatIsoUtc(visitedAt).toStdString();
    return json;
}

AdventureDestination AdventureDestination::fromJson(const Json& object) {
    AdventureDestination destination;
    destination.placeId = QString::fromStdString(jsonMemberText(object, "place_id"));
    destination.name = QString::fromStdString(jsonMemberText(object, "name"));
    const std::optional<QDateTime> visited =
        parseIsoDateTime(QString::fromStdString(jsonMemberText(object, "visited_at")));
    // A missing or unparsable date becomes epoch 0 in UTC. A parsed one is converted, so 12:00 at
    // +02:00 is stored as 10:00 UTC.
    destination.visitedAt = visited ? visited->toUTC() : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return destination;
}

// Null arguments fall back to the system clock and the shared queue. A null store stays null until
// a job resolves it.
AdventureLibraryService::AdventureLibraryService(PreferencesStore* store, const Clock* clock,
                                                 SerialQueue* queue)
    : m_store(store),
      m_clock(clock ? clock : &Clock::system()),
      m_queue(queue ? queue : &adventureStoreQueue()) {}

PreferencesStore& AdventureLibraryService::storeOf(PreferencesStore* store) {
    return store ? *store : PreferencesStore::instance();
}

// A non-blank id wins: ("Cafe", " abc ") gives "place:abc", while ("  Old Town ", "") gives
// "name:old town". Typed names that differ only in case or padding therefore share a key.
QString AdventureLibraryService::destinationKey(const QString& name, const QString& placeId) {
    const QString id = placeId.trimmed();
    if (!id.isEmpty())
        return QStringLiteral("place:") + id;
    return QStringLiteral("name:") + name.trimmed().toLower();
}

std::vector<NearbyAdventurePlace> AdventureLibraryService::readFavorites(PreferencesStore& store) {
    std::vector<NearbyAdventurePlace> places;
    for (const Json& object : decodeList(store.getString(kFavoritesKey))) {
        NearbyAdventurePlace place = NearbyAdventurePlace::fromJson(object);
        // Entries skipped here do not count toward the 50 cap.
        if (place.placeId.isEmpty() || place.label.isEmpty())
            continue;
        places.push_back(std::move(place));
        if (places.size() == kMaxFavorites)
            break;
    }
    return places;
}

std::vector<AdventureDestination> AdventureLibraryService::readRecents(PreferencesStore& store) {
    std::vector<AdventureDestination> recents;
    for (const Json& object : decodeList(store.getString(kRecentsKey))) {
        AdventureDestination destination = AdventureDestination::fromJson(object);
        // Blank names are skipped before the cap of 6 is counted.
        if (isBlankText(destination.name))
            continue;
        recents.push_back(std::move(destination));
        if (recents.size() == kMaxRecents)
            break;
    }
    return recents;
}

QCoro::Task<std::vector<NearbyAdventurePlace>> AdventureLibraryService::favorites() {
    // Queued too, so a read never sees a change half-way.
    return m_queue->enqueue([store = m_store]() -> QCoro::Task<std::vector<NearbyAdventurePlace>> {
        co_return readFavorites(storeOf(store));
    });
}

QCoro::Task<std::vector<AdventureDestination>> AdventureLibraryService::recentDestinations() {
    return m_queue->enqueue([store = m_store]() -> QCoro::Task<std::vector<AdventureDestination>> {
        co_return readRecents(storeOf(store));
    });
}

QCoro::Task<> AdventureLibraryService::rememberDestination(QString name, QString placeId) {
    // The job holds what it needs by value: it may run after the service is gone.
    return m_queue->enqueue([store = m_store, clock = m_clock, name = std::move(name),
                             placeId = std::move(placeId)]() -> QCoro::Task<> {
        const QString n = trimmedText(name);
        if (n.isEmpty())
            co_return;
        // The old list is already capped at 6 and free of blank names.
        const std::vector<AdventureDestination> old = readRecents(storeOf(store));
        const QString key = destinationKey(n, placeId);
        Json list = Json::array();
        // The new entry goes first, with the trimmed id and the clock's current UTC time.
        list.push_back(AdventureDestination{placeId.trimmed(), n, clock->nowUtc()}.toJson());
        for (const AdventureDestination& entry : old) {
            // One new entry plus at most 5 old ones. If the old list held 6, one matching the key,
            // the other 5 fill it back to 6.
            if (list.size() == kMaxRecents)
                break;
            // The earlier entry with the same key is dropped, so a revisit moves to the front
            // instead of appearing twice.
            if (destinationKey(entry.name, entry.placeId) != key)
                list.push_back(entry.toJson());
        }
        // The whole list is replaced in a single write.
        storeOf(store).setString(kRecentsKey, compactList(list));
    });
}

QCoro::Task<bool> AdventureLibraryService::toggleFavorite(NearbyAdventurePlace place) {
    return m_queue->enqueue([store = m_store, place = std::move(place)]() -> QCoro::Task<bool> {
        // A place without a label would be dropped on the next read: refusing it here keeps the
        // heart from claiming a save that cannot last.
        if (place.placeId.isEmpty() || place.label.trimmed().isEmpty())
            co_return false;
        const std::vector<NearbyAdventurePlace> saved = readFavorites(storeOf(store));
        // Being saved is decided by placeId alone, whatever the label.
        const bool wasSaved = std::any_of(
            saved.begin(), saved.end(), [&](const auto& p) { return p.placeId == place.placeId; });
        Json list = Json::array();
        if (wasSaved) {
            // Removal keeps the order of the remaining places.
            for (const NearbyAdventurePlace& p : saved) {
                if (p.placeId != place.placeId)
                    list.push_back(p.toJson());
            }
        } else {
            // A new place goes first, followed by up to 49 older ones, so with 50 saved the oldest
            // falls off.
            list.push_back(place.toJson());
            for (const NearbyAdventurePlace& p : saved) {
                if (list.size() == kMaxFavorites)
                    break;
                list.push_back(p.toJson());
            }
        }
        storeOf(store).setString(kFavoritesKey, compactList(list));
        // True only when the place was added.
        co_return !wasSaved;
    });
}

}  // namespace vaylo
