// Rizoz Azaz: a five-room dice quest. The constant hero, approach and room tables, the run
// counters, and the resolution of one turn from its five die values. The screen owns one of these,
// rolls the dice and presents what a turn reports; nothing here is persisted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vaylo {

struct QuestHero {
    std::string id;
    std::string name;
    std::string emoji;
    int maxHp = 0;
    int supplies = 0;
    int scoutBonus = 0;
    int clashBonus = 0;
    int wonderBonus = 0;
    int dareBonus = 0;
    std::string blurb;
};

struct QuestApproach {
    std::string id;
    std::string name;
    std::string emoji;
    std::string die;  // "d6", "d8", "d12" or "d20"
    int scoutBonus = 0;
    int clashBonus = 0;
    int wonderBonus = 0;
    int dareBonus = 0;
    std::string blurb;
};

struct QuestRoom {
    std::string name;
    std::string emoji;
    std::string foe;
    std::string foeEmoji;
    std::string line;
    int scoutDc = 0;
    int clashDc = 0;
    int wonderDc = 0;
    int threatDie = 6;
    int foeHp = 0;
    int renown = 0;
};

// The reward of a cleared room.
struct QuestLoot {
    int renown = 0;
    int supply = 0;
    int spark = 0;
    int clue = 0;
    std::vector<std::string> lines;
};

// One value of each die (1..sides) and the foe's threat roll (1..threatDie).
struct QuestRolls {
    int d6 = 1;
    int d8 = 1;
    int d12 = 1;
    int d20 = 1;
    int threat = 1;

    // The value under a die label ("d6", "d8", "d12", "d20", "threat").
    // ArgumentError for a label that names no die of the quest.
    int valueFor(std::string_view label) const;
};

struct QuestCheckTotals {
    int scout = 0;
    int clash = 0;
    int wonder = 0;
    int dare = 0;
};

enum class QuestTurnOutcome { fightGoesOn, nextRoom, won, lost };

// The run counters that a turn reads and writes.
struct QuestCounters {
    int roomIndex = 0;  // 0..4
    int hp = 0;         // 0..maxHp
    int supplies = 0;   // 0..6
    int spark = 0;      // 0..6
    int clues = 0;      // 0..6
    int guard = 0;      // 0..5
    int renown = 0;
    int enemyHp = 0;
    int turn = 1;                  // within the current room, from 1
    std::vector<std::string> log;  // newest turn first
    std::string status;

    bool operator==(const QuestCounters&) const = default;
};

struct QuestTurnResult {
    QuestCounters counters;  // after the turn
    QuestTurnOutcome outcome = QuestTurnOutcome::fightGoesOn;
    std::vector<std::string> lines;  // this turn's lines, in order
    int damage = 0;                  // dealt to the foe
    bool heroHit = false;            // the foe's strike landed
};

const std::vector<QuestHero>& questHeroes();
const std::vector<QuestApproach>& questApproaches();
const std::vector<QuestRoom>& questRooms();

class RizozAzazRules {
public:
    // The dare check has no per-room target.
    static constexpr int kDareTarget = 16;

    RizozAzazRules();

    // The hero the screen starts with: the Lantern Warden.
    static const QuestHero& initialHero();

    // A die label's side count: the integer after its first character ("d12" -> 12), 6 when that
    // is not an integer.
    static int sidesForDieLabel(std::string_view label);

    // "Mythic Clear", "Bright Clear", "Scrappy Clear" or "Forced Retreat".
    static std::string finalTitle(bool won, int renown);

    void selectHero(const QuestHero& hero) { m_hero = hero; }
    void selectApproach(const QuestApproach& approach) { m_approach = approach; }
    const QuestHero& hero() const { return m_hero; }
    const QuestApproach& approach() const { return m_approach; }

    // Sets every run counter anew for the selected hero.
    void start();

    // Applies one turn with the selected approach to the run counters. The approach's die value
    // is rolls.valueFor of its die label.
    QuestTurnResult resolveRoom(const QuestRolls& rolls);

    // The same turn computed from the given counters, leaving this run untouched.
    QuestTurnResult resolveTurn(const QuestCounters& counters, const QuestRolls& rolls) const;

    QuestCheckTotals checkTotals(const QuestCounters& counters, const QuestRolls& rolls) const;
    // Base damage of the hero's strike (at least 1); `spark` is the spark held at turn start.
    int playerDamage(const QuestApproach& approach, const QuestRolls& rolls, const QuestRoom& room,
                     const QuestCheckTotals& totals, int spark) const;
    QuestLoot roomReward(const QuestApproach& approach, int dieValue, const QuestRoom& room) const;

    static const QuestRoom& roomAt(int roomIndex);
    const QuestRoom& room() const { return roomAt(m_counters.roomIndex); }
    int maxHp() const { return m_hero.maxHp; }
    int enemyMaxHp() const { return room().foeHp; }

    const QuestCounters& counters() const { return m_counters; }
    int roomIndex() const { return m_counters.roomIndex; }
    int hp() const { return m_counters.hp; }
    int supplies() const { return m_counters.supplies; }
    int spark() const { return m_counters.spark; }
    int clues() const { return m_counters.clues; }
    int guard() const { return m_counters.guard; }
    int renown() const { return m_counters.renown; }
    int enemyHp() const { return m_counters.enemyHp; }
    int turn() const { return m_counters.turn; }
    const std::vector<std::string>& log() const { return m_counters.log; }
    const std::string& status() const { return m_counters.status; }

private:
    QuestHero m_hero;
    QuestApproach m_approach;
    QuestCounters m_counters;
};

}  // namespace vaylo
