/*
 * Draws the run's two progress widgets: a stats bar of pills and a map of the quest's rooms. Both
 * are display only and ignore the mouse. Each gets its whole state through setState and repaints
 * itself from that state. Both lay out in a design height and scale down by min(1, height /
 * design) to fit the real widget, never scaling up. The map takes its room list from questRooms()
 * and asks roomTileState, roomTileMarker and roomTileCaption how each tile should look.
 */
#include "app/screens/games/rizoz_azaz/quest_progress_views.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/rizoz_azaz/quest_paint.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vaylo::quest {

StatsBar::StatsBar(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to whatever lies underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatsBar::setState(std::vector<Pill> pills, double designHeight) {
    // An unchanged state returns early, so the bar skips both the repaint and the accessible-name
    // rebuild.
    if (pills == m_pills && designHeight == m_design)
        return;
    m_pills = std::move(pills);
    m_design = designHeight;
    QStringList texts;
    for (const Pill& pill : m_pills)
        texts << pill.text;
    // Screen readers get every pill text, joined with commas.
    setAccessibleName(texts.join(QStringLiteral(", ")));
    update();
}

void StatsBar::paintEvent(QPaintEvent*) {
    // With a zero height or zero design height there is no scale to compute, so nothing is
    // painted.
    if (height() <= 0 || m_design <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Worked example: a widget 37 px high with a 74 px design gives scale 0.5. designW is then
    // twice the real width, so the pills wrap across the full width at design size.
    const double scale = std::min(1.0, height() / m_design);
    const double designW = width() / scale;
    p.translate((width() - designW * scale) / 2, 0);
    p.scale(scale, scale);
    const QFont f = weightedFont(13, QFont::Bold);
    // The first call has no painter and only measures the wrapped height. The second call paints,
    // centred vertically in the design height. Pills taller than the design start at the top,
    // because the offset is clamped at 0.
    const double h = layoutPills(nullptr, {}, designW, m_pills, f);
    layoutPills(&p, QPointF(0, std::max(0.0, (m_design - h) / 2)), designW, m_pills, f);
}

// ---- room map

QuestMap::QuestMap(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuestMap::setState(State state) {
    // There is no equality check here: every call repaints.
    m_state = std::move(state);
    // The accessible name shows the room 1-based, out of a fixed 5.
    setAccessibleName(QStringLiteral("Room %1 of 5").arg(m_state.roomIndex + 1));
    update();
}

void QuestMap::paintEvent(QPaintEvent*) {
    if (height() <= 0 || m_state.designHeight <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = std::min(1.0, height() / m_state.designHeight);
    const double designW = width() / scale;
    p.scale(scale, scale);
    const auto& rooms = questRooms();
    const int n = int(rooms.size());
    const double connector = 10;
    // Worked example: a design width of 500 with five rooms and 10 px connectors gives (500 - 4 ×
    // 10) / 5 = 92 per tile.
    const double tileW = (designW - (n - 1) * connector) / n;
    // Tiles are capped at 48 px (compact) or 72 px, and at the design height. They are centred
    // vertically.
    const double tileH = std::min(m_state.compact ? 48.0 : 72.0, m_state.designHeight);
    const double top = (m_state.designHeight - tileH) / 2;
    const double margin = m_state.compact ? 3 : 6;
    for (int i = 0; i < n; ++i) {
        const RoomTileState st = roomTileState(i, m_state.roomIndex, m_state.won);
        // Cleared rooms are cyan, the current room orange, and rooms not yet reached dim white.
        const QColor c = st.done      ? QColor::fromRgba(kCyanAccent)
                         : st.current ? QColor::fromRgba(kOrangeAccent)
                                      : dim(0.5);
        const QRectF tile(i * (tileW + connector), top, tileW, tileH);
        // The current tile gets a stronger fill, a stronger border and a 2 px border line.
        roundedBox(p, tile, 14, withOpacity(c, st.current ? 0.2 : 0.07),
                   withOpacity(c, st.current ? 0.9 : 0.4), st.current ? 2 : 1);
        if (i + 1 < n) {
            // The link after tile i turns cyan once the shown room index is past i.
            const QColor link = i < m_state.roomIndex ? QColor::fromRgba(kCyanAccent) : dim(0.25);
            // The link is 3 px tall, centred on the tile's middle, and inset 2 px from each tile.
            p.fillRect(QRectF(tile.right() + 2, tile.center().y() - 1.5, connector - 4, 3), link);
        }
        const QRectF inner = tile.adjusted(4, margin, -4, -margin);
        const bool tight = roomTileTight(tileH, m_state.compact);
        const QString marker = roomTileMarker(rooms[std::size_t(i)], m_state.hero, st);
        // A tight tile has no caption. The number takes the top 40 % of the inner box and the
        // marker the remaining 60 %.
        if (tight) {
            const double half = inner.height() / 2;
            fittedText(p, QRectF(inner.left(), inner.top(), inner.width(), half * 0.8),
                       QString::number(i + 1), 13, QFont::Black, c);
            fittedText(p, QRectF(inner.left(), inner.top() + half * 0.8, inner.width(), half * 1.2),
                       marker, 20, QFont::Normal, c);
        } else {
            // Otherwise the inner box is split into equal thirds: number, marker, then an elided
            // caption.
            const double part = inner.height() / 3;
            fittedText(p, QRectF(inner.left(), inner.top(), inner.width(), part),
                       QString::number(i + 1), 14, QFont::Black, c);
            fittedText(p, QRectF(inner.left(), inner.top() + part, inner.width(), part), marker, 22,
                       QFont::Normal, c);
            elidedText(p, QRectF(inner.left(), inner.top() + 2 * part, inner.width(), part),
                       roomTileCaption(rooms[std::size_t(i)], st), weightedFont(11, QFont::Bold),
                       withOpacity(c, 0.9), Qt::AlignCenter);
        }
    }
}

}  // namespace vaylo::quest
