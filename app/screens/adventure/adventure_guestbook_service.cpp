/*
 * Keeps the guestbook as one JSON array string in the preferences store and serves it by place.
 * Every public operation is queued on the serial queue and reads the list again through readAll.
 * readAll turns each stored object into an entry through fromJson, recomputes malformed ids with
 * stableEntryId and writes a repaired list back through writeAll. Notes are matched to a
 * destination by placeKey, so a place without an id is found by its normalized name.
 */
#include "app/screens/adventure/adventure_guestbook_service.h"

#include "app/screens/adventure/adventure_library_service.h"
#include "app/services/iso_date_time.h"
#include "app/services/json_text_form.h"
#include "app/services/text_cut.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include "toolkit/core/debug_log.h"

#include <algorithm>

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

QString memberText(const Json& object, const char* key) {
    return QString::fromStdString(jsonMemberText(object, key));
}

}  // namespace

Json AdventureGuestbookEntry::toJson() const {
    Json json = Json::object();
    json["id"] = id.toStdString();
    json["place_key"] = placeKey.toStdString();
    json["place_name"] = placeName.toStdString();
    json["display_name"] = displayName.toStdString();
    json["note"] = note.toStdString();
    json["rating"] = rating;
    json["created_at"] = formatIsoUtc(createdAt).toStdString();
    return json;
}

AdventureGuestbookEntry AdventureGuestbookEntry::fromJson(const Json& object) {
    AdventureGuestbookEntry entry;
    entry.id = memberText(object, "id");
    entry.placeKey = memberText(object, "place_key");
    entry.placeName = memberText(object, "place_name");
    const auto name = object.find("display_name");
    // A missing or null name reads as "Guest"; any other value is taken in its text form through
    // jsonTextForm.
    entry.displayName = (name == object.end() || name->is_null())
                            ? QStringLiteral("Guest")
                            : QString::fromStdString(jsonTextForm(*name));
    entry.note = memberText(object, "note");
    const auto rating = object.find("rating");
    entry.rating =
        AdventureGuestbookService::clampRating(rating == object.end() ? Json() : *rating);
    const std::optional<QDateTime> created = parseIsoDateTime(memberText(object, "created_at"));
    // A missing or unparsable time becomes millisecond zero of the epoch in UTC, not an invalid
    // date.
    entry.createdAt = created ? created->toUTC() : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    return entry;
}

// A null clock or queue is replaced here; a null store is kept and resolved by storeOf on each
// operation.
AdventureGuestbookService::AdventureGuestbookService(PreferencesStore* store, const Clock* clock,
                                                     SerialQueue* queue)
    : m_store(store),
      m_clock(clock ? clock : &Clock::system()),
      m_queue(queue ? queue : &adventureStoreQueue()) {}

PreferencesStore& AdventureGuestbookService::storeOf(PreferencesStore* store) {
    return store ? *store : PreferencesStore::instance();
}

QString AdventureGuestbookService::placeKey(const QString& placeId, const QString& placeName) {
    const QString id = placeId.trimmed();
    // A non-blank id wins: "  42 " gives "place:42" whatever the name, while a blank id with "
    // Old   Town " gives "name:old town".
    if (!id.isEmpty())
        return QStringLiteral("place:") + id;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return QStringLiteral("name:") +
           placeName.trimmed().toLower().replace(space, QStringLiteral(" "));
}

int AdventureGuestbookService::clampRating(const Json& value) {
    // Example: 3 stays 3 and 9 becomes 5; if clampedJsonInteger yields no value, the rating is 5.
    if (value.is_number())
        return static_cast<int>(clampedJsonInteger(value, 1, 5).value_or(5));
    bool ok = false;
    // Null reads as empty text, which fails to parse and gives 5, as text like "abc" does; text
    // "0" parses and is clamped to 1.
    const qlonglong parsed =
        QString::fromStdString(value.is_null() ? std::string() : jsonTextForm(value))
            .trimmed()
            .toLongLong(&ok);
    if (!ok)
        return 5;
    return static_cast<int>(std::clamp<qlonglong>(parsed, 1, 5));
}

QString AdventureGuestbookService::stableEntryId(const Json& object) {
    // The canonical text is built by hand in a fixed key order, so the same members give the same
    // hash whatever order they were stored in. The id member itself never takes part.
    std::string canonical = "{";
    const char* texts[] = {"place_key", "place_name", "display_name", "note"};
    for (const char* key : texts) {
        if (canonical.size() > 1)
            canonical += ',';
        appendJsonQuoted(canonical, key);
        canonical += ':';
        appendJsonQuoted(canonical, jsonMemberText(object, key));
    }
    const auto rating = object.is_object() ? object.find("rating") : object.end();
    canonical += ",\"rating\":";
    // The rating goes in clamped, so stored ratings of "7" and 5 produce the same id.
    canonical += std::to_string(clampRating(rating == object.end() ? Json() : *rating));
    canonical += ',';
    appendJsonQuoted(canonical, "created_at");
    canonical += ':';
    appendJsonQuoted(canonical, jsonMemberText(object, "created_at"));
    canonical += '}';
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha256);
    return QStringLiteral("adventure-note-v1-") + QString::fromLatin1(digest.toHex());
}

