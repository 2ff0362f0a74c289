/*
 * Stateless helpers that turn quest state into the text, colors and sizes the quest views show, so
 * each result depends only on its arguments. Labels and pills are built from heroes, counters and
 * rolls. Room tiles get a current or done state from the room index and the win flag. The layout
 * functions choose between stacked and landscape, and compute the stacked column's section
 * heights, shrinking sections in a fixed order when the window is too small.
 */
#include "app/screens/games/rizoz_azaz/quest_view_model.h"

#include <algorithm>
#include <cmath>

namespace vaylo::quest {

namespace {

const QString kDot = QStringLiteral(" \u2022 ");

// The first positive bonus of a hero in check order, as its die and value.
std::vector<std::pair<QString, int>> positiveBonuses(const QuestHero& hero) {
    // Collects every positive bonus in d6, d8, d12, d20 order; heroSummary shows only the front
    // one, while heroPills shows all of them.
    std::vector<std::pair<QString, int>> bonuses;
    const std::pair<const char*, int> all[] = {{"d6", hero.scoutBonus},
                                               {"d8", hero.clashBonus},
                                               {"d12", hero.wonderBonus},
                                               {"d20", hero.dareBonus}};
    for (const auto& [die, value] : all)
        if (value > 0)
            bonuses.emplace_back(QString::fromLatin1(die), value);
    return bonuses;
}

}  // namespace

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QColor dieColor(const std::string& dieLabel) {
    if (dieLabel == "d6")
        return QColor::fromRgba(kCyanAccent);
    if (dieLabel == "d8")
        return QColor::fromRgba(kRedAccent);
    if (dieLabel == "d12")
        return QColor::fromRgba(kPurpleAccent);
    // Any label other than d6, d8 or d12 gets amber, d20 included.
    return QColor::fromRgba(kAmberAccent);
}

QString heroSummary(const QuestHero& hero) {
    QString line = QStringLiteral("HP %1").arg(hero.maxHp) + kDot +
                   QStringLiteral("Sup %1").arg(hero.supplies);
    const auto bonuses = positiveBonuses(hero);
    if (!bonuses.empty())
        line +=
            kDot + QStringLiteral("%1 +%2").arg(bonuses.front().first).arg(bonuses.front().second);
    return line;
}

QStringList heroPills(const QuestHero& hero) {
    QStringList pills{QStringLiteral("HP %1").arg(hero.maxHp),
                      QStringLiteral("Supply %1").arg(hero.supplies)};
    for (const auto& [die, value] : positiveBonuses(hero))
        pills << QStringLiteral("%1 +%2").arg(die).arg(value);
    return pills;
}

std::vector<Pill> statsPills(const StatsInput& s, bool compact) {
    std::vector<Pill> pills;
    pills.push_back({QStringLiteral("Room %1/%2").arg(s.roomNumber).arg(s.roomCount), true});
    pills.push_back({(compact ? QStringLiteral("T%1") : QStringLiteral("Turn %1")).arg(s.turn)});
    pills.push_back({QStringLiteral("HP %1").arg(s.hp)});
    pills.push_back(
        {(compact ? QStringLiteral("Sup %1") : QStringLiteral("Supply %1")).arg(s.supplies)});
    if (!compact || s.spark > 0)
        pills.push_back({QStringLiteral("Spark %1").arg(s.spark)});
    if (s.guard > 0)
        pills.push_back({QStringLiteral("Guard %1").arg(s.guard)});
    if (!compact || s.renown > 0)
        pills.push_back({QStringLiteral("Renown %1").arg(s.renown)});
    if (!compact || s.clues > 0)
        pills.push_back({QStringLiteral("Clues %1").arg(s.clues)});
    return pills;
}

RoomTileState roomTileState(int index, int roomIndex, bool won) {
    // After a win every tile is done and none is current; otherwise rooms before roomIndex are
    // done and roomIndex is current.
    return {index == roomIndex && !won, index < roomIndex || won};
}

QString roomTileMarker(const QuestRoom& room, const QuestHero& hero, RoomTileState state) {
    if (state.current)
        return qs(hero.emoji);
    if (state.done)
        return QStringLiteral("\u2713");
    return qs(room.foeEmoji);
}

QString roomTileCaption(const QuestRoom& room, RoomTileState state) {
    if (state.current)
        return QStringLiteral("Here");
    const QString name = qs(room.name);
    // Only the name's first word is used, so a name with no space shows whole.
    return name.section(QLatin1Char(' '), 0, 0);
}

bool roomTileTight(double height, bool compact) {
    // Only compact tiles can be tight: when height less 6 is under 44, that is, a height below 50.
    return compact && height - 6 < 44;
}

double hpFraction(int hp, int maxHp) {
    // A zero or negative maximum gives an empty bar instead of a division by zero, and the clamp
    // keeps overheal or negative hp within 0..1.
    if (maxHp <= 0)
        return 0;
    return std::clamp(double(hp) / maxHp, 0.0, 1.0);
}

QColor heroHpColor(double fraction) {
    // A fraction of exactly 0.35 already gets the low color.
    return QColor::fromRgba(fraction > 0.35 ? kTealAccent : kRedAccent);
}

QColor foeHpColor(double fraction) {
    return QColor::fromRgba(fraction > 0.35 ? kDeepOrangeAccent : kAmberAccent);
}

double battleStageHeight(double preferred, double innerHeight, bool compact) {
    // With a negative inner height the preferred height is returned unchanged.
    if (innerHeight < 0)
        return preferred;
    // The stage leaves 112, or 128 when not compact, for the rest of the card, but never drops
    // below 48; e.g. innerHeight 260, not compact, gives limit 132.
    const double limit = std::max(48.0, innerHeight - (compact ? 112 : 128));
    return std::min(preferred, limit);
}

QString heroModelId(const std::string& heroId) {
    if (heroId == "seeker")
        return QStringLiteral("map_seeker");
    if (heroId == "spark")
        return QStringLiteral("spark_sage_v2");
    // Any other id, the empty one included, gets the lantern_warden model.
    return QStringLiteral("lantern_warden");
}

QString diceStatus(const Rolls& rolls, const std::string& approachDie, const std::string& foe,
                   const std::string& status) {
    const auto player = rolls.find(approachDie);
    // Until the die of the chosen approach appears in the rolls, the plain status text shows.
    if (player == rolls.end())
        return qs(status);
    const auto threat = rolls.find("threat");
    const QString you = QStringLiteral("You rolled %1  \u2022  ").arg(player->second);
    // The hero's roll is in but the threat roll is not, so the foe is shown still rolling.
    if (threat == rolls.end())
        return you + qs(foe) + QStringLiteral(" rolling\u2026");
    return you + qs(foe) + QStringLiteral(" rolled %1").arg(threat->second);
}

QString diceLeftPill(bool ready, int sides) {
    return ready ? QStringLiteral("DICE d%1").arg(sides) : QStringLiteral("Loading dice");
}

QString diceRightPill(bool ready, bool rolling) {
    if (rolling)
        return QStringLiteral("Rolling");
    return ready ? QStringLiteral("Tap die") : QStringLiteral("Waking");
}

ResultGrid resultGrid(double innerWidth) {
    ResultGrid grid;
    // Widths of 320 and up keep the struct's defaults; narrower widths get 3 or 2 boxes per row
    // with gap 8.
    if (innerWidth < 320) {
        grid.perRow = innerWidth >= 240 ? 3 : 2;
        grid.gap = 8;
        grid.boxHeight = 76;
    }
    // The boxes split what the gaps leave; e.g. width 300 gives 3 per row and (300 - 16) / 3 ≈
    // 94.7.
    grid.boxWidth = std::max(0.0, (innerWidth - (grid.perRow - 1) * grid.gap) / grid.perRow);
    return grid;
}

std::vector<Readout> readouts(int threatDie) {
    return {
        {"d6", QStringLiteral("D6"), QStringLiteral("Scout"), QColor::fromRgba(kCyanAccent)},
        {"d8", QStringLiteral("D8"), QStringLiteral("Clash"), QColor::fromRgba(kRedAccent)},
        {"d12", QStringLiteral("D12"), QStringLiteral("Wonder"), QColor::fromRgba(kPurpleAccent)},
        {"d20", QStringLiteral("D20"), QStringLiteral("Fate"), QColor::fromRgba(kAmberAccent)},
        {"threat", QStringLiteral("D%1").arg(threatDie), QStringLiteral("Threat"),
         QColor::fromRgba(kDeepOrangeAccent)}};
}

bool usesLandscape(double width, double height) {
    // Landscape needs a width of at least 840 that is also strictly greater than the height.
    return width >= 840 && width > height;
}

bool setupCompact(double width, double height) {
    return height < 880 || width < 430;
}

StackedLayout stackedLayout(double w, double h) {
    StackedLayout l;
    // A portrait window at least 600 wide is tall: it gets larger clamps and a battle card with no
    // upper bound.
    l.tall = w >= 600 && w < h;
    l.isShort = h < 700;
    // Short implies tight, so short windows get the tight design sizes too.
    l.tight = l.isShort || h < 780 || w < 390;
    l.padH = l.isShort ? 8 : 12;
    l.padV = l.isShort ? 4 : 6;
    const double a = h - 2 * l.padV;
    l.gap = l.isShort ? 5 : l.tight ? 6 : 8;
    l.stats = l.isShort ? 46 : l.tight ? 52 : 58;
    l.statsDesign = l.tight ? 66 : 74;
    l.map = l.isShort ? 48 : l.tight ? 54 : 64;
    l.mapDesign = l.tight ? 78 : 92;
    if (l.tall) {
        l.approach = std::clamp(0.19 * a, 178.0, 250.0);
        l.dice = std::clamp(0.21 * a, 190.0, 276.0);
    } else {
        l.approach = std::clamp((l.isShort ? 0.18 : 0.19) * a, l.isShort ? 108.0 : 122.0,
                                l.tight ? 138.0 : 154.0);
        l.dice = std::clamp((l.isShort ? 0.17 : 0.18) * a, l.isShort ? 112.0 : 124.0,
                            l.tight ? 140.0 : 156.0);
    }
    // The battle card gets what the other four sections and the four gaps between the five
    // sections leave; e.g. 500 by 800 gives a = 788, approach 149.72, dice 141.84, rest 342.44,
    // clamped to a battle of 252.
    const double rest = a - l.stats - l.map - l.approach - l.dice - 4 * l.gap;
    if (l.tall)
        l.battle = std::max(rest, 220.0);
    else
        l.battle = std::clamp(rest, l.isShort ? 156.0 : 178.0, l.tight ? 224.0 : 252.0);

    // The sections' minimums can exceed a small window: give back height from the battle card,
    // then the approach grid, then the dice panel, so the dice panel stays whole.
    double over = l.stats + l.map + l.battle + l.approach + l.dice + 4 * l.gap - a;
    const auto shrink = [&over](double& section, double floor) {
        if (over <= 0 || section <= floor)
            return;
        const double take = std::min(over, section - floor);
        section -= take;
        over -= take;
    };
    // Each shrink stops at its floor, and once over reaches zero the later calls change nothing.
    shrink(l.battle, kBattleFloor);
    shrink(l.approach, kApproachFloor);
    shrink(l.dice, kDiceFloor);
    // Overflow left after all three floors, beyond half a pixel, makes the column scroll, with
    // contentHeight above the view height.
    l.scrolls = over > 0.5;

    // The stage gets the battle card's height less 86, or 74 when tight; in the 500 by 800 case
    // 252 - 86 = 166, inside 104..174.
    const double stage = l.battle - (l.tight ? 74 : 86);
    if (l.tall)
        l.stage = std::max(stage, 136.0);
    else
        l.stage = std::clamp(stage, l.isShort ? 88.0 : 104.0, l.tight ? 150.0 : 174.0);
    // Both paddings are included, so RunView can compare the result directly with the view height;
    // the 500 by 800 case gives 709.56.
    l.contentHeight = l.stats + l.map + l.battle + l.approach + l.dice + 4 * l.gap + 2 * l.padV;
    return l;
}

// The width is ignored and the height alone sets the sizes; e.g. h 600 gives stage 348 and dice
// 0.23 × 600 = 138, raised to the floor of 150.
LandscapeLayout landscapeLayout(double, double h) {
    LandscapeLayout l;
    l.stage = std::clamp(0.58 * h, 240.0, 420.0);
    l.dice = std::clamp(0.23 * h, 150.0, 190.0);
    return l;
}

QString completeSubtitle(bool won, int renown, int hp, int supplies, int spark) {
    if (won)
        return QStringLiteral("Renown %1 with %2 HP, %3 supplies, and %4 spark.")
            .arg(renown)
            .arg(hp)
            .arg(supplies)
            .arg(spark);
    // A lost run reports only its renown.
    return QStringLiteral("Renown %1 before the run went sideways.").arg(renown);
}

QString historyResult(const QString& title, int renown) {
    return QStringLiteral("%1 - %2 renown").arg(title).arg(renown);
}

QStringList historyOptions(const QuestHero& hero, const QuestCounters& c) {
    return {qs(hero.name), QStringLiteral("HP %1").arg(c.hp),
            QStringLiteral("Supplies %1").arg(c.supplies), QStringLiteral("Spark %1").arg(c.spark),
            QStringLiteral("Clues %1").arg(c.clues)};
}

}  // namespace vaylo::quest
