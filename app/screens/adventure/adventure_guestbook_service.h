// The guestbook: short private notes ("memories") per destination, on this device only. One JSON
// list under "adventure_guestbook_entries_v1", newest first, at most 100 notes across all places.
//
// Every operation reads the stored list afresh. Reading is lenient: undecodable text reads as an
// empty guestbook and is left in place; elements that are not objects, or lack a place or a note,
// are skipped; an entry whose id is malformed gets the id recomputed from its members and the
// repaired list is written back at once (a list cut short keeps every note that still parses).
// Adds and removes run on the scout's store queue, so a delete made while a save is pending
// cannot undo that save.
//
// Threading: UI thread only. Ownership: the store, clock and queue must outlive the service.
#pragma once

#include "toolkit/base/clock.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/base/serial_queue.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

namespace vaylo {

struct AdventureGuestbookEntry {
    QString id;
    QString placeKey;
    QString placeName;
    QString displayName;
    QString note;
    int rating = 5;
    QDateTime createdAt;  // UTC

    bool operator==(const AdventureGuestbookEntry&) const = default;

    nlohmann::ordered_json toJson() const;
    static AdventureGuestbookEntry fromJson(const nlohmann::ordered_json& object);
};

class AdventureGuestbookException : public std::runtime_error {
public:
    explicit AdventureGuestbookException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

inline const QString kChooseDestinationFirst = QStringLiteral("Choose a destination first");
inline const QString kWriteMemoryFirst = QStringLiteral("Write a memory first");

class AdventureGuestbookService {
public:
    static inline const QString kEntriesKey = QStringLiteral("adventure_guestbook_entries_v1");
    static constexpr std::size_t kMaxEntries = 100;
    static constexpr qsizetype kMaxDisplayName = 32;
    static constexpr qsizetype kMaxNote = 240;

    // Nulls: the process-wide store, system clock and the scout's store queue.
    explicit AdventureGuestbookService(PreferencesStore* store = nullptr,
                                       const Clock* clock = nullptr, SerialQueue* queue = nullptr);

    // The place's notes, newest first.
    QCoro::Task<std::vector<AdventureGuestbookEntry>> entriesFor(QString placeId,
                                                                 QString placeName);
    // Throws AdventureGuestbookException for a blank place name or note; nothing is stored then.
    QCoro::Task<AdventureGuestbookEntry> add(QString placeId, QString placeName, QString note,
                                             QString displayName = QStringLiteral("Guest"),
                                             int rating = 5);
    // Deletes every entry with that id.
    QCoro::Task<> remove(QString id);

    // "place:<trimmed id>", or "name:<name trimmed, lower case, white space runs as one blank>".
    static QString placeKey(const QString& placeId, const QString& placeName);
    // "adventure-note-v1-" + SHA-256 of the compact JSON of the members other than the id.
    static QString stableEntryId(const nlohmann::ordered_json& object);
    static bool validEntryId(const QString& id);
    // Numbers lose their fraction; other values are parsed as decimal text (5 when that fails);
    // clamped to 1..5.
    static int clampRating(const nlohmann::ordered_json& value);

private:
    static PreferencesStore& storeOf(PreferencesStore* store);
    static std::vector<AdventureGuestbookEntry> readAll(PreferencesStore& store);
    static void writeAll(PreferencesStore& store, const std::vector<AdventureGuestbookEntry>& list);

    PreferencesStore* m_store;
    const Clock* m_clock;
    SerialQueue* m_queue;
};

}  // namespace vaylo