bool AdventureGuestbookService::validEntryId(const QString& id) {
    static const QRegularExpression form(QStringLiteral("^adventure-note-v1-[0-9a-f]{64}$"));
    return form.match(id).hasMatch();
}

std::vector<AdventureGuestbookEntry> AdventureGuestbookService::readAll(PreferencesStore& store) {
    const std::optional<QString> text = store.getString(kEntriesKey);
    // With no stored value, or an empty one, the guestbook is empty and nothing is written.
    if (!text || text->isEmpty())
        return {};
    bool damaged = false;
    const std::vector<Json> objects = decodeStoredObjectList(text->toStdString(), &damaged);
    bool repaired = damaged && !objects.empty();
    std::vector<AdventureGuestbookEntry> kept;
    for (const Json& object : objects) {
        AdventureGuestbookEntry entry = AdventureGuestbookEntry::fromJson(object);
        if (!validEntryId(entry.id)) {
            entry.id = stableEntryId(object);
            repaired = true;
        }
        // Entries without a place key or a note are skipped; when the list is repaired they also
        // disappear from the store.
        if (entry.id.isEmpty() || entry.placeKey.isEmpty() || entry.note.isEmpty())
            continue;
        kept.push_back(std::move(entry));
        // Only the first 100 usable entries are kept; since adds go to the front, the oldest are
        // the ones cut.
        if (kept.size() == kMaxEntries)
            break;
    }
    if (repaired) {
        try {
            writeAll(store, kept);
        } catch (const std::exception&) {
            // The notes read stand; the repair is tried again at the next read.
            debugPrint("[Guestbook] Could not write the repaired list: " +
                       describe(std::current_exception()));
        }
    }
    return kept;
}

void AdventureGuestbookService::writeAll(PreferencesStore& store,
                                         const std::vector<AdventureGuestbookEntry>& list) {
    Json array = Json::array();
    for (const AdventureGuestbookEntry& entry : list)
        array.push_back(entry.toJson());
    // The output is compact, and the replace handler puts replacement characters in place of
    // invalid UTF-8 instead of throwing.
    store.setString(kEntriesKey, QString::fromStdString(
                                     array.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

QCoro::Task<std::vector<AdventureGuestbookEntry>> AdventureGuestbookService::entriesFor(
    QString placeId, QString placeName) {
    // The key is computed before queueing, and the raw store pointer is captured so storeOf
    // resolves it when the read runs.
    return m_queue->enqueue([store = m_store, key = placeKey(placeId, placeName)]()
                                -> QCoro::Task<std::vector<AdventureGuestbookEntry>> {
        std::vector<AdventureGuestbookEntry> all = readAll(storeOf(store));
        std::erase_if(all, [&](const AdventureGuestbookEntry& e) { return e.placeKey != key; });
        co_return all;
    });
}

QCoro::Task<AdventureGuestbookEntry> AdventureGuestbookService::add(QString placeId,
                                                                    QString placeName, QString note,
                                                                    QString displayName,
                                                                    int rating) {
    // The name and note are trimmed on capture. The checks run inside the queued task, so their
    // exceptions come out of the returned task.
    return m_queue->enqueue([store = m_store, clock = m_clock, placeId = std::move(placeId),
                             placeName = trimmedText(placeName), note = trimmedText(note),
                             displayName = std::move(displayName),
                             rating]() -> QCoro::Task<AdventureGuestbookEntry> {
        if (placeName.isEmpty())
            throw AdventureGuestbookException(kChooseDestinationFirst);
        if (note.isEmpty())
            throw AdventureGuestbookException(kWriteMemoryFirst);
        const QDateTime now = clock->nowUtc().toUTC();

        AdventureGuestbookEntry entry;
        entry.placeKey = placeKey(placeId, placeName);
        entry.placeName = placeName;
        // A name that is blank after trimming becomes "Guest"; a longer one is cut to 32
        // characters by cutText.
        entry.displayName = cutText(trimmedText(displayName), kMaxDisplayName);
        if (entry.displayName.isEmpty())
            entry.displayName = QStringLiteral("Guest");
        entry.note = cutText(note, kMaxNote);
        entry.rating = std::clamp(rating, 1, 5);
        entry.createdAt = now;
        // The id hashes the entry's own JSON, including created_at as formatIsoUtc wrote it, so a
        // later read that recomputes the id from the stored text gets the same value.
        entry.id = stableEntryId(entry.toJson());

        std::vector<AdventureGuestbookEntry> list = readAll(storeOf(store));
        // Newest first: with 100 notes already stored, the last and oldest one falls off.
        list.insert(list.begin(), entry);
        if (list.size() > kMaxEntries)
            list.resize(kMaxEntries);
        writeAll(storeOf(store), list);
        co_return entry;
    });
}

QCoro::Task<> AdventureGuestbookService::remove(QString id) {
    return m_queue->enqueue([store = m_store, id = std::move(id)]() -> QCoro::Task<> {
        std::vector<AdventureGuestbookEntry> list = readAll(storeOf(store));
        // The list is written back even when no id matched.
        std::erase_if(list, [&](const AdventureGuestbookEntry& e) { return e.id == id; });
        writeAll(storeOf(store), list);
        co_return;
    });
}

}  // namespace vaylo
