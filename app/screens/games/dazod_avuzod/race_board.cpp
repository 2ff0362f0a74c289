/*
 * Paints the race board as a centred square grid and animates the two racer markers across it. The
 * tiles follow raceDisplayOrder with kColumns; m_slotOfRung inverts that order so a marker can
 * find its rung's slot. setShownRungs moves the markers with a 460 ms ease-out-back animation,
 * while resizes jump them straight to place. Tiles with an effect are drawn brighter, with a
 * larger glow and icon. The markers are drawn last and are not clipped to the grid.
 */
#include "app/screens/games/dazod_avuzod/race_board.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/dazod_avuzod/race_view_style.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/animated_value.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

using Effect = RaceTileEffect;

}  // namespace

// Each of the four animated coordinates repaints the board whenever its value changes.
RaceBoard::RaceBoard(QWidget* parent)
    : QWidget(parent),
      m_px(new AnimatedValue(this, 0, std::chrono::milliseconds(460), Curve::easeOutBack,
                             [this] { update(); })),
      m_py(new AnimatedValue(this, 0, std::chrono::milliseconds(460), Curve::easeOutBack,
                             [this] { update(); })),
      m_fx(new AnimatedValue(this, 0, std::chrono::milliseconds(460), Curve::easeOutBack,
                             [this] { update(); })),
      m_fy(new AnimatedValue(this, 0, std::chrono::milliseconds(460), Curve::easeOutBack,
                             [this] { update(); })) {
    setAccessibleName(QStringLiteral("Race board"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(60, 60);
    // order maps slot to rung, so for example order[3] = 5 sets m_slotOfRung[5] = 3. Rungs missing
    // from the order stay at slot 0.
    const std::vector<int> order = raceDisplayOrder(int(raceBoard().size()), kColumns);
    m_slotOfRung.assign(raceBoard().size(), 0);
    for (std::size_t slot = 0; slot < order.size(); ++slot)
        m_slotOfRung[static_cast<std::size_t>(order[slot])] = static_cast<int>(slot);
    // The markers start at their targets with no animation.
    retarget(false);
}

// The square's side is the smaller of width and height, capped at 430 and never negative; a 500 ×
// 300 board gets a side of 300.
double RaceBoard::side() const {
    return std::max(0.0, std::min({double(width()), double(height()), 430.0}));
}

// Centres the square in the widget; for 500 × 300 with a side of 300, the origin is (100, 0).
QPointF RaceBoard::origin() const {
    const double s = side();
    return {(width() - s) / 2, (height() - s) / 2};
}

// Marker targets are relative to the origin, which paintEvent adds. The rung is clamped to the
// board, and when both racers share a rung the player is moved 9 px one way and Fate 9 px the
// other, so both stay visible.
QPointF RaceBoard::markerTarget(RaceActor actor) const {
    const bool together = m_player == m_fate;
    const int rung =
        std::clamp(actor == RaceActor::player ? m_player : m_fate, 0, int(m_slotOfRung.size()) - 1);
    const double shift = together ? (actor == RaceActor::player ? -9.0 : 9.0) : 0.0;
    return raceMarkerPosition(m_slotOfRung[static_cast<std::size_t>(rung)], kColumns, side(),
                              shift);
}

QPointF RaceBoard::markerPosition(RaceActor actor) const {
    return actor == RaceActor::player ? QPointF(m_px->value(), m_py->value())
                                      : QPointF(m_fx->value(), m_fy->value());
}

// Unchanged rungs return early, so markers already in motion are not re-aimed.
void RaceBoard::setShownRungs(int player, int fate) {
    if (player == m_player && fate == m_fate)
        return;
    m_player = player;
    m_fate = fate;
    retarget(true);
    update();
}

void RaceBoard::retarget(bool animate) {
    const QPointF p = markerTarget(RaceActor::player);
    const QPointF f = markerTarget(RaceActor::fate);
    if (animate) {
        m_px->animateTo(p.x());
        m_py->animateTo(p.y());
        m_fx->animateTo(f.x());
        m_fy->animateTo(f.y());
    } else {
        m_px->jumpTo(p.x());
        m_py->jumpTo(p.y());
        m_fx->jumpTo(f.x());
        m_fy->jumpTo(f.y());
    }
}

// A resize changes the side and the slot positions, so the markers jump rather than animate.
void RaceBoard::resizeEvent(QResizeEvent*) {
    retarget(false);
}

void RaceBoard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = side();
    const QPointF o = origin();
    // cell is the square's side minus the gaps, split across the columns. A cell of 0 or less
    // draws nothing, not even the markers.
    const double cell = (s - kGap * (kColumns - 1)) / kColumns;
    if (cell <= 0)
        return;
    const std::vector<int> order = raceDisplayOrder(int(raceBoard().size()), kColumns);
    for (std::size_t slot = 0; slot < order.size(); ++slot) {
        const int rung = order[slot];
        const RaceTile& tile = raceBoard()[static_cast<std::size_t>(rung)];
        const RaceEffectStyle style = raceEffectStyle(tile.effect);
        const int col = int(slot) % kColumns;
        const int row = int(slot) / kColumns;
        const QRectF r(o.x() + col * (cell + kGap), o.y() + row * (cell + kGap), cell, cell);
        // An occupied tile gets a white border and a white glow in place of its effect colour.
        const bool occupied = rung == m_player || rung == m_fate;
        const bool strong = tile.effect != Effect::none;
        const double radius = std::min(12.0, cell * 0.22);
        p.setPen(occupied ? QPen(QColor(255, 255, 255, int(0.74 * 255)), 1.8)
                          : QPen(withOpacity(style.color, strong ? 0.55 : 0.16), 1));
        p.setBrush(withOpacity(style.color, strong ? 0.16 : 0.05));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        // Glow circle and icon.
        const double circle = std::min(strong ? 38.0 : 14.0, cell * (strong ? 0.62 : 0.3));
        const QRectF c(r.center().x() - circle / 2, r.center().y() - circle / 2, circle, circle);
        p.setPen(Qt::NoPen);
        p.setBrush(occupied ? QColor(255, 255, 255, 40)
                            : withOpacity(style.color, strong ? 0.26 : 0.1));
        p.drawEllipse(c);
        const int iconSize = int(std::min(strong ? 24.0 : 9.0, circle * 0.7));
        drawRaceIcon(p, style.icon, c, strong ? style.color : withOpacity(style.color, 0.3),
                     std::max(6, iconSize));
        // The rung number's font size is 17% of the cell, kept within 8..11; a 50 px cell gives
        // 8.5.
        p.setFont(raceFont(font(), std::clamp(cell * 0.17, 8.0, 11.0), QFont::DemiBold));
        p.setPen(QColor(255, 255, 255, 130));
        p.drawText(r.adjusted(2, 2, -5, -2), Qt::AlignTop | Qt::AlignRight, QString::number(rung));
    }
    // Markers, not clipped to the grid.
    const auto marker = [&](RaceActor actor, const QString& letter) {
        const QPointF at = o + markerPosition(actor);
        // The marker position is the dot's top-left corner, not its centre.
        const QRectF dot(at, QSizeF(kMarker, kMarker));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        p.drawEllipse(dot.translated(0, 2));
        p.setBrush(raceActorColor(actor));
        p.drawEllipse(dot);
        p.setFont(raceFont(font(), 11, QFont::Bold));
        p.setPen(Qt::black);
        p.drawText(dot, Qt::AlignCenter, letter);
    };
    // Fate is drawn first, so the player's marker sits on top where the two overlap.
    marker(RaceActor::fate, QStringLiteral("F"));
    marker(RaceActor::player, QStringLiteral("Y"));
}

}  // namespace vaylo
