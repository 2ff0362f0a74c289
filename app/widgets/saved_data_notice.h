// Tells the user about saved data in the app's words, so nothing is lost without a word:
// - that saved data could not be read: the store set the damaged file aside (at start, or when
//   it found it damaged later) or kept a copy of a value it could not understand (the dialog
//   says where it was kept), or at start it could neither read nor set it aside and runs on
//   empty data for the session (the dialog says which file and why);
// - whenever the store keeps changes it could not write (each kind of data once until a write
//   succeeds again), a snack bar names what could not be saved and why;
// - at quit, what could still not be written (the log only: the window is gone).
// Each is logged here too, with the store's reason (the store itself logs nothing); so is what
// the store warns of (a lock file it had to do without).
//
// Threading: UI thread only.
#pragma once

#include <QString>

#include <QStringList>

class QWidget;

namespace vaylo {

class PreferencesStore;
struct UnsavedPreferencesNotice;

inline const QString kSavedDataNoticeTitle = QStringLiteral("Saved data could not be read");

enum class UnsavedCause;

// The dialog's text above the damaged file's path: found at start, or later in the run (the
// session's data then took its place).
QString savedDataNoticeText(bool atStart = true);
// The dialog's text above the path of the copy kept of saved data of which a part (`key`) could
// not be understood.
QString undecodableSavedDataNoticeText(const QString& key);
// The dialog's text above the path of saved data that could neither be read nor set aside, for
// the store's reason.
QString unreadableSavedDataNoticeText(UnsavedCause cause);

// Opens the notice over the navigator of `context` when `store` has a damaged file or unreadable
// data to tell of (it tells each once). True when it opened. `atStart`: the store was just read
// for the first time.
bool announceDamagedSavedData(QWidget* context, PreferencesStore& store, bool atStart = true);

// "Your history could not be saved. ..." for the keys of a notice.
QString unsavedDataMessage(const UnsavedPreferencesNotice& notice);

// From now on, shows unsavedDataMessage in the snack bar of the navigator of `context` whenever
// `store` has unsaved changes to tell of, starting with any it holds already, and the notice of
// announceDamagedSavedData whenever it sets damaged data aside; logs its warnings. It replaces
// the store's listeners, and does nothing once `context` is gone.
void watchUnsavedSavedData(QWidget* context, PreferencesStore& store);

// The app's last word to the store as it quits: changes kept in memory get one more try, and
// what still cannot be written is logged as lost. Answers the keys lost.
QStringList saveKeptChangesAtQuit(PreferencesStore& store);

}  // namespace vaylo
