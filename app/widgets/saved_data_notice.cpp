/*
 * Turns the preferences store's notices into words for the user: a dialog for saved data that
 * could not be read, a snack bar for changes that could not be written, and log lines for both and
 * for changes lost at quit. announceDamagedSavedData takes a damaged-file notice or, failing that,
 * an unreadable-data notice, picks the matching text and opens SavedDataNotice over the navigator.
 * watchUnsavedSavedData installs the store's two listeners, which log at once and queue the
 * visible part with a zero-delay timer. dataName maps store keys to the phrases that both the
 * dialog and the snack bar use.
 */
#include "app/widgets/saved_data_notice.h"

#include "app/widgets/clamped_text.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/preferences_store.h"
#include "toolkit/core/debug_log.h"
#include "toolkit/ui/dialog.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/snack_bar_host.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace vaylo {
namespace {

// Title, text, the path (wrapped anywhere: a path has no spaces to break at) and "OK".
class SavedDataNotice : public QWidget {
public:
    // Builds one column: title, body, the kept path and a right-aligned button. The path is
    // converted with QDir::toNativeSeparators, so it shows the platform's own separators.
    SavedDataNotice(const QString& text, const QString& keptAt) {
        setAccessibleName(kSavedDataNoticeTitle);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 16);
        layout->setSpacing(12);
        auto* title = new QLabel(kSavedDataNoticeTitle, this);
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        QFont titleFont = title->font();
        titleFont.setPixelSize(22);
        title->setFont(titleFont);
        title->setStyleSheet(QStringLiteral("color: #E6E1E5;"));
        layout->addWidget(title);
        auto* body = new QLabel(text, this);
        // Plain text, so a message containing '<' is never read as rich text.
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setStyleSheet(QStringLiteral("color: #CAC4D0;"));
        layout->addWidget(body);
        auto* path = new ClampedText(QDir::toNativeSeparators(keptAt), 8, QColor(0xFFE6E1E5), this);
        path->setObjectName(QStringLiteral("savedDataKeptAt"));
        layout->addWidget(path);
        auto* row = new QHBoxLayout();
        row->addStretch(1);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setFlat(true);
        ok->setObjectName(QStringLiteral("dialogAction"));
        ok->setAccessibleName(QStringLiteral("OK"));
        // The button only asks the navigator holding this dialog to close it. When no navigator is
        // found, the click does nothing.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (Navigator* nav = Navigator::of(this))
                nav->close(this);
        });
        row->addWidget(ok);
        layout->addLayout(row);
        // Keyboard focus given to the dialog goes to the button.
        setFocusProxy(ok);
    }
};

}  // namespace

namespace {

// Maps a store key to the phrase that names it. Recent destinations and favourite places both
// become "your places". Any other key, including an empty one, becomes "your settings". Every
// phrase is non-empty and starts in lower case, so callers may upper-case its first character.
QString dataName(const QString& key) {
    if (key == QLatin1String("history_entries"))
        return QStringLiteral("your history");
    if (key == QLatin1String("adventure_guestbook_entries_v1"))
        return QStringLiteral("your guestbook notes");
    if (key == QLatin1String("cosmetic_selected_theme"))
        return QStringLiteral("your theme");
    if (key == QLatin1String("adventure_recent_destinations_v1") ||
        key == QLatin1String("adventure_favorite_places_v1"))
        return QStringLiteral("your places");
    return QStringLiteral("your settings");
}

}  // namespace

QString savedDataNoticeText(bool atStart) {
    if (!atStart) {
        return QStringLiteral(
            "The file with your history, notes and theme was found damaged, so Vaylo saved what "
            "it holds for this session in its place. The damaged file was kept here:");
    }
    return QStringLiteral(
        "The file with your history, notes and theme was damaged, so Vaylo started with empty "
        "saved data. The damaged file was kept here:");
}

QString undecodableSavedDataNoticeText(const QString& key) {
    QString what = dataName(key);
    // This index is always in range because dataName never returns an empty string. For example,
    // "cosmetic_selected_theme" gives "Your theme in the saved data could not be read...".
    what[0] = what[0].toUpper();
    return what + QStringLiteral(
                      " in the saved data could not be read. Vaylo keeps what it already had of "
                      "it and goes on from there. A copy of the saved data as it was is kept "
                      "here:");
}

