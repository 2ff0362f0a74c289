/*
 * Runs a single-elimination bracket. start shuffles the first `size` choices into round one. Each
 * decision appends a winner and moves two slots on, and a full round of winners becomes the next
 * round's contestants until one name is left. m_rounds keeps every finished round's list for the
 * map, while m_winners collects the round in play. A fate pick is a scheduled callback holding the
 * run token of m_brackets; start and reset cancel it and begin a new run, so a late callback
 * returns early. Every change of state ends in changed().
 */
#include "app/screens/bracket/bracket_model.h"

#include "app/services/text_cut.h"
#include "app/widgets/text_limit.h"

#include <QRegularExpression>

#include <cmath>

namespace vaylo {

void shuffleStrings(QStringList& list, SeededRandom& random) {
    // Walks from the last index down to 1, swapping each item with one drawn below i + 1, so lists
    // of 0 or 1 items are left as they are.
    for (qsizetype i = list.size() - 1; i > 0; --i) {
        const auto j = static_cast<qsizetype>(random.nextBelow(static_cast<std::uint64_t>(i + 1)));
        list.swapItemsAt(i, j);
    }
}

BracketModel::BracketModel(Scheduler& scheduler, SeededRandom& random)
    : m_scheduler(scheduler), m_random(random) {}

BracketModel::~BracketModel() {
    // Cancels a pending fate pick so the scheduler keeps no timer for this model.
    cancelPick();
}

QStringList BracketModel::parseOptions(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[\n,]"));
    QStringList result;
    QStringList seen;
    for (const QString& piece : text.split(separators)) {
        // Trims before cutting so the limit counts only the text itself, and again after the cut,
        // which can end on a space.
        const QString name = trimmedText(cutText(trimmedText(piece), kChoiceTextLimit));
        if (name.isEmpty())
            continue;
        // Repeats compare lowercased: "Pizza, pizza\nTacos" gives Pizza and Tacos, keeping the
        // first written form.
        const QString key = name.toLower();
        if (seen.contains(key))
            continue;
        seen.append(key);
        result.append(name);
    }
    return result;
}

QString BracketModel::needChoicesMessage(int size) {
    return QStringLiteral("Need %1 choices for this bracket").arg(size);
}

int BracketModel::columnCount(int entrants) {
    if (entrants <= 1)
        return 1;
    // floor(log2 n) + 1: 8 entrants give log2 8 = 3, so 4 columns (R1, R2, Final, Winner); 1 or
    // fewer entrants get a single column.
    return std::max(1, static_cast<int>(std::floor(std::log(entrants) / std::log(2.0))) + 1);
}

QString BracketModel::columnTitle(int column, int columns) {
    // With 4 columns, column 3 is Winner, column 2 is Final, and columns 0 and 1 are R1 and R2.
    if (column == columns - 1)
        return QStringLiteral("Winner");
    if (column == columns - 2)
        return QStringLiteral("Final");
    return QStringLiteral("R%1").arg(column + 1);
}

std::optional<QString> BracketModel::start(const QStringList& choices, int size) {
    // Checked before the size, so three choices get the too-few message even for a bracket of 8;
    // both early returns leave every member as it was.
    if (choices.size() <= 3)
        return kTooFewMessage;
    if (choices.size() < size)
        return needChoicesMessage(size);
    // The new run voids the token a pending pick holds before any state of the new bracket is
    // written.
    cancelPick();
    m_brackets.beginRun();
    QStringList seeded = choices.mid(0, size);
    shuffleStrings(seeded, m_random);
    m_entries = seeded;
    m_contestants = seeded;
    m_winners.clear();
    m_rounds = {seeded};
    m_matchIndex = 0;
    m_round = 1;
    m_battling = false;
    m_champion.reset();
    m_phase = BracketPhase::battle;
    changed();
    return std::nullopt;
}

QString BracketModel::leftName() const {
    return m_contestants.value(m_matchIndex);
}

QString BracketModel::rightName() const {
    return m_contestants.value(m_matchIndex + 1);
}

QString BracketModel::heading() const {
    return QStringLiteral("Round %1 - Match %2 of %3")
        .arg(m_round)
        .arg(m_matchIndex / 2 + 1)
        .arg(m_contestants.size() / 2);
}

void BracketModel::advance(bool right) {
    if (m_phase != BracketPhase::battle || m_battling)
        return;
    decide(right ? rightName() : leftName());
}

void BracketModel::decide(const QString& winner) {
    // clash is sent before anything moves, so a listener still sees the match being decided.
    emitEvent(BracketEvent::clash);
    m_winners.append(winner);
    // More pairs remain: with 4 contestants, index 0 moves on to 2, and a decision at index 2 ends
    // the round.
    if (m_matchIndex + 2 < m_contestants.size()) {
        m_matchIndex += 2;
        changed();
        return;
    }
    // One winner at the end of a round is the champion; it is stored before the champion event, so
    // the listener can read it.
    if (m_winners.size() == 1) {
        m_champion = winner;
        m_rounds.append(QStringList{winner});
        m_phase = BracketPhase::complete;
        emitEvent(BracketEvent::champion);
        changed();
        return;
    }
    emitEvent(BracketEvent::advance);
    // Winners meet in the order they were decided: the winners of matches 1 and 2 form the next
    // round's first match.
    m_contestants = m_winners;
    m_rounds.append(m_winners);
    m_winners.clear();
    m_matchIndex = 0;
    ++m_round;
    changed();
}

void BracketModel::letFatePick() {
    if (m_battling || m_phase != BracketPhase::battle)
        return;
    // Set before scheduling so further picks and advance calls are ignored until the callback
    // clears it.
    m_battling = true;
    m_pick = m_scheduler.scheduleAfter(kFatePickDelayMs, [this, bracket = m_brackets.current()] {
        // A reset cancels the timer; the token also covers a scheduler that fires a cancelled
        // timer's callback late, even after the model has gone.
        if (!bracket)
            return;
        m_pick = 0;
        if (!m_battling)
            return;
        m_battling = false;
        if (m_phase != BracketPhase::battle) {
            changed();
            return;
        }
        // true decides for the left contestant.
        const bool left = m_random.nextBool();
        decide(left ? leftName() : rightName());
    });
    changed();
}

void BracketModel::reset() {
    cancelPick();
    m_brackets.beginRun();
    // m_entries, m_round and m_matchIndex keep their values here; the next start writes them.
    m_phase = BracketPhase::setup;
    m_contestants.clear();
    m_winners.clear();
    m_rounds.clear();
    m_battling = false;
    m_champion.reset();
    changed();
}

QList<QStringList> BracketModel::visibleRounds() const {
    QList<QStringList> rounds = m_rounds;
    // Only during a battle with decided matches: in round 1 of 8, after two matches, [8 names]
    // becomes [8 names, 2 winners].
    if (m_phase == BracketPhase::battle && !m_winners.isEmpty()) {
        if (m_round < rounds.size())
            rounds[m_round] = m_winners;
        else
            rounds.append(m_winners);
    }
    return rounds;
}

void BracketModel::cancelPick() {
    if (m_pick != 0) {
        m_scheduler.cancel(m_pick);
        m_pick = 0;
    }
}

void BracketModel::changed() {
    if (onChanged)
        onChanged();
}

void BracketModel::emitEvent(BracketEvent event) {
    if (onEvent)
        onEvent(event);
}

}  // namespace vaylo
