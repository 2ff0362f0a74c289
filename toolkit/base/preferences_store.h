// The app's key-value preferences store: one JSON object in a file in the application-data
// folder, read once, written atomically on every change. Synchronous. The file store keeps a
// change that cannot be written in memory, says so through takeUnsavedDataNotice (one place
// tells the user for every caller, and logs) and writes it as soon as it can (retries on a
// scheduler, and saveKeptChanges at quit); what it cannot do at all (a number JSON cannot hold,
// a test store told to fail) is thrown as PreferencesError so the callers that must see it do
// (services that "never throw" catch it themselves).
//
// Threading: UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

namespace vaylo {

class Scheduler;

class PreferencesError : public std::runtime_error {
public:
    // lasting: trying again will not help until the user changes something (a read-only folder
    // or file), so a message should not ask for another try.
    explicit PreferencesError(const std::string& what, bool lasting = false)
        : std::runtime_error(what), m_lasting(lasting) {}

    bool isLasting() const { return m_lasting; }

private:
    bool m_lasting = false;
};

// Why changes could not be written, so the user is told the real cause.
enum class UnsavedCause {
    DiskFull,            // no room (or the file-size limit): may pass with the next try
    NotWritable,         // the folder refuses writes until the user changes its rights
    ReadOnlyFile,        // the file itself refuses writes (its rights), in a folder that takes them
    FolderInTheWay,      // a folder stands where the file belongs
    Unreadable,          // the file is there but cannot be read now, so it is not written over
    Busy,                // a running copy of the app holds the file's lock
    DiskError,           // any other failure of the file system (an I/O error)
    ReadOnlyDisk,        // the file system is mounted read-only
    DamagedKeptInPlace,  // a damaged file that cannot be set aside, so it is not written over
};

// Changes that the store keeps in memory because they could not be written: they stay readable
// for the rest of the run and go to disk with the next write that succeeds.
struct UnsavedPreferencesNotice {
    QStringList keys;  // the keys not told of before in this run of failed writes
    UnsavedCause cause = UnsavedCause::DiskFull;  // that of the latest failure
};

class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    // Reads. A missing key, or a value of another type, reads as std::nullopt.
    virtual std::optional<QString> getString(const QString& key) = 0;
    virtual std::optional<qint64> getInt(const QString& key) = 0;
    virtual std::optional<double> getDouble(const QString& key) = 0;
    virtual std::optional<bool> getBool(const QString& key) = 0;
    virtual std::optional<QStringList> getStringList(const QString& key) = 0;
    virtual bool containsKey(const QString& key) = 0;

    // Writes; each is on disk when it returns.
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setInt(const QString& key, qint64 value) = 0;
    virtual void setDouble(const QString& key, double value) = 0;
    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void remove(const QString& key) = 0;

    // Where saved data that could not be read was kept (a damaged file set aside), so the app
    // can tell the user: the first call after that happened answers, later ones give nullopt, so
    // the user is told once. Reads the store first if need be.
    virtual std::optional<QString> takeDamagedDataNotice() { return std::nullopt; }
    // The path of saved data that could not be read at start and was left in place (a folder in
    // the file's place, a file that cannot be opened or read, a damaged file that cannot be set
    // aside): the store runs on empty data in memory and never writes over it; once it can be
    // read it is joined with the session's changes. Told once, like the damaged file.
    virtual std::optional<QString> takeUnreadableDataNotice() { return std::nullopt; }
    // Why the data told of by takeUnreadableDataNotice could not be read (FolderInTheWay,
    // Unreadable, ReadOnlyDisk, DamagedKeptInPlace).
    virtual UnsavedCause unreadableDataCause() const { return UnsavedCause::Unreadable; }
    // Keeps a copy of the saved data as it is now, because a value in it cannot be understood
    // and is about to be written over (`key` names it): set aside like a damaged file and told
    // through takeDamagedDataNotice. Answers where the copy is (the same path again for the same
    // data), or nullopt when none could be made: then the value must not be written over.
    virtual std::optional<QString> keepCopyOfUndecodableValue(const QString& key) {
        (void)key;
        return QString();
    }
    // The key whose value could not be understood, when the copy last told of by
    // takeDamagedDataNotice was made for one (keepCopyOfUndecodableValue) rather than for a
    // damaged file.
    virtual std::optional<QString> undecodableDataKey() const { return std::nullopt; }
    // A stored value of any type as JSON text; nullopt when the key is absent.
    virtual std::optional<QString> getJsonText(const QString& key) = 0;
    // Something about the saved data that did not stop a write but should be in the log (a lock
    // file the store could not take for a reason other than another running copy), once.
    virtual std::optional<QString> takeWarning() { return std::nullopt; }
    // Changes that failed to reach disk and were not told of yet (each key is told once until a
    // write succeeds again); nullopt when there is nothing new to tell.
    virtual std::optional<UnsavedPreferencesNotice> takeUnsavedDataNotice() { return std::nullopt; }
    // Called, inside the failing write, whenever takeUnsavedDataNotice has something new. The
    // listener should defer its work to the event loop; null removes it.
    void setUnsavedDataListener(std::function<void()> listener) {
        m_unsavedListener = std::move(listener);
    }
    // The same for takeDamagedDataNotice and takeWarning, inside the read or write that found
    // something to tell.
    void setDataNoticeListener(std::function<void()> listener) {
        m_noticeListener = std::move(listener);
    }
    // Changes kept in memory are tried again on `scheduler` until they are written (null: only
    // with the next change, the default). The scheduler must outlive the store or be replaced.
    virtual void setRetryScheduler(Scheduler* scheduler) { (void)scheduler; }
    // Writes what is kept in memory now, waiting for another copy's lock up to `lockWait`, and
    // stops the retries: the app calls it as it quits. Answers the keys that could still not be
    // written (lost once the process ends).
    virtual QStringList saveKeptChanges(std::chrono::milliseconds lockWait) {
        (void)lockWait;
        return {};
    }
    // What went wrong with the saved data last (the file and the system's reason), for the log
    // of whoever tells the user; empty when nothing has.
    virtual QString lastFailure() const { return {}; }

