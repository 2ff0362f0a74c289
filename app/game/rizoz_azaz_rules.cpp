/*
 * Rules of a five-room dice quest: constant hero, approach and room tables, and one object that
 * holds the selected hero, the selected approach and the run counters. start resets the counters
 * from the hero, and resolveRoom runs resolveTurn on them and stores the result. resolveTurn gets
 * check totals and base damage, applies the approach's effects, spends clues or spark, and damages
 * the foe. It then either pays loot and heals, or takes the foe's strike after guard, dodge and
 * supply. Last, it clamps the counters and writes the log and status for the outcome.
 */
#include "app/game/rizoz_azaz_rules.h"

#include "toolkit/core/value_errors.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace vaylo {

namespace {

// Damage of the foe's strike: the threat tier of its roll on its threat die.
int threatStrike(int threatDie, int roll) {
    // Tiers by threat die size. The room table uses 6, 8, 12 and 20. Example: a d8 roll of 7 gives
    // 3, and a d12 roll of 10 gives 4.
    if (threatDie <= 6) {
        return roll <= 4 ? 1 : 2;
    }
    if (threatDie <= 8) {
        return roll <= 4 ? 1 : roll <= 6 ? 2 : 3;
    }
    if (threatDie <= 12) {
        return roll <= 5 ? 1 : roll <= 9 ? 2 : 4;
    }
    // Only dice above 12 (the Crown Door's 20) reach this line. A roll of 18 strikes for 5.
    return roll <= 6 ? 1 : roll <= 12 ? 2 : roll <= 17 ? 4 : 5;
}

// The new lines first, then the previous log, cut to `limit` lines.
std::vector<std::string> prependLog(std::vector<std::string> lines,
                                    const std::vector<std::string>& previous, std::size_t limit) {
    // The new lines go in front so the log reads newest first. Resizing keeps the front, so the
    // oldest previous lines are the ones dropped.
    lines.insert(lines.end(), previous.begin(), previous.end());
    if (lines.size() > limit) {
        lines.resize(limit);
    }
    return lines;
}

}  // namespace

// Exact, case-sensitive match. "D6" is not accepted.
int QuestRolls::valueFor(std::string_view label) const {
    if (label == "d6") {
        return d6;
    }
    if (label == "d8") {
        return d8;
    }
    if (label == "d12") {
        return d12;
    }
    if (label == "d20") {
        return d20;
    }
    if (label == "threat") {
        return threat;
    }
    throw ArgumentError("label", "No roll for this die", std::string(label));
}

const std::vector<QuestHero>& questHeroes() {
    // Built once on first call. The returned reference stays valid for the rest of the program.
    // Fields follow QuestHero's order: id, name, emoji, maxHp, supplies, then the scout, clash,
    // wonder and dare bonuses, then the blurb.
    static const std::vector<QuestHero> heroes = {
        {"warden", "Lantern Warden", "\U0001F6E1\uFE0F", 8, 3, 0, 1, 0, 0,
         "Sturdy, direct, hard to scare."},
        {"seeker", "Map Seeker", "\U0001F9ED", 7, 4, 1, 0, 0, 1, "Finds the safer path."},
        {"spark", "Spark Sage", "\u2728", 7, 3, 0, 0, 2, 0, "Turns weird rooms into wins."},
    };
    return heroes;
}

const std::vector<QuestApproach>& questApproaches() {
    // The fourth field is the die label that resolveTurn passes to QuestRolls::valueFor, so it
    // must be one of the labels valueFor knows.
    static const std::vector<QuestApproach> approaches = {
        {"scout", "Scout", "\U0001F9ED", "d6", 2, 0, 0, 0, "Find weak spots."},
        {"clash", "Clash", "\u2694\uFE0F", "d8", 0, 2, 0, 0, "Hit hard."},
        {"wonder", "Wonder", "\u2728", "d12", 0, 0, 2, 0, "Spark weird magic."},
        {"dare", "Dare", "\U0001F525", "d20", 0, 1, 0, 2, "Big swings."},
    };
    return approaches;
}

