// The Dazod Avuzod views' shared look and layout rules: the colour and icon of each tile effect
// and racer, the board's snaking display order and marker positions, the launch badge's word,
// and the font and icon helpers every race view paints with. Plain functions.
//
// Colours: teal accent is the player ("You", "Y"), pink accent is Fate ("Fate", "F").
#pragma once

#include "app/game/dazod_avuzod_rules.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace vaylo {

struct RaceEffectStyle {
    QColor color;
    char32_t icon;
};
RaceEffectStyle raceEffectStyle(RaceTileEffect effect);
QColor raceActorColor(RaceActor actor);

// Rungs in display order: rows from the top (highest rungs) down, even rows left to right and
// odd rows right to left, so the race snakes up from the bottom left to the top right.
std::vector<int> raceDisplayOrder(int tileCount, int columns);

// Top-left corner of a 22 x 22 marker for display slot `slot` on a board of side `side` with
// 6-pixel gaps, moved sideways by `shift`; always inside the board (at 0 on a board narrower
// than the marker).
QPointF raceMarkerPosition(int slot, int columns, double side, double shift);

// The launch badge's word: "CHARGING", "POWER <n>", "YOU ROLL", "FATE ROLLS" or "TAP / FLICK".
QString dieLaunchBadgeText(bool available, bool rolling, RaceActor turn, bool holding,
                           double power);

// `base` at a pixel size (rounded, at least 1) and weight.
QFont raceFont(const QFont& base, double size, int weight);
// A material icon centred in `box`.
void drawRaceIcon(QPainter& p, char32_t icon, const QRectF& box, const QColor& color, int size);

}  // namespace vaylo
