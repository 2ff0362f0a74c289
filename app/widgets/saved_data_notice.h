// Tells the user about saved data in the app's words, so nothing is lost without a word:
// - once per run, that saved data could not be read: the store set the damaged file aside and
//   started afresh (the dialog says where it was kept), or it could neither read nor set it aside
//   and runs on empty data for the session (the dialog says which file);
// - whenever the store keeps changes it could not write (each kind of data once until a write
//   succeeds again), a snack bar names what could not be saved and what to do.
// Each is logged here too, with the store's reason (the store itself logs nothing).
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

// The dialog's text above the damaged file's path.
QString savedDataNoticeText();
// The dialog's text above the path of saved data that could neither be read nor set aside.
QString unreadableSavedDataNoticeText();

// Opens the notice over the navigator of `context` when `store` has a damaged file or unreadable
// data to tell of (it tells each once). True when it opened.
bool announceDamagedSavedData(QWidget* context, PreferencesStore& store);

// "Your history could not be saved. ..." for the keys of a notice.
QString unsavedDataMessage(const UnsavedPreferencesNotice& notice);

// From now on, shows unsavedDataMessage in the snack bar of the navigator of `context` whenever
// `store` has unsaved changes to tell of, starting with any it holds already. It replaces the
// store's listener, and does nothing once `context` is gone.
void watchUnsavedSavedData(QWidget* context, PreferencesStore& store);

}  // namespace vaylo