const std::vector<QuestRoom>& questRooms() {
    // After the texts come scoutDc, clashDc, wonderDc, threatDie, foeHp and renown. The last entry
    // is the room whose clearing wins the run.
    static const std::vector<QuestRoom> rooms = {
        {"Moss Gate", "\U0001F5DD\uFE0F", "Key Imp", "\U0001F608",
         "A sealed arch hums under wet stone.", 5, 6, 8, 6, 7, 2},
        {"Glass Causeway", "\U0001F319", "Mirror Shade", "\U0001F441\uFE0F",
         "Every step rings like a warning bell.", 6, 7, 9, 8, 9, 3},
        {"Clock Library", "\U0001F4DA", "Page Hex", "\U0001F9FF",
         "Books open to pages you have not lived yet.", 7, 8, 10, 8, 10, 3},
        {"Ember Vault", "\U0001F48E", "Vault Fiend", "\U0001F525",
         "The treasure is awake and bargaining.", 7, 9, 10, 12, 12, 4},
        {"Crown Door", "\U0001F451", "Crown Wraith", "\U0001F480",
         "The final lock wants proof you were worth the trip.", 8, 11, 11, 20, 16, 5},
    };
    return rooms;
}

// Members initialise in declaration order, so m_hero is set before start reads its maxHp, supplies
// and name.
RizozAzazRules::RizozAzazRules() : m_hero(initialHero()), m_approach(questApproaches().front()) {
    start();
}

const QuestHero& RizozAzazRules::initialHero() {
    return questHeroes().front();
}

// Whatever the first character is, it is skipped. "d12" gives 12, while "d", "dx" and "d12a" give
// 6. from_chars accepts a leading minus, so "d-3" gives -3.
int RizozAzazRules::sidesForDieLabel(std::string_view label) {
    if (label.empty()) {
        return 6;
    }
    const std::string_view digits = label.substr(1);
    int sides = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), sides);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return 6;
    }
    return sides;
}

std::string RizozAzazRules::finalTitle(bool won, int renown) {
    if (!won) {
        return "Forced Retreat";
    }
    // Clearing all rooms earns 2+3+3+4+5 = 17 renown, so Mythic needs at least one extra point
    // from a dare.
    if (renown >= 18) {
        return "Mythic Clear";
    }
    if (renown >= 12) {
        return "Bright Clear";
    }
    return "Scrappy Clear";
}

const QuestRoom& RizozAzazRules::roomAt(int roomIndex) {
    const auto& rooms = questRooms();
    // Out-of-range indexes map to the nearest end: -1 gives Moss Gate, and 9 gives Crown Door.
    return rooms[static_cast<std::size_t>(
        std::clamp(roomIndex, 0, static_cast<int>(rooms.size()) - 1))];
}

void RizozAzazRules::start() {
    QuestCounters fresh;
    fresh.roomIndex = 0;
    fresh.hp = m_hero.maxHp;
    fresh.supplies = m_hero.supplies;
    // Only a hero with a wonder bonus (the Spark Sage in the table) starts holding a spark.
    fresh.spark = m_hero.wonderBonus > 0 ? 1 : 0;
    fresh.renown = 0;
    fresh.clues = 0;
    fresh.guard = 0;
    fresh.enemyHp = questRooms().front().foeHp;
    fresh.turn = 1;
    fresh.log = {m_hero.name + " enters the first room."};
    fresh.status = "Tap the die to face the " + questRooms().front().foe + ".";
    // The whole counter set is replaced in one assignment, so no field keeps a value from the
    // previous run.
    m_counters = std::move(fresh);
}