// The shared "kept" sentence stops mid-way. Each branch finishes it with what must change before a
// save can succeed.
QString unreadableSavedDataNoticeText(UnsavedCause cause) {
    const QString kept =
        QStringLiteral("What you do now is kept until Vaylo closes, and saved as soon as ");
    switch (cause) {
        case UnsavedCause::FolderInTheWay:
            return QStringLiteral(
                       "A folder stands where Vaylo's file with your history, notes and theme "
                       "belongs, so Vaylo started with empty saved data. ") +
                   kept + QStringLiteral("the folder is moved away. The folder is here:");
        case UnsavedCause::DamagedKeptInPlace:
            return QStringLiteral(
                       "The file with your history, notes and theme is damaged and could not be "
                       "set aside, so Vaylo started with empty saved data. ") +
                   kept +
                   QStringLiteral(
                       "Vaylo can set it aside. Check that Vaylo can write to the "
                       "folder of this file:");
        // Any other cause, Unreadable included, gets the generic could-not-open text below.
        default:
            break;
    }
    return QStringLiteral(
               "Vaylo could not open the file with your history, notes and theme, so it started "
               "with empty saved data. ") +
           kept +
           QStringLiteral(
               "the file can be read. Check that this is a file Vaylo can read "
               "and write:");
}

// Returns false before taking anything when context has no navigator, so the store keeps its
// notices for a later call instead of losing them unshown.
bool announceDamagedSavedData(QWidget* context, PreferencesStore& store, bool atStart) {
    if (!Navigator::of(context))
        return false;
    // A damaged-file notice comes first. The unreadable-data notice is taken only when there was
    // none, so one call opens at most one dialog.
    std::optional<QString> path = store.takeDamagedDataNotice();
    QString text;
    QString logged;
    if (path) {
        const std::optional<QString> key = store.undecodableDataKey();
        // With an undecodable key, only one value was not understood and a copy was kept. Without
        // one, the whole file was set aside, and atStart decides the wording.
        text = key ? undecodableSavedDataNoticeText(*key) : savedDataNoticeText(atStart);
        logged =
            (key ? QStringLiteral("; a copy was kept as ") : QStringLiteral("; set aside as ")) +
            QDir::toNativeSeparators(*path) +
            (key       ? QStringLiteral(", keeping what the session holds of it.")
             : atStart ? QStringLiteral(", starting afresh.")
                       : QStringLiteral(", saving the session's data in its place."));
    } else {
        // path is reassigned here and may still be empty when nothing is unreadable, which the
        // check below handles.
        path = store.takeUnreadableDataNotice();
        text = unreadableSavedDataNoticeText(store.unreadableDataCause());
        logged = QStringLiteral("; running on empty preferences until it can be read.");
    }
    if (!path)
        return false;
    // Joins the store's last failure with the suffix chosen above, e.g. "[Preferences] <reason>;
    // running on empty preferences until it can be read."
    debugPrint(("[Preferences] " + store.lastFailure() + logged).toStdString());
    // Nothing waits for the answer: the dialog only closes.
    fireAndForget(showDialog(context, new SavedDataNotice(text, *path)), "SavedDataNotice");
    return true;
}

