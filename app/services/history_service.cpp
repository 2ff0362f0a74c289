#include "app/services/history_service.h"

#include "app/services/iso_date_time.h"
#include "app/services/json_text_form.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <map>

#include "toolkit/core/debug_log.h"

namespace vaylo {
namespace {

using Json = nlohmann::ordered_json;

}  // namespace

HistoryService::HistoryService(PreferencesStore* store, const Clock* clock, QObject* parent)
    : ChangeNotifier(parent), m_store(store), m_clock(clock) {
    if (m_store)
        installMergeRule(*m_store);
}

void HistoryService::installMergeRule(PreferencesStore& store) {
    // The store runs the rules in the order of their keys: the clear's time and the cleared ids
    // are joined before the entries.
    store.setMergeRule(
        kClearedAtKey,
        [](const std::optional<QString>& onDisk, const std::optional<QString>& inSession,
           const PreferencesStore::MergedValue&) { return mergeClearedAt(onDisk, inSession); });
    store.setMergeRule(
        kClearedIdsKey,
        [](const std::optional<QString>& onDisk, const std::optional<QString>& inSession,
           const PreferencesStore::MergedValue&) { return mergeClearedIds(onDisk, inSession); });
    store.setMergeRule(
        kEntriesKey,
        [](const std::optional<QString>& onDisk, const std::optional<QString>& inSession,
           const PreferencesStore::MergedValue& merged) {
            return mergeStoredLists(onDisk, inSession, merged(kClearedAtKey),
                                    merged(kClearedIdsKey));
        },
        // Read whole only where every element is an entry: a join drops the rest.
        [](const QString& text) {
            const Json list = Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
            if (!list.is_array())
                return false;
            const std::optional<std::vector<Entry>> entries =
                decodeEntries(text, SIZE_MAX, nullptr);
            return entries && entries->size() == list.size();
        });
}

HistoryService& HistoryService::instance() {
    static HistoryService* service = new HistoryService();  // lives for the whole run
    return *service;
}

PreferencesStore& HistoryService::store() {
    return m_store ? *m_store : PreferencesStore::instance();
}

const Clock& HistoryService::clock() {
    return m_clock ? *m_clock : Clock::system();
}

std::string HistoryService::canonicalEntryText(const Entry& entry) {
    std::string out = "{";
    const char* keys[] = {"type", "result", "timestamp"};
    for (const char* key : keys) {
        if (out.size() > 1)
            out += ',';
        appendJsonQuoted(out, key);
        out += ':';
        appendJsonQuoted(out, jsonMemberText(entry, key));
    }
    const auto options = entry.find("options");
    if (options != entry.end() && options->is_array()) {
        out += ",\"options\":[";
        bool first = true;
        for (const Json& option : *options) {
            if (!first)
                out += ',';
            first = false;
            std::string text;
            appendJsonTextForm(text, option);
            appendJsonQuoted(out, text);
        }
        out += ']';
    }
    out += '}';
    return out;
}

QString HistoryService::stableEntryId(const Entry& entry) {
    const std::string canonical = canonicalEntryText(entry);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha256);
    return QStringLiteral("history-v1-") + QString::fromLatin1(digest.toHex());
}

QString HistoryService::momentId(const Entry& entry) {
    const QString written = QString::fromStdString(jsonMemberText(entry, "timestamp"));
    const std::optional<QString> canonical = canonicalIsoUtc(written);
    if (!canonical || *canonical == written)
        return stableEntryId(entry);
    Entry rewritten = entry;
    rewritten["timestamp"] = canonical->toStdString();
    return stableEntryId(rewritten);
}

std::optional<std::vector<HistoryService::Entry>> HistoryService::decodeEntries(const QString& text,
                                                                                std::size_t limit,
                                                                                bool* repaired) {
    Json decoded = Json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (decoded.is_discarded() || !decoded.is_array())
        return std::nullopt;

    std::vector<Entry> kept;
    for (Json& element : decoded) {
        if (kept.size() == limit)
            break;
        if (!element.is_object())
            continue;
        Entry entry = std::move(element);
        const auto type = entry.find("type");
        const auto result = entry.find("result");
        if (type == entry.end() || !type->is_string() ||
            type->get_ref<const std::string&>().empty())
            continue;
        if (result == entry.end() || !result->is_string() ||
            result->get_ref<const std::string&>().empty())
            continue;
        const auto timestamp = entry.find("timestamp");
        if (timestamp == entry.end() || !timestamp->is_string() ||
            !parseIsoDateTime(QString::fromStdString(timestamp->get<std::string>())))
            continue;

        const std::string id = stableEntryId(entry).toStdString();
        const auto storedId = entry.find("id");
        if (storedId == entry.end() || !storedId->is_string() ||
            storedId->get_ref<const std::string&>() != id) {
            entry["id"] = id;  // keeps its place when present, goes last otherwise
            if (repaired)
                *repaired = true;
        }
        kept.push_back(std::move(entry));
    }
    return kept;
}

