// The decision history: the newest 50 decisions of every tool and game, kept as one JSON list
// (text) under the preferences key "history_entries", newest first. Nothing is cached between
// calls: every operation goes to the preferences store.
//
// Entries are JSON objects ("type", "result", "timestamp", optional "options", "id", and any
// further keys a stored entry carries, kept in their order).
//
// Adds, reads and clears run one after another on a serial queue, so overlapping adds never
// read the same list and drop each other's entry. changed() / the listeners fire after every add
// and clear.
//
// Threading: UI thread only. Ownership: the store and clock must outlive the service.
#pragma once

#include "toolkit/base/change_notifier.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/base/serial_queue.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace vaylo {

class HistoryService : public ChangeNotifier {
    Q_OBJECT
public:
    using Entry = nlohmann::ordered_json;

    static inline const QString kEntriesKey = QStringLiteral("history_entries");
    // What was cleared, so that a merge (with another copy of the app or a returning file) never
    // brings it back. kClearedIdsKey: JSON text {"ids": [the ids of the entries present at the
    // clears, the latest first]}, which no clock can undo; an entry whose time was written
    // another way than an add writes it is noted by its momentId too. kClearedAtKey: the time of
    // the last clear (the add's time form), for entries the clear could not see (in a file that
    // could not be read then): entries of that time or older stay out too; joined like the ids,
    // so a file without it (from before the clear) does not undo it: the later clear wins. An add
    // whose time is not after it (the clock was set back) moves it to just before the new entry.
    // Older versions know only the time; files without either read as before.
    static inline const QString kClearedAtKey = QStringLiteral("history_cleared_at");
    static inline const QString kClearedIdsKey = QStringLiteral("history_cleared_ids");
    static constexpr std::size_t kMaxClearedIds = 500;
    static constexpr std::size_t kMaxEntries = 50;

    // Null store or clock: the process-wide ones, looked up when first needed. A store given here
    // gets the history's merge rule (the app sets it on the process-wide store at start-up with
    // installMergeRule).
    explicit HistoryService(PreferencesStore* store = nullptr, const Clock* clock = nullptr,
                            QObject* parent = nullptr);

    // The single history of the run, created on first use.
    static HistoryService& instance();

    // Puts a new entry first and keeps the newest 50. Fails when the store fails, including a
    // stored list that cannot be read: it is never replaced by a list of one entry. A stored
    // value that is not a JSON list (nor a list stored as JSON rather than as text) is replaced
    // only once the store has kept a copy of the saved data.
    QCoro::Task<> addEntry(QString type, QString result,
                           std::optional<QStringList> options = std::nullopt);

    // The valid entries, newest first, at most 50; repairs wrong ids in storage. Never fails:
    // any problem gives an empty list. A stored value that cannot be understood is copied aside
    // by the store (which tells the user).
    QCoro::Task<std::vector<Entry>> getEntries();

    // Removes the stored list, noting what was cleared (kClearedIdsKey, kClearedAtKey) first.
    QCoro::Task<> clear();

    // "history-v1-" + SHA-256 of the canonical text of type, result, timestamp and options.
    static QString stableEntryId(const Entry& entry);
    // The canonical text that stableEntryId hashes (exposed for tests).
    static std::string canonicalEntryText(const Entry& entry);
    // The stable id of a valid entry with its time written as an add writes it (canonicalIsoUtc):
    // one id for every way of writing the same moment, and the entry's own id where its time is
    // written that way already. Joins match entries, and cleared ones, by it.
    static QString momentId(const Entry& entry);

    // Joins two stored lists (the store's merge rule for kEntriesKey, when the file holds other
    // data than the session last saw): the valid entries of both, one per momentId, newest
    // first, at most 50, without those cleared (the kClearedIdsKey and kClearedAtKey texts, see
    // above). The outcome depends only on the entries, not on which side holds them, so a copy
    // whose entries are all in the file already leaves the file's list as it is. nullopt (no
    // list) when nothing is left and the file holds no empty list; when neither side holds a
    // list, the file's text stands as it is.
    static std::optional<QString> mergeStoredLists(const std::optional<QString>& onDisk,
                                                   const std::optional<QString>& inSession,
                                                   const std::optional<QString>& clearedAt,
                                                   const std::optional<QString>& clearedIds = {});
    // Joins two kClearedIdsKey texts: the ids of both, the file's first (so a session whose ids
    // are all in the file leaves it as it is), at most kMaxClearedIds.
    static std::optional<QString> mergeClearedIds(const std::optional<QString>& onDisk,
                                                  const std::optional<QString>& inSession);
    // Joins two kClearedAtKey texts: the later moment (the file's text for the same moment); a
    // text that is not a moment gives way to one that is.
    static std::optional<QString> mergeClearedAt(const std::optional<QString>& onDisk,
                                                 const std::optional<QString>& inSession);
    // Makes `store` join the history with mergeStoredLists, the cleared ids with mergeClearedIds
    // and the clear's time with mergeClearedAt, each with the other keys as joined.
    static void installMergeRule(PreferencesStore& store);

private:
    PreferencesStore& store();
    const Clock& clock();
    // The read shared by getEntries, addEntry and clear, of at most `limit` entries: a value
    // that cannot be understood gives an empty list once the store has kept a copy of it (else
    // it throws PreferencesError when `beforeWrite`); a failing store (read or repair write)
    // throws.
    std::vector<Entry> loadEntries(std::size_t limit, bool beforeWrite);
    // The valid entries of a stored text, in order, at most `limit`, ids repaired (and
    // `repaired` set when one was); nullopt when the text is not a JSON list.
    static std::optional<std::vector<Entry>> decodeEntries(const QString& text, std::size_t limit,
                                                           bool* repaired);
    void writeEntries(const std::vector<Entry>& entries);

    PreferencesStore* m_store;
    const Clock* m_clock;
    SerialQueue m_queue;
};

}  // namespace vaylo