// Collects the distinct phrases of the notice's keys in first-seen order, so both place keys, or
// two unknown keys, count once. Example: history_entries then cosmetic_selected_theme gives "Your
// history and your theme could not be saved...". No keys, or three or more distinct phrases, give
// "Your changes".
QString unsavedDataMessage(const UnsavedPreferencesNotice& notice) {
    QStringList what;
    for (const QString& key : notice.keys) {
        const QString name = dataName(key);
        if (!what.contains(name))
            what.append(name);
    }
    QString subject = what.size() == 1   ? what.front()
                      : what.size() == 2 ? what.front() + QStringLiteral(" and ") + what.back()
                                         : QStringLiteral("your changes");
    subject[0] = subject[0].toUpper();
    const QString again = QStringLiteral(" Vaylo keeps trying while it is open.");
    switch (notice.cause) {
        case UnsavedCause::NotWritable:
            return subject +
                   QStringLiteral(
                       " could not be saved: Vaylo's data folder can't be written. Check "
                       "its permissions.") +
                   again;
        case UnsavedCause::ReadOnlyFile:
            return subject +
                   QStringLiteral(
                       " could not be saved: Vaylo's data file is read-only. Check its "
                       "permissions.") +
                   again;
        case UnsavedCause::ReadOnlyDisk:
            return subject +
                   QStringLiteral(
                       " could not be saved: the disk with Vaylo's data folder is "
                       "read-only.") +
                   again;
        case UnsavedCause::FolderInTheWay:
            return subject +
                   QStringLiteral(
                       " could not be saved: a folder stands where Vaylo's data file "
                       "belongs. Move it away.") +
                   again;
        case UnsavedCause::Unreadable:
            return subject +
                   QStringLiteral(
                       " could not be saved: Vaylo's data file can't be read, so it was "
                       "left as it is.") +
                   again;
        case UnsavedCause::DamagedKeptInPlace:
            return subject +
                   QStringLiteral(
                       " could not be saved: Vaylo's data file is damaged and can't be "
                       "set aside, so it was left as it is.") +
                   again;
        // Busy is the only cause without the "keeps trying" sentence; it promises a save shortly
        // instead.
        case UnsavedCause::Busy:
            return subject + QStringLiteral(
                                 " could not be saved yet: another copy of Vaylo is busy with the "
                                 "data file. Vaylo saves it in a moment.");
        case UnsavedCause::DiskError:
            return subject + QStringLiteral(" could not be saved: the disk reported an error.") +
                   again;
        // DiskFull, and any value not listed, reach the disk-room message after the switch.
        case UnsavedCause::DiskFull:
            break;
    }
    return subject + QStringLiteral(" could not be saved. Check that the disk has room.") + again;
}

// Only the widget is tracked, through QPointer. Each queued call is given it as context, so Qt
// drops the call if the widget is destroyed first. The store is captured by raw pointer, so it
// must outlive these listeners.
void watchUnsavedSavedData(QWidget* context, PreferencesStore& store) {
    QPointer<QWidget> target(context);
    PreferencesStore* watched = &store;
    auto tell = [target, watched] {
        if (!target)
            return;
        // Taken only when it can be shown, so a notice is never dropped unseen.
        SnackBarHost* bar = SnackBarHost::of(target);
        if (!bar)
            return;
        // Only reached once a snack bar host exists, so an untaken notice stays in the store for
        // the next try.
        if (const std::optional<UnsavedPreferencesNotice> notice = watched->takeUnsavedDataNotice())
            bar->showMessage(unsavedDataMessage(*notice));
    };
    // The listeners run inside the failing write; the message waits for the event loop.
    store.setUnsavedDataListener([target, tell, watched] {
        // The failure is logged inside the listener, while lastFailure still describes this write.
        // Only the snack bar waits for the event loop.
        debugPrint(("[Preferences] " + watched->lastFailure() +
                    QStringLiteral("; the change is kept until a write succeeds."))
                       .toStdString());
        if (target)
            QTimer::singleShot(0, target.data(), tell);
    });
    // Uses atStart false, so a file found damaged mid-run is described as replaced by the
    // session's data.
    auto notice = [target, watched] {
        if (target)
            announceDamagedSavedData(target, *watched, /*atStart=*/false);
    };
    const auto logWarning = [watched] {
        if (const std::optional<QString> warning = watched->takeWarning())
            debugPrint(("[Preferences] " + *warning + QStringLiteral(".")).toStdString());
    };
    // Warnings are logged at once; the dialog is deferred like the snack bar.
    store.setDataNoticeListener([target, notice, logWarning] {
        logWarning();
        if (target)
            QTimer::singleShot(0, target.data(), notice);
    });
    // Drains any warning now. On the next event-loop turn, it shows any unsaved-change or
    // damaged-data notice the store held before these listeners existed.
    logWarning();
    QTimer::singleShot(0, context, tell);
    QTimer::singleShot(0, context, notice);
}

// Gives kept changes one last write, limited to two seconds, and logs the keys that still failed.
// An empty list means nothing is logged.
QStringList saveKeptChangesAtQuit(PreferencesStore& store) {
    // Another copy's write ends well within this; the window is gone by now.
    const QStringList lost = store.saveKeptChanges(std::chrono::seconds(2));
    if (!lost.isEmpty()) {
        debugPrint(("[Preferences] " + store.lastFailure() + QStringLiteral("; lost at quit: ") +
                    lost.join(QStringLiteral(", ")) + QStringLiteral("."))
                       .toStdString());
    }
    return lost;
}

}  // namespace vaylo
