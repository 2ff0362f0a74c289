// Tells the user, once per run, that saved data could not be read: the store set the damaged
// file aside and started afresh, so the history, notes and theme look lost. The dialog says where
// the damaged file was kept, so nothing is lost without a word.
//
// Threading: UI thread only.
#pragma once

#include <QString>

class QWidget;

namespace vaylo {

class PreferencesStore;

inline const QString kSavedDataNoticeTitle = QStringLiteral("Saved data could not be read");

// The dialog's text above the damaged file's path.
QString savedDataNoticeText();

// Opens the notice over the navigator of `context` when `store` has a damaged file to tell of
// (it tells each once). True when it opened.
bool announceDamagedSavedData(QWidget* context, PreferencesStore& store);

}  // namespace vaylo
