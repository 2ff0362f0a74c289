// The rules behind the wheel's option editing: pasting a list from the clipboard, the option
// workshop's choices (a typed option, one random idea of a category, an instant mix), appending
// without duplicates, shuffling and sorting. Random ideas come from the activity catalogue.
//
// Plain functions over the option list; the wheel screen owns the list and its generator.
// Threading: UI thread (the catalogue is built on first use).
#pragma once

#include "app/data/adventure_catalog.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vaylo {

inline constexpr int kMaxWheelOptions = 32;
// The longest option the workshop's field takes; pasted lines are cut to it too.
inline constexpr int kManualOptionLength = 80;

enum class WheelWorkshopKind { manual, surprise, food, place, activity, mix };
enum class WheelRandomCategory { any, food, place, activity };

struct WheelWorkshopChoice {
    WheelWorkshopKind kind = WheelWorkshopKind::manual;
    QString text;  // the typed option for `manual`

    bool operator==(const WheelWorkshopChoice&) const = default;
};

// Food and place are told apart by tags and whole words of the name (plural endings allowed), so
// "Attend a symphony orchestra" is no pho shop and "Visit a spoken word event" no poke bar; a
// thing to do is neither.
bool matchesCategory(const AdventureActivity& activity, WheelRandomCategory category);

// Up to `count` shuffled catalogue names of the category that are not on the wheel (nor in
// `alsoExclude`, lower-cased), each once.
QStringList pickRandomOptions(const QStringList& current, WheelRandomCategory category, int count,
                              SeededRandom& random, const QSet<QString>& alsoExclude = {});
// One food, one place and one thing to do first (as far as there are any), then any names, up
// to min(count, free slots), in random order.
QStringList pickRandomMix(const QStringList& current, int count, SeededRandom& random);
// The texts a workshop choice adds (a mix holds 3 to 6).
QStringList textsForChoice(const WheelWorkshopChoice& choice, const QStringList& current,
                           SeededRandom& random);

// Appends the trimmed, non-empty texts that are not on the wheel yet (case-insensitively, also
// within the list) while there is room, and returns the snack-bar message.
struct AppendOutcome {
    QStringList added;
    QString message;
};
AppendOutcome appendOptions(QStringList& options, const QStringList& texts);

// The pieces of a pasted text that fit on a wheel with `room` free slots: split at line breaks,
// control characters and broken surrogates removed, trimmed, blanks dropped, each cut to the
// manual-entry length at a character boundary; the scan stops once the wheel is full, so a huge
// or binary clipboard costs no more than its first lines. No duplicate check.
QStringList parsePastedOptions(QStringView text, qsizetype room);
// Appends the pasted pieces; nullopt when there was nothing to paste. The message to show is
// pasteMessage(count) or kNothingToPaste.
std::optional<int> pasteOptions(QStringList& options, const QString& clipboardText);
QString pasteMessage(int count);
inline const QString kNothingToPaste = QStringLiteral("Nothing to paste from clipboard");
inline const QString kAlreadyOnWheel = QStringLiteral("That option is already on the wheel");

void shuffleOptions(QStringList& options, SeededRandom& random);
// By lower-cased text in code order; equal ones keep their order.
void sortOptions(QStringList& options);

// "<n> wheel slot(s) available".
QString freeSlotLine(int free);

}  // namespace vaylo