    // How a value of the session is joined with the file's when the file holds something else
    // than the session last read or wrote (another copy of the app wrote it, it was replaced
    // from outside, or it could not be read and came back): from the disk's text and the
    // session's (nullopt where the key is absent), the text to keep (nullopt removes the key).
    // A value that is not text reaches the rule as its JSON text, so what the session holds is
    // joined with whatever the file holds rather than giving way to it. Asked for the key
    // whether or not the session changed it; `merged` answers the joined text of any key without
    // a rule (nullopt where it is not text). A key without a rule takes the session's value
    // where the session changed it and the file's otherwise.
    // `understood` tells whether a text of the file is one the rule can read: a value of the
    // file the rule cannot read is never dropped or changed by a join before the store has kept
    // a copy of the file, as keepCopyOfUndecodableValue does. Without it every text counts as
    // read, and every value that is not text as unread.
    using MergedValue = std::function<std::optional<QString>(const QString& key)>;
    using MergeRule = std::function<std::optional<QString>(const std::optional<QString>& onDisk,
                                                           const std::optional<QString>& inSession,
                                                           const MergedValue& merged)>;
    using Understood = std::function<bool(const QString& text)>;
    void setMergeRule(const QString& key, MergeRule rule, Understood understood = {}) {
        if (rule)
            m_mergeRules.insert_or_assign(key, Rule{std::move(rule), std::move(understood)});
        else
            m_mergeRules.erase(key);
    }

    // The process-wide store (the JSON file under the application-data folder), created on
    // first use; tests replace it with setInstance (ownership stays with the caller), and
    // setInstance(nullptr) brings back the file store.
    static PreferencesStore& instance();
    static void setInstance(PreferencesStore* store);

protected:
    void announceUnsavedData() {
        if (m_unsavedListener)
            m_unsavedListener();
    }
    void announceDataNotice() {
        if (m_noticeListener)
            m_noticeListener();
    }
    QStringList mergeRuleKeys() const {
        QStringList keys;
        for (const auto& [key, rule] : m_mergeRules)
            keys.append(key);
        return keys;
    }
    const MergeRule* mergeRuleFor(const QString& key) const {
        const auto it = m_mergeRules.find(key);
        return it == m_mergeRules.end() ? nullptr : &it->second.join;
    }
    // Whether the rule of `key` can read a value of the file whose text form is `text` (true
    // for a key without a rule; a rule that did not say reads every text and nothing else).
    bool ruleUnderstands(const QString& key, const QString& text, bool isText) const {
        const auto it = m_mergeRules.find(key);
        if (it == m_mergeRules.end())
            return true;
        return it->second.understood ? it->second.understood(text) : isText;
    }

private:
    struct Rule {
        MergeRule join;
        Understood understood;
    };
    std::function<void()> m_unsavedListener;
    std::function<void()> m_noticeListener;
    std::map<QString, Rule> m_mergeRules;
};

}  // namespace vaylo