QuestCheckTotals RizozAzazRules::checkTotals(const QuestCounters& counters,
                                             const QuestRolls& rolls) const {
    // A held clue adds 1 to scout and a held spark adds 1 to clash, and neither is spent here.
    // Example: the Warden with Clash, d8 of 5 and one spark totals 5+1+2+1 = 9.
    return {
        rolls.d6 + m_hero.scoutBonus + m_approach.scoutBonus + (counters.clues > 0 ? 1 : 0),
        rolls.d8 + m_hero.clashBonus + m_approach.clashBonus + (counters.spark > 0 ? 1 : 0),
        rolls.d12 + m_hero.wonderBonus + m_approach.wonderBonus,
        rolls.d20 + m_hero.dareBonus + m_approach.dareBonus,
    };
}

int RizozAzazRules::playerDamage(const QuestApproach& approach, const QuestRolls& rolls,
                                 const QuestRoom& room, const QuestCheckTotals& totals,
                                 int spark) const {
    // These bonuses stack with the flat extras that resolveTurn adds on a passed check. A passed
    // scout check counts here and again there.
    if (approach.id == "scout") {
        return 1 + (totals.scout >= room.scoutDc ? 1 : 0) + (rolls.d6 == 6 ? 1 : 0);
    }
    if (approach.id == "clash") {
        return 2 + m_hero.clashBonus + (rolls.d8 >= 5 ? 1 : 0) +
               (totals.clash >= room.clashDc ? 1 : 0);
    }
    if (approach.id == "wonder") {
        // Spark adds at most 2 here. The value is the spark held at turn start.
        return 1 + std::min(spark, 2) + (rolls.d12 >= 7 ? 2 : 0) +
               (totals.wonder >= room.wonderDc ? 1 : 0);
    }
    // Every other approach id uses the dare formula. The division truncates: a d20 of 14 adds 2. A
    // natural 20 gives 1+4+1+3 = 9, because 20 always meets the target of 16.
    return 1 + rolls.d20 / 5 + (totals.dare >= kDareTarget ? 1 : 0) + (rolls.d20 == 20 ? 3 : 0);
}

QuestLoot RizozAzazRules::roomReward(const QuestApproach& approach, int dieValue,
                                     const QuestRoom& room) const {
    QuestLoot loot;
    loot.renown = room.renown;
    loot.lines.push_back("Cleared " + room.name + ". +" + std::to_string(room.renown) + " renown.");
    // Renown is always paid. Scout always yields a clue and wonder a spark. Clash yields a supply
    // on 6+, and the remaining approaches yield a supply and a spark on 12+.
    if (approach.id == "scout") {
        loot.clue = 1;
        loot.lines.push_back("Found a clue for the road.");
    } else if (approach.id == "clash") {
        if (dieValue >= 6) {
            loot.supply = 1;
            loot.lines.push_back("Recovered a supply.");
        }
    } else if (approach.id == "wonder") {
        loot.spark = 1;
        loot.lines.push_back("Banked a spark.");
    } else if (dieValue >= 12) {
        loot.supply = 1;
        loot.spark = 1;
        loot.lines.push_back("Dare loot: supply and spark.");
    }
    return loot;
}

QuestTurnResult RizozAzazRules::resolveRoom(const QuestRolls& rolls) {
    QuestTurnResult turn = resolveTurn(m_counters, rolls);
    // The whole result is committed, including log and status.
    m_counters = turn.counters;
    return turn;
}

