// The knockout bracket of the bracket tool, without any view: parsing the typed choices, seeding
// a bracket of 4, 8 or 16 entrants, deciding matches by a tap or by a fate pick, the rounds the
// map shows and the champion.
//
// A fate pick waits kFatePickDelay on the injected scheduler, then draws left or right from the
// injected generator. Only one pick runs at a time; it holds a token of the bracket's run when it
// starts, and a reset or a new start begins a new run and cancels it, so a late pick never
// decides a match of another bracket.
//
// Listeners: onChanged after every change of state; onEvent for the sounds and the end.
//
// Threading: UI thread only. Ownership: the scheduler and the generator must outlive the model.
#pragma once

#include "toolkit/base/lifetime_guard.h"
#include "toolkit/base/scheduler.h"

#include <QList>
#include <QString>
#include <QStringList>

#include "toolkit/core/seeded_random.h"

#include <functional>
#include <optional>

namespace vaylo {

enum class BracketPhase { setup, battle, complete };

enum class BracketEvent {
    clash,     // a match was decided (every match, the final included)
    advance,   // a round ended and the next one begins
    champion,  // the last match was decided
};

class BracketModel {
public:
    static constexpr qint64 kFatePickDelayMs = 650;
    static inline const QString kTooFewMessage = QStringLiteral("Add at least 4 choices");

    BracketModel(Scheduler& scheduler, SeededRandom& random);
    ~BracketModel();
    BracketModel(const BracketModel&) = delete;
    BracketModel& operator=(const BracketModel&) = delete;

    // Splits at line breaks and commas, trims, drops empty pieces and case-insensitive repeats
    // (the first written form stays), keeping the order of the text.
    static QStringList parseOptions(const QString& text);
    // "Need " + size + " choices for this bracket".
    static QString needChoicesMessage(int size);
    // The number of map columns for n entrants: 3 for 4, 4 for 8, 5 for 16.
    static int columnCount(int entrants);
    // "R1", "R2", ..., "Final", "Winner".
    static QString columnTitle(int column, int columns);

    // Starts a bracket of `size` from `choices`: nullopt on success, else the message for the
    // user (the state stays as it was). The first `size` choices are shuffled into the seeding.
    std::optional<QString> start(const QStringList& choices, int size);
    // Decides the current match for the left (false) or right (true) contestant. Ignored outside
    // a battle and while a fate pick runs.
    void advance(bool right);
    // Starts a fate pick unless one is running or no battle is on.
    void letFatePick();
    // Back to setup: everything but the choices is emptied; a running pick is dropped.
    void reset();

    BracketPhase phase() const { return m_phase; }
    int round() const { return m_round; }
    int matchIndex() const { return m_matchIndex; }
    bool isBattling() const { return m_battling; }
    const QStringList& entries() const { return m_entries; }
    const QStringList& contestants() const { return m_contestants; }
    const QStringList& winners() const { return m_winners; }
    const QList<QStringList>& rounds() const { return m_rounds; }
    std::optional<QString> champion() const { return m_champion; }
    // Valid while the bracket it was taken from is still the one being played (no reset or new
    // start since).
    RunGuard::Token bracketToken() const { return m_brackets.current(); }
    QString leftName() const;
    QString rightName() const;
    // "Round 2 - Match 1 of 2".
    QString heading() const;
    // The rounds with the current round's decided winners as the next column.
    QList<QStringList> visibleRounds() const;

    std::function<void()> onChanged;
    std::function<void(BracketEvent)> onEvent;

private:
    void decide(const QString& winner);
    void cancelPick();
    void changed();
    void emitEvent(BracketEvent event);

    Scheduler& m_scheduler;
    SeededRandom& m_random;
    BracketPhase m_phase = BracketPhase::setup;
    int m_round = 1;
    int m_matchIndex = 0;
    bool m_battling = false;
    QStringList m_entries;
    QStringList m_contestants;
    QStringList m_winners;
    QList<QStringList> m_rounds;
    std::optional<QString> m_champion;
    RunGuard m_brackets;
    Scheduler::TimerId m_pick = 0;
};

// Shuffles `list` in place (Fisher-Yates) with `random`.
void shuffleStrings(QStringList& list, SeededRandom& random);

}  // namespace vaylo
