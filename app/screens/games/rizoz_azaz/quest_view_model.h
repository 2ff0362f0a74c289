// What the quest's views show, worked out without widgets: the texts of the cards, pills and
// status lines, the colours that mark dice and health, and the sizes of the run view's sections
// for an available area. The views and the screen read these; tests drive them directly.
#pragma once

#include "app/game/rizoz_azaz_rules.h"
#include "app/shell/material_colors.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

namespace vaylo::quest {

// The Material shades the quest paints with.
inline constexpr QRgb kCyanAccent = material::cyanAccent;
inline constexpr QRgb kRedAccent = material::redAccent;
inline constexpr QRgb kPurpleAccent = material::purpleAccent;
inline constexpr QRgb kAmberAccent = material::amberAccent;
inline constexpr QRgb kAmber = material::amber;
inline constexpr QRgb kDeepOrangeAccent = material::deepOrangeAccent;
inline constexpr QRgb kTealAccent = material::tealAccent;
inline constexpr QRgb kOrangeAccent = material::orangeAccent;
inline constexpr QRgb kDeepPurple = material::deepPurple500;

// The last value of each die ("d6", "d8", "d12", "d20") and the foe's "threat" roll.
using Rolls = std::map<std::string, int>;

QString qs(const std::string& text);

// "d6" cyan, "d8" red, "d12" purple, "d20" and anything else amber (accents).
QColor dieColor(const std::string& dieLabel);

struct Pill {
    QString text;
    bool highlighted = false;
    bool operator==(const Pill&) const = default;
};

// Compact hero card line: "HP 8 • Sup 3 • d8 +1" (the first positive bonus only).
QString heroSummary(const QuestHero& hero);
// Full hero card pills: "HP 8", "Supply 3" and one per positive bonus.
QStringList heroPills(const QuestHero& hero);

struct StatsInput {
    int roomNumber = 1;
    int roomCount = 5;
    int turn = 1;
    int hp = 0;
    int supplies = 0;
    int spark = 0;
    int renown = 0;
    int clues = 0;
    int guard = 0;
};
std::vector<Pill> statsPills(const StatsInput& stats, bool compact);

// Room map: a tile is current while the run is on in it, done once passed (or all when won).
struct RoomTileState {
    bool current = false;
    bool done = false;
};
RoomTileState roomTileState(int index, int roomIndex, bool won);
QString roomTileMarker(const QuestRoom& room, const QuestHero& hero, RoomTileState state);
QString roomTileCaption(const QuestRoom& room, RoomTileState state);
// A compact tile whose inner height (height less 3 above and below) is below 44 drops its caption.
bool roomTileTight(double height, bool compact);

// hp / max clamped to 0..1, 0 when max is 0 or less.
double hpFraction(int hp, int maxHp);
QColor heroHpColor(double fraction);
QColor foeHpColor(double fraction);
// The battle card's stage height for a preferred height and the card's inner height (< 0:
// unbounded).
double battleStageHeight(double preferred, double innerHeight, bool compact);
QString heroModelId(const std::string& heroId);

// The dice panel's status line from the rolls so far.
QString diceStatus(const Rolls& rolls, const std::string& approachDie, const std::string& foe,
                   const std::string& status);
QString diceLeftPill(bool ready, int sides);
QString diceRightPill(bool ready, bool rolling);

// The result panel's grid for an inner width.
struct ResultGrid {
    int perRow = 5;
    double gap = 6;
    double boxHeight = 64;
    double boxWidth = 0;
};
ResultGrid resultGrid(double innerWidth);

struct Readout {
    std::string key;
    QString label;
    QString caption;
    QColor accent;
};
std::vector<Readout> readouts(int threatDie);

// ---- layout of the run view

// Landscape when the area is at least 840 wide and wider than high.
bool usesLandscape(double width, double height);
// The setup view is compact below 880 high or 430 wide.
bool setupCompact(double width, double height);

struct StackedLayout {
    bool tall = false;
    bool tight = false;
    bool isShort = false;
    double padH = 12;
    double padV = 6;
    double gap = 8;
    double stats = 58;
    double statsDesign = 74;
    double map = 64;
    double mapDesign = 92;
    double battle = 0;
    double approach = 0;
    double dice = 0;
    double stage = 0;  // preferred 3D stage height inside the battle card
    // The sections' total height with paddings; above the window height the view scrolls.
    double contentHeight = 0;
    bool scrolls = false;
};
// The stacked sections for an available area of w x h. When the sections' own minimums exceed
// the height they shrink, the battle card first, then the approach grid, then the dice panel,
// never below a floor of their own; past that the view scrolls, so the dice panel is never cut.
StackedLayout stackedLayout(double w, double h);

// Floors below which the stacked sections never shrink.
inline constexpr double kBattleFloor = 140;
inline constexpr double kApproachFloor = 96;
inline constexpr double kDiceFloor = 104;

struct LandscapeLayout {
    double stats = 44;
    double map = 58;
    double stage = 240;  // preferred 3D stage height
    double dice = 150;
};
LandscapeLayout landscapeLayout(double w, double h);

// Text of the complete view and the records of a finished run.
QString completeSubtitle(bool won, int renown, int hp, int supplies, int spark);
QString historyResult(const QString& title, int renown);
QStringList historyOptions(const QuestHero& hero, const QuestCounters& counters);

}  // namespace vaylo::quest