std::vector<HistoryService::Entry> HistoryService::loadEntries(std::size_t limit,
                                                               bool beforeWrite) {
    std::optional<QString> stored = store().getString(kEntriesKey);
    // Not text: a list stored as JSON itself (a hand-edited file) reads as it plainly means.
    if (!stored)
        stored = store().getJsonText(kEntriesKey);
    if (!stored)
        return {};
    bool repaired = false;
    std::optional<std::vector<Entry>> kept = decodeEntries(*stored, limit, &repaired);
    if (!kept) {
        // Nothing here can be understood, but it may be all the user has: it is written over
        // only once the store has kept a copy.
        if (!store().keepCopyOfUndecodableValue(kEntriesKey) && beforeWrite)
            throw PreferencesError(
                "The stored history cannot be read, and no copy of it could be "
                "kept");
        return {};
    }
    if (repaired)
        writeEntries(*kept);
    return std::move(*kept);
}

namespace {

// The ids of a kClearedIdsKey text, in order; none where it is not such a record.
std::vector<std::string> decodeClearedIds(const std::optional<QString>& text) {
    std::vector<std::string> ids;
    if (!text)
        return ids;
    const Json record = Json::parse(text->toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!record.is_object())
        return ids;
    if (const auto list = record.find("ids"); list != record.end() && list->is_array()) {
        for (const Json& id : *list) {
            if (id.is_string())
                ids.push_back(id.get<std::string>());
        }
    }
    return ids;
}

// The record of `ids`, each once, at most kMaxClearedIds (the first ones).
QString encodeClearedIds(const std::vector<std::string>& ids) {
    Json list = Json::array();
    QSet<QString> seen;
    for (const std::string& id : ids) {
        if (list.size() == HistoryService::kMaxClearedIds)
            break;
        if (seen.contains(QString::fromStdString(id)))
            continue;
        seen.insert(QString::fromStdString(id));
        list.push_back(id);
    }
    return QString::fromStdString(
        Json{{"ids", std::move(list)}}.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

std::optional<QString> HistoryService::mergeClearedIds(const std::optional<QString>& onDisk,
                                                       const std::optional<QString>& inSession) {
    if (!onDisk || !inSession)
        return inSession ? inSession : onDisk;
    // The file's record first, so a join never reorders what is on disk: a copy whose ids are
    // all there already leaves the file as it is.
    std::vector<std::string> ids = decodeClearedIds(onDisk);
    const std::vector<std::string> session = decodeClearedIds(inSession);
    ids.insert(ids.end(), session.begin(), session.end());
    return encodeClearedIds(ids);
}

std::optional<QString> HistoryService::mergeClearedAt(const std::optional<QString>& onDisk,
                                                      const std::optional<QString>& inSession) {
    const std::optional<QDateTime> disk = onDisk ? parseIsoDateTime(*onDisk) : std::nullopt;
    const std::optional<QDateTime> session =
        inSession ? parseIsoDateTime(*inSession) : std::nullopt;
    // The file's text wherever the session's moment is not later, so one moment written two
    // ways is not written again.
    if (session && (!disk || *session > *disk))
        return inSession;
    return onDisk ? onDisk : inSession;
}

std::optional<QString> HistoryService::mergeStoredLists(const std::optional<QString>& onDisk,
                                                        const std::optional<QString>& inSession,
                                                        const std::optional<QString>& clearedAt,
                                                        const std::optional<QString>& clearedIds) {
    std::vector<Entry> merged;
    // Every add writes a list, so session text that is not one was only read from the file: it
    // holds no entries, and what the file holds now goes on.
    bool sessionHolds = false;
    if (inSession) {
        if (std::optional<std::vector<Entry>> session =
                decodeEntries(*inSession, SIZE_MAX, nullptr)) {
            merged = std::move(*session);
            sessionHolds = true;
        }
    }
    // Text on disk that is not a list holds no entries either, and stays where nothing of the
    // session's takes its place.
    bool diskReadable = true;
    if (onDisk) {
        if (std::optional<std::vector<Entry>> disk = decodeEntries(*onDisk, SIZE_MAX, nullptr))
            merged.insert(merged.end(), disk->begin(), disk->end());
        else
            diskReadable = false;
    }
    if (!sessionHolds && !diskReadable)
        return onDisk;
    // The ids of older versions' clears are those of the entries as they were written.
    QSet<QString> cleared;
    for (const std::string& id : decodeClearedIds(clearedIds))
        cleared.insert(QString::fromStdString(id));
    const std::optional<QDateTime> clearedTime =
        clearedAt ? parseIsoDateTime(*clearedAt) : std::optional<QDateTime>();

    // One entry per moment, whichever side holds it. What is kept and its order depend only on
    // the entries of both sides, never on which side holds which, so two copies that join each
    // other's lists write the same text and settle: of one moment's copies the one whose time is
    // written as an add writes it, else the first by its text; newest first, one moment's
    // neighbours in the order of their ids.
    struct Dated {
        QDateTime at;
        QString moment;
        bool canonical;
        std::string text;
        Entry entry;
    };
    std::map<QString, Dated> byMoment;
    for (Entry& entry : merged) {
        const QString id = QString::fromStdString(entry["id"].get<std::string>());
        const QString moment = momentId(entry);
        if (cleared.contains(id) || cleared.contains(moment))
            continue;
        const QDateTime at =
            *parseIsoDateTime(QString::fromStdString(entry["timestamp"].get<std::string>()));
        if (clearedTime && at <= *clearedTime)
            continue;
        Dated candidate{at, moment, id == moment,
                        entry.dump(-1, ' ', false, Json::error_handler_t::replace),
                        std::move(entry)};
        const auto kept = byMoment.find(moment);
        if (kept == byMoment.end())
            byMoment.emplace(moment, std::move(candidate));
        else if (candidate.canonical != kept->second.canonical ? candidate.canonical
                                                               : candidate.text < kept->second.text)
            kept->second = std::move(candidate);
    }
    std::vector<Dated> dated;
    dated.reserve(byMoment.size());
    for (auto& [moment, one] : byMoment)
        dated.push_back(std::move(one));
    std::sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
        return a.at != b.at ? a.at > b.at : a.moment < b.moment;
    });
    if (dated.size() > kMaxEntries)
        dated.resize(kMaxEntries);
    // Nothing left: no list, unless the file holds an empty one already.
    if (dated.empty()) {
        const bool emptyOnDisk =
            onDisk && Json::parse(onDisk->toStdString(), nullptr, false) == Json::array();
        return emptyOnDisk ? onDisk : std::nullopt;
    }

    Json list = Json::array();
    for (Dated& one : dated)
        list.push_back(std::move(one.entry));
    return QString::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void HistoryService::writeEntries(const std::vector<Entry>& entries) {
    Json list = Json::array();
    for (const Entry& entry : entries)
        list.push_back(entry);
    store().setString(kEntriesKey, QString::fromStdString(
                                       list.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

QCoro::Task<std::vector<HistoryService::Entry>> HistoryService::getEntries() {
    return m_queue.enqueue([this]() -> QCoro::Task<std::vector<Entry>> {
        try {
            co_return loadEntries(kMaxEntries, /*beforeWrite=*/false);
        } catch (...) {
            debugPrint("[History] reading the history failed: " +
                       describe(std::current_exception()));
        }
        co_return std::vector<Entry>{};
    });
}

QCoro::Task<> HistoryService::addEntry(QString type, QString result,
                                       std::optional<QStringList> options) {
    return m_queue.enqueue([this, type = std::move(type), result = std::move(result),
                            options = std::move(options)]() -> QCoro::Task<> {
        // A store that cannot be read fails the add here, before anything is written.
        std::vector<Entry> entries = loadEntries(kMaxEntries, /*beforeWrite=*/true);

        Entry entry = Entry::object();
        entry["type"] = type.toStdString();
        entry["result"] = result.toStdString();
        const QDateTime now = clock().nowUtc();
        entry["timestamp"] = formatIsoUtc(now).toStdString();
        if (options) {
            Json list = Json::array();
            for (const QString& option : *options)
                list.push_back(option.toStdString());
            entry["options"] = std::move(list);
        }
        entry["id"] = stableEntryId(entry).toStdString();
        // A clock set back behind the last clear: the clear's time moves before this entry, so
        // no merge takes the entry for one made before the clear (those the clear saw stay out
        // by their ids).
        if (const std::optional<QString> clearedAt = store().getString(kClearedAtKey)) {
            const std::optional<QDateTime> cleared = parseIsoDateTime(*clearedAt);
            if (cleared && *cleared >= now)
                store().setString(kClearedAtKey, formatIsoUtc(now.addMSecs(-1)));
        }

        entries.insert(entries.begin(), std::move(entry));
        if (entries.size() > kMaxEntries)
            entries.resize(kMaxEntries);
        writeEntries(entries);
        notifyListeners();
        co_return;
    });
}

QCoro::Task<> HistoryService::clear() {
    return m_queue.enqueue([this]() -> QCoro::Task<> {
        // Noted before the list goes, so no merge brings back what was cleared: every entry
        // present now (also those past the 50 shown), and what earlier clears noted.
        std::vector<std::string> ids;
        for (const Entry& entry : loadEntries(SIZE_MAX, /*beforeWrite=*/true)) {
            ids.push_back(entry["id"].get<std::string>());
            // Its moment too, where its time is written another way: the same entry put back
            // with its time written as an add writes it stays out as well.
            if (const std::string moment = momentId(entry).toStdString(); moment != ids.back())
                ids.push_back(moment);
        }
        const std::vector<std::string> earlier =
            decodeClearedIds(store().getString(kClearedIdsKey));
        ids.insert(ids.end(), earlier.begin(), earlier.end());
        store().setString(kClearedIdsKey, encodeClearedIds(ids));
        store().setString(kClearedAtKey, formatIsoUtc(clock().nowUtc()));
        store().remove(kEntriesKey);
        notifyListeners();
        co_return;
    });
}

}  // namespace vaylo