QuestTurnResult RizozAzazRules::resolveTurn(const QuestCounters& counters,
                                            const QuestRolls& rolls) const {
    const QuestRoom& current = roomAt(counters.roomIndex);
    const QuestApproach& approach = m_approach;
    const std::string& kind = approach.id;
    const int maxHpValue = maxHp();
    // Throws ArgumentError for an unknown die label before any counter changes.
    const int dieValue = rolls.valueFor(approach.die);

    int hp = counters.hp;
    int supplies = counters.supplies;
    int spark = counters.spark;
    int clues = counters.clues;
    int guard = counters.guard;
    int renown = counters.renown;
    int enemyHp = counters.enemyHp;

    QuestTurnResult turn;
    std::vector<std::string>& lines = turn.lines;

    // Totals use the clues and spark held at turn start, so anything gained this turn only helps
    // later turns.
    const QuestCheckTotals totals = checkTotals(counters, rolls);
    const bool scoutOk = totals.scout >= current.scoutDc;
    const bool clashOk = totals.clash >= current.clashDc;
    const bool wonderOk = totals.wonder >= current.wonderDc;
    const bool dareOk = totals.dare >= kDareTarget;
    int damage = playerDamage(approach, rolls, current, totals, counters.spark);

    if (kind == "scout") {
        if (scoutOk) {
            clues += 1;
            guard += 2;
            damage += 1;
            lines.push_back("Scout found a weak spot. +2 guard.");
        } else {
            guard += 1;
            if (supplies >= 1) {
                supplies -= 1;
                lines.push_back("Scout missed. Spent supply for cover.");
            } else {
                lines.push_back("Scout missed, but kept moving.");
            }
        }
    } else if (kind == "clash") {
        if (clashOk) {
            damage += 2;
            lines.push_back("Clash cracked " + current.foe + ".");
        } else {
            lines.push_back("Clash glanced off.");
        }
    } else if (kind == "wonder") {
        if (wonderOk) {
            spark += 1;
            damage += 2;
            lines.push_back("Wonder sparked. Magic damage up.");
        } else if (rolls.d12 <= 3) {
            spark = std::max(0, spark - 1);
            lines.push_back("Wonder fizzled.");
        }
        // This tests spark after the wonder update, so a spark just gained can heal. A fizzle that
        // drops spark to 0 cannot.
        if (spark > 0 && rolls.d12 >= 8) {
            hp = std::min(hp + 1, maxHpValue);
            lines.push_back("Spark patched 1 HP.");
        }
    } else {
        // Only one branch applies: a natural 20, then a natural 1, then a passed dare check. The
        // natural-1 cut never takes damage below 1.
        if (rolls.d20 == 20) {
            renown += 2;
            damage += 5;
            lines.push_back("Perfect fate strike.");
        } else if (rolls.d20 == 1) {
            damage = std::max(1, damage - 2);
            lines.push_back("Dare stumbled.");
        } else if (dareOk) {
            renown += 1;
            damage += 2;
            lines.push_back("Fate bent your way.");
        }
    }

    // Only non-scout approaches spend a clue, at most one per turn.
    if (clues > 0 && kind != "scout") {
        clues -= 1;
        damage += 1;
        lines.push_back("Spent a clue for +1 damage.");
    }
    if (spark > 0 && kind == "clash" && rolls.d8 >= 6) {
        spark -= 1;
        damage += 1;
        lines.push_back("Spark charged the hit.");
    }

    // The room is cleared exactly when this turn's damage reaches the foe's remaining HP.
    enemyHp = std::max(0, enemyHp - damage);
    lines.push_back(approach.name + " dealt " + std::to_string(damage) + " damage.");
    turn.damage = damage;

    const bool cleared = enemyHp == 0;
    if (cleared) {
        QuestLoot loot = roomReward(approach, dieValue, current);
        renown += loot.renown;
        supplies += loot.supply;
        spark += loot.spark;
        clues += loot.clue;
        lines.insert(lines.end(), loot.lines.begin(), loot.lines.end());
        // Heals up to 3 without passing max. The Warden at 6 of 8 HP heals 2.
        const int heal = std::min(3, maxHpValue - hp);
        if (heal > 0) {
            hp += heal;
            lines.push_back("Caught your breath. +" + std::to_string(heal) + " HP.");
        }
    } else {
        // Reductions run in order: guard, then the scout dodge, then a supply for strikes still at
        // 3 or more. Example: a strike of 4 against 2 guard drops to 2, so no supply is spent.
        int strike = threatStrike(current.threatDie, rolls.threat);
        if (guard > 0) {
            const int blocked = std::min(guard, strike);
            guard -= blocked;
            strike -= blocked;
            lines.push_back("Guard blocked " + std::to_string(blocked) + ".");
        }
        if (kind == "scout" && strike > 0 && scoutOk) {
            strike -= 1;
            lines.push_back("Scout edge dodged 1.");
        }
        if (supplies > 0 && strike >= 3) {
            supplies -= 1;
            strike -= 1;
            lines.push_back("Supply softened the blow.");
        }
        // Backlash comes after the reductions, so it can turn a fully blocked strike into a
        // 1-point hit.
        if (rolls.d20 == 1 && kind == "dare") {
            strike += 1;
            lines.push_back("Dare backlash added 1 damage.");
        }
        if (strike < 1) {
            lines.push_back(current.foe + " missed.");
        } else {
            hp -= strike;
            turn.heroHit = true;
            lines.push_back(current.foe + " hit for " + std::to_string(strike) + ".");
        }
    }

    // Caps apply only here, so guard gained this turn can briefly exceed 5 while it blocks.
    hp = std::clamp(hp, 0, maxHpValue);
    supplies = std::clamp(supplies, 0, 6);
    spark = std::clamp(spark, 0, 6);
    clues = std::clamp(clues, 0, 6);
    guard = std::clamp(guard, 0, 5);

    const int lastRoom = static_cast<int>(questRooms().size()) - 1;
    if (hp < 1) {
        turn.outcome = QuestTurnOutcome::lost;
    } else if (cleared && counters.roomIndex >= lastRoom) {
        turn.outcome = QuestTurnOutcome::won;
    } else if (cleared) {
        turn.outcome = QuestTurnOutcome::nextRoom;
    } else {
        turn.outcome = QuestTurnOutcome::fightGoesOn;
    }

    QuestCounters& next = turn.counters;
    // The copy keeps roomIndex, turn, log and status until the switch below rewrites them.
    next = counters;
    next.hp = hp;
    next.supplies = supplies;
    next.spark = spark;
    next.clues = clues;
    next.guard = guard;
    next.renown = renown;

    switch (turn.outcome) {
        case QuestTurnOutcome::lost:
        case QuestTurnOutcome::won:
            next.enemyHp = enemyHp;
            // Ending turns keep 6 log lines, while the other outcomes keep 7.
            next.log = prependLog(lines, counters.log, 6);
            next.status = turn.outcome == QuestTurnOutcome::lost
                              ? current.foe + " forced a retreat."
                              : std::string("The Crown Door opens.");
            break;
        case QuestTurnOutcome::nextRoom: {
            next.roomIndex = counters.roomIndex + 1;
            const QuestRoom& nextRoom = roomAt(next.roomIndex);
            // Shown 1-based: index 1 prints "Room 2".
            const std::string number = std::to_string(next.roomIndex + 1);
            next.enemyHp = nextRoom.foeHp;
            // Each new room counts its turns from 1 again.
            next.turn = 1;
            std::vector<std::string> entry = lines;
            entry.push_back(current.foe + " defeated.");
            entry.push_back("Room " + number + " opens.");
            next.log = prependLog(std::move(entry), counters.log, 7);
            next.status = "Room " + number + ": " + nextRoom.foe + ".";
            break;
        }
        case QuestTurnOutcome::fightGoesOn: {
            next.enemyHp = enemyHp;
            // The heading reads like "Turn 2: Clash rolled 7 vs threat 3.", followed by the turn's
            // lines.
            std::vector<std::string> entry = {
                "Turn " + std::to_string(counters.turn) + ": " + approach.name + " rolled " +
                std::to_string(dieValue) + " vs threat " + std::to_string(rolls.threat) + "."};
            entry.insert(entry.end(), lines.begin(), lines.end());
            next.log = prependLog(std::move(entry), counters.log, 7);
            next.turn = counters.turn + 1;
            next.status = current.foe + ": " + std::to_string(next.enemyHp) + "/" +
                          std::to_string(current.foeHp) + " HP. Pick the next die.";
            break;
        }
    }
    return turn;
}

}  // namespace vaylo
