/*
 * Shared style helpers for the race views: sized fonts, icon drawing, a colour and icon for each
 * tile effect, the two racers' colours, the snake order that maps board slots to rungs, marker
 * placement within a slot, and the launch badge's wording.
 */
#include "app/screens/games/dazod_avuzod/race_view_style.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/dazod_avuzod/race_board.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

using Effect = RaceTileEffect;
namespace gc = game_colors;
namespace gi = game_icons;

}  // namespace

QFont raceFont(const QFont& base, double size, int weight) {
    QFont f = base;
    // The pixel size is rounded and kept at least 1, e.g. 0.4 becomes 1 and 12.6 becomes 13.
    f.setPixelSize(std::max(1, int(std::round(size))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

void drawRaceIcon(QPainter& p, char32_t icon, const QRectF& box, const QColor& color, int size) {
    p.setFont(iconFont(size));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, iconText(icon));
}

RaceEffectStyle raceEffectStyle(RaceTileEffect effect) {
    switch (effect) {
        case Effect::start:
            return {QColor(255, 255, 255, 178), gi::kPlayArrow};
        case Effect::none:
            return {QColor(255, 255, 255, 97), gi::kCircle};
        case Effect::boost:
            return {QColor(gc::kGreenAccent), gi::kDoubleArrowUp};
        case Effect::slide:
            return {QColor(gc::kPinkAccent), gi::kDoubleArrowDown};
        case Effect::shield:
            return {QColor(gc::kLightBlueAccent), gi::kShield};
        case Effect::doubleNext:
            return {QColor(gc::kAmberAccent), gi::kBolt};
        case Effect::slowNext:
            return {QColor(gc::kBrown), gi::kHourglassBottom};
        case Effect::swap:
            return {QColor(gc::kCyanAccent), gi::kSwapHoriz};
        case Effect::rollAgain:
            return {QColor(gc::kLightGreenAccent), gi::kReplay};
        case Effect::mystery:
            return {QColor(gc::kPurpleAccent), gi::kHelp};
        case Effect::finish:
            return {QColor(gc::kAmber), gi::kFlag};
    }
    // Reached only for a value outside the listed effects.
    return {Qt::white, gi::kCircle};
}

QColor raceActorColor(RaceActor actor) {
    return QColor(actor == RaceActor::player ? gc::kTealAccent : gc::kPinkAccent);
}

std::vector<int> raceDisplayOrder(int tileCount, int columns) {
    std::vector<int> order;
    if (tileCount <= 0 || columns <= 0)
        return order;
    // Rows are found by rounding up, e.g. 12 tiles in 5 columns give 3 rows.
    const int rows = (tileCount + columns - 1) / columns;
    // Rows are emitted from the top down, and odd rows are reversed, so the rungs snake up from
    // the bottom left. With 12 tiles and 5 columns the order is 10 11 9 8 7 6 5 0 1 2 3 4: slot i
    // holds rung order[i], and the partial top row sits at the left.
    for (int r = rows - 1; r >= 0; --r) {
        std::vector<int> row;
        for (int rung = r * columns; rung < r * columns + columns && rung < tileCount; ++rung)
            row.push_back(rung);
        if (r % 2 == 1)
            std::reverse(row.begin(), row.end());
        order.insert(order.end(), row.begin(), row.end());
    }
    return order;
}

QPointF raceMarkerPosition(int slot, int columns, double side, double shift) {
    constexpr double gap = RaceBoard::kGap;
    constexpr double marker = RaceBoard::kMarker;
    // The cell side is what remains after the gaps, split evenly, e.g. side 430 with 5 columns
    // gives (430 - 24) / 5 = 81.2.
    const double cell = (side - gap * (columns - 1)) / columns;
    const int col = slot % columns;
    const int row = slot / columns;
    // A board narrower than the marker keeps it at the corner instead of an inverted range.
    const double limit = std::max(0.0, side - marker);
    // The marker is centred across its cell plus the shift, and placed at 0.72 of the cell's
    // height; e.g. slot 7 at side 430 gives left 204.0 and top 134.664.
    const double left = std::clamp(col * (cell + gap) + cell / 2 - marker / 2 + shift, 0.0, limit);
    const double top = std::clamp(row * (cell + gap) + 0.72 * cell - marker / 2, 0.0, limit);
    return {left, top};
}

QString dieLaunchBadgeText(bool available, bool rolling, RaceActor turn, bool holding,
                           double power) {
    // The checks run in order: unavailable beats holding, and holding beats rolling.
    if (!available)
        return QStringLiteral("CHARGING");
    // Power is shown as a rounded percentage, e.g. 0.18 reads "POWER 18".
    if (holding)
        return QStringLiteral("POWER %1").arg(std::lround(power * 100));
    if (rolling)
        return turn == RaceActor::player ? QStringLiteral("YOU ROLL")
                                         : QStringLiteral("FATE ROLLS");
    return QStringLiteral("TAP / FLICK");
}

}  // namespace vaylo
