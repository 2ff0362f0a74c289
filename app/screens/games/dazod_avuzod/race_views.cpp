/*
 * Implements the race views and the style helpers declared beside them. Every view paints with
 * QPainter from values that its setters store before calling update(), so each one shows only what
 * its last setState or setShownRungs gave it. The board is the one view with its own motion: it
 * glides four animated coordinates toward targets worked out from the snaking display order.
 * raceDisplayOrder and raceMarkerPosition serve both the board's tile painting and its marker
 * targets, so the two must keep the same slot-to-row and slot-to-column arithmetic. The rules
 * sheet content is built from raceRuleCards, and each card takes its colour and icon from
 * raceEffectStyle.
 */
#include "app/screens/games/dazod_avuzod/race_views.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_page.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/juice_title.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace vaylo {

namespace {

using Effect = RaceTileEffect;
namespace gc = game_colors;
namespace gi = game_icons;

// Rounds the size and floors it at 1 so setPixelSize always gets a positive integer. For example,
// 0.4 becomes 1 and 12.6 becomes 13. The weight is cast straight through, so callers pass
// QFont::Weight values.
QFont sized(const QFont& base, double size, int weight) {
    QFont f = base;
    f.setPixelSize(std::max(1, int(std::round(size))));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Leaves the icon font and the colour set on the painter. Any caller that draws text afterwards
// must set its own font, as the guide strip does before each label.
void drawIcon(QPainter& p, char32_t icon, const QRectF& box, const QColor& color, int size) {
    p.setFont(iconFont(size));
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, iconText(icon));
}

// Built once on first use. The guide's accessible name, its height estimate and its painting all
// read this list, so all three show the same four items in the same order.
const std::vector<std::pair<char32_t, QString>>& guideBits() {
    static const std::vector<std::pair<char32_t, QString>> bits = {
        {gi::kCasino, QStringLiteral("you roll, Fate rolls")},
        {gi::kSwipeUp, QStringLiteral("tap or flick")},
        {gi::kFlag, QStringLiteral("first to 24 wins")},
        {gi::kBolt, QStringLiteral("tiles twist the race")},
    };
    return bits;
}

}  // namespace

// Each listed effect returns its own colour and icon. Start and none use translucent white. The
// board treats only none as a plain tile, so start and finish get the strong look.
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
    // Reached only for a value outside the listed enumerators, which then draws as a plain white
    // circle.
    return {Qt::white, gi::kCircle};
}

// Any actor other than the player gets the pink accent.
QColor raceActorColor(RaceActor actor) {
    return QColor(actor == RaceActor::player ? gc::kTealAccent : gc::kPinkAccent);
}

// For each display slot, read top-left to bottom-right, gives the rung shown there. Example with 7
// tiles and 3 columns: rows = 3. Row 2 holds [6] and stays as is. Row 1 holds [3,4,5] and is
// reversed to [5,4,3]. Row 0 holds [0,1,2]. The result is [6,5,4,3,0,1,2], so a short top row
// fills from the left. A non-positive count or column number gives an empty list.
std::vector<int> raceDisplayOrder(int tileCount, int columns) {
    std::vector<int> order;
    if (tileCount <= 0 || columns <= 0)
        return order;
    // Ceiling division, so a partly filled top row still gets its own row: 7 tiles over 3 columns
    // gives 3 rows.
    const int rows = (tileCount + columns - 1) / columns;
    for (int r = rows - 1; r >= 0; --r) {
        std::vector<int> row;
        // The tileCount bound cuts off the highest row where the tiles don't fill it.
        for (int rung = r * columns; rung < r * columns + columns && rung < tileCount; ++rung)
            row.push_back(rung);
        // Odd rows run right to left so that consecutive rungs stay next to each other where one
        // row turns into the next.
        if (r % 2 == 1)
            std::reverse(row.begin(), row.end());
        order.insert(order.end(), row.begin(), row.end());
    }
    return order;
}

// Slots count left to right, then top to bottom, the same as indexes into raceDisplayOrder.
// Example on a 430 board with 5 columns: cell = (430 − 24) / 5 = 81.2. Slot 7 is column 2, row 1.
// left = 2 × 87.2 + 40.6 − 11 = 204.0, plus the shift. top = 87.2 + 0.72 × 81.2 − 11 ≈ 134.66.
// Both values are then clamped into [0, 408].
QPointF raceMarkerPosition(int slot, int columns, double side, double shift) {
    constexpr double gap = RaceBoard::kGap;
    constexpr double marker = RaceBoard::kMarker;
    const double cell = (side - gap * (columns - 1)) / columns;
    const int col = slot % columns;
    const int row = slot / columns;
    // A board narrower than the marker keeps it at the corner instead of an inverted range.
    const double limit = std::max(0.0, side - marker);
    // Centres the marker horizontally in its cell before adding the shift, so the clamp also
    // catches a shift that would push an edge marker off the board.
    const double left = std::clamp(col * (cell + gap) + cell / 2 - marker / 2 + shift, 0.0, limit);
    // The marker's centre sits at 72% of the cell's height, below the middle.
    const double top = std::clamp(row * (cell + gap) + 0.72 * cell - marker / 2, 0.0, limit);
    return {left, top};
}

// The checks run in a fixed priority. An unavailable die reads CHARGING even while holding or
// rolling, and holding outranks rolling.
QString dieLaunchBadgeText(bool available, bool rolling, RaceActor turn, bool holding,
                           double power) {
    if (!available)
        return QStringLiteral("CHARGING");
    if (holding)
        return QStringLiteral("POWER %1").arg(std::lround(power * 100));
    if (rolling)
        return turn == RaceActor::player ? QStringLiteral("YOU ROLL")
                                         : QStringLiteral("FATE ROLLS");
    return QStringLiteral("TAP / FLICK");
}

// ---- racer cards

RaceHeader::RaceHeader(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The card layout in paintEvent assumes this fixed 58 px height: a 30 px disc centred
    // vertically, and text lines at 8 and 28 px from the top.
    setFixedHeight(58);
}

// Stores copies and repaints. Placeholders are filled by number: the player's rung goes into %1,
// Fate's into %2, and the target into both %3s, giving for example "You 5 / 24, Fate 3 / 24".
void RaceHeader::setState(RacerCardState player, RacerCardState fate, int target) {
    m_player = player;
    m_fate = fate;
    m_target = target;
    setAccessibleName(
        QStringLiteral("You %1 / %3, Fate %2 / %3").arg(player.rung).arg(fate.rung).arg(target));
    update();
}

// Returns status names in the order shield, double, snare. This is also the left-to-right order of
// the icons painted on a card. A racer with none of the three gets an empty list.
QStringList RaceHeader::iconsFor(const RacerCardState& state) {
    QStringList icons;
    if (state.shields >= 1)
        icons << QStringLiteral("shield");
    if (state.doubleNext)
        icons << QStringLiteral("double");
    if (state.snared)
        icons << QStringLiteral("snare");
    return icons;
}

void RaceHeader::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double gap = 10;
    // Two equal cards share the width around a 10 px gap. Each card's rectangle is inset by half a
    // pixel so its 1.2 px outline falls inside the widget.
    const double w = (width() - gap) / 2;
    const auto card = [&](const QRectF& r, const QString& name, const RacerCardState& s,
                          QColor color) {
        p.setPen(QPen(withOpacity(color, 0.55), 1.2));
        p.setBrush(withOpacity(color, 0.12));
        p.drawRoundedRect(r, 14, 14);
        const QRectF disc(r.left() + 10, r.center().y() - 15, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(disc);
        p.setFont(sized(font(), 14, QFont::Black));
        p.setPen(Qt::black);
        // The disc shows only the name's first letter, so "You" shows Y and "Fate" shows F.
        p.drawText(disc, Qt::AlignCenter, name.left(1));
        const double textLeft = disc.right() + 10;
        p.setFont(sized(font(), 15, QFont::Bold));
        p.setPen(Qt::white);
        p.drawText(QRectF(textLeft, r.top() + 8, r.width() - 60, 20),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
        p.setFont(sized(font(), 13, QFont::DemiBold));
        p.setPen(QColor(255, 255, 255, 200));
        p.drawText(QRectF(textLeft, r.top() + 28, 80, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("%1 / %2").arg(s.rung).arg(m_target));
        // Each icon call first moves x 20 px to the left. Icons therefore stack leftwards, 20 px
        // apart, starting 10 px inside the card's right edge, and are centred vertically.
        double x = r.right() - 10;
        const auto icon = [&](char32_t glyph, QColor c) {
            x -= 20;
            drawIcon(p, glyph, QRectF(x, r.center().y() - 10, 20, 20), c, 17);
        };
        // Drawn right to left, so the first applies leftmost.
        if (s.snared)
            icon(gi::kHourglassBottom, QColor(gc::kBrown));
        if (s.doubleNext)
            icon(gi::kBolt, QColor(gc::kAmberAccent));
        if (s.shields >= 1)
            icon(gi::kShield, QColor(gc::kLightBlueAccent));
    };
    card(QRectF(0.5, 0.5, w - 1, height() - 1), QStringLiteral("You"), m_player,
         raceActorColor(RaceActor::player));
    card(QRectF(w + gap + 0.5, 0.5, w - 1, height() - 1), QStringLiteral("Fate"), m_fate,
         raceActorColor(RaceActor::fate));
}

// ---- guide strip

RaceGuide::RaceGuide(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QStringList texts;
    for (const auto& bit : guideBits())
        texts << bit.second;
    // The accessible name reads the guide's texts joined by commas, without the icons.
    setAccessibleName(texts.join(QStringLiteral(", ")));
}

// Must lay out exactly as paintEvent does. Each item is 18 px for the icon, then its text, then a
// 14 px trailing gap. An item that would pass the width starts a new line unless it is first on
// its line, so an over-wide item still gets a line of its own. Each line is 22 px tall. Example:
// items 120, 110 and 130 px wide in 300 px. The first two total 230 and fit; adding 130 would pass
// 300, so it wraps. That gives 2 lines, or 44 px.
int RaceGuide::heightForWidth(int width) const {
    const QFontMetricsF fm(sized(font(), 12, QFont::DemiBold));
    double x = 0;
    int lines = 1;
    for (const auto& bit : guideBits()) {
        const double w = 18 + fm.horizontalAdvance(bit.second) + 14;
        if (x > 0 && x + w > width) {
            ++lines;
            x = 0;
        }
        x += w;
    }
    return lines * 22;
}

void RaceGuide::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont text = sized(font(), 12, QFont::DemiBold);
    const QFontMetricsF fm(text);
    // Lay out lines, then centre each.
    std::vector<std::vector<std::pair<std::size_t, double>>> lines(1);
    double x = 0;
    for (std::size_t i = 0; i < guideBits().size(); ++i) {
        const double w = 18 + fm.horizontalAdvance(guideBits()[i].second) + 14;
        if (x > 0 && x + w > width()) {
            lines.emplace_back();
            x = 0;
        }
        lines.back().push_back({i, w});
        x += w;
    }
    const QColor dim(255, 255, 255, 160);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        double total = 0;
        for (const auto& item : lines[l])
            total += item.second;
        // Centring leaves out the last item's 14 px trailing gap. With a 300 px width and items
        // totalling 214 px, left = (300 − 214 + 14) / 2 = 50, so the visible content spans 50 to
        // 250.
        double left = (width() - total + 14) / 2;
        const double y = l * 22.0;
        for (const auto& [index, w] : lines[l]) {
            drawIcon(p, guideBits()[index].first, QRectF(left, y + 2, 16, 18), dim, 15);
            // The text font is set again for each item because drawIcon leaves the icon font on
            // the painter.
            p.setFont(text);
            p.setPen(dim);
            p.drawText(QRectF(left + 18, y, w - 18, 22), Qt::AlignLeft | Qt::AlignVCenter,
                       guideBits()[index].second);
            left += w;
        }
    }
}

// ---- board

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
    // Each of the four animated coordinates above runs for 460 ms on an easing curve that
    // overshoots, and repaints the board whenever it changes.
    setAccessibleName(QStringLiteral("Race board"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(60, 60);
    // m_slotOfRung inverts the display order so that markerTarget can turn a rung into its slot
    // with one lookup. With the order [6,5,4,3,0,1,2], rung 0 maps to slot 4.
    const std::vector<int> order = raceDisplayOrder(int(raceBoard().size()), kColumns);
    m_slotOfRung.assign(raceBoard().size(), 0);
    for (std::size_t slot = 0; slot < order.size(); ++slot)
        m_slotOfRung[static_cast<std::size_t>(order[slot])] = static_cast<int>(slot);
    // Jumps instead of animating, so the markers start on their rungs rather than gliding in from
    // the corner.
    retarget(false);
}

// The board is the largest square that fits the widget, capped at 430 px.
double RaceBoard::side() const {
    return std::max(0.0, std::min({double(width()), double(height()), 430.0}));
}

// Centres the square: a 500 × 300 widget gets a 300 px board at (100, 0).
QPointF RaceBoard::origin() const {
    const double s = side();
    return {(width() - s) / 2, (height() - s) / 2};
}

// Targets are measured from the board's top-left, not the widget's; paintEvent adds origin(). When
// both racers share a rung, they are pushed 9 px apart, the player to the left and Fate to the
// right, so neither marker hides the other. The clamp maps a rung outside the board to the first
// or last rung.
QPointF RaceBoard::markerTarget(RaceActor actor) const {
    const bool together = m_player == m_fate;
    const int rung =
        std::clamp(actor == RaceActor::player ? m_player : m_fate, 0, int(m_slotOfRung.size()) - 1);
    const double shift = together ? (actor == RaceActor::player ? -9.0 : 9.0) : 0.0;
    return raceMarkerPosition(m_slotOfRung[static_cast<std::size_t>(rung)], kColumns, side(),
                              shift);
}

// The current animated position, which lags behind the target while a glide is running.
QPointF RaceBoard::markerPosition(RaceActor actor) const {
    return actor == RaceActor::player ? QPointF(m_px->value(), m_py->value())
                                      : QPointF(m_fx->value(), m_fy->value());
}

// Unchanged rungs return early, so repeated calls with the same values cause no retarget and no
// repaint.
void RaceBoard::setShownRungs(int player, int fate) {
    if (player == m_player && fate == m_fate)
        return;
    m_player = player;
    m_fate = fate;
    retarget(true);
    update();
}

// Both markers are always retargeted together. Moving one racer onto or off the other's rung
// changes the other's sideways shift as well.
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

// A resize changes side() and with it every target. Jumping keeps the markers from gliding across
// the board just because the widget changed size.
void RaceBoard::resizeEvent(QResizeEvent*) {
    retarget(false);
}

void RaceBoard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = side();
    const QPointF o = origin();
    // Uses the same cell formula as raceMarkerPosition, so tiles and markers line up. A board too
    // small for its gaps gets no positive cell size and paints nothing.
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
        // An occupied tile gets a bright white outline in place of its effect-coloured one, so the
        // racers' rungs stand out under their markers.
        const bool occupied = rung == m_player || rung == m_fate;
        // Start and finish count as strong too, since only none is excluded.
        const bool strong = tile.effect != Effect::none;
        // The corner radius is 22% of the cell, capped at 12 px.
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
        // The icon is 70% of the circle, capped at 24 or 9 px and never below 6. For the 81.2 px
        // cell this gives 24 for strong tiles and 9 for plain ones.
        const int iconSize = int(std::min(strong ? 24.0 : 9.0, circle * 0.7));
        drawIcon(p, style.icon, c, strong ? style.color : withOpacity(style.color, 0.3),
                 std::max(6, iconSize));
        // The rung number's font is 17% of the cell, kept between 8 and 11 px, and sits in the
        // cell's top-right corner.
        p.setFont(sized(font(), std::clamp(cell * 0.17, 8.0, 11.0), QFont::DemiBold));
        p.setPen(QColor(255, 255, 255, 130));
        p.drawText(r.adjusted(2, 2, -5, -2), Qt::AlignTop | Qt::AlignRight, QString::number(rung));
    }
    // Markers, not clipped to the grid.
    const auto marker = [&](RaceActor actor, const QString& letter) {
        // Marker positions are measured from the board, so adding the origin places them in widget
        // coordinates.
        const QPointF at = o + markerPosition(actor);
        const QRectF dot(at, QSizeF(kMarker, kMarker));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        // A translucent black copy 2 px lower works as the marker's drop shadow.
        p.drawEllipse(dot.translated(0, 2));
        p.setBrush(raceActorColor(actor));
        p.drawEllipse(dot);
        p.setFont(sized(font(), 11, QFont::Bold));
        p.setPen(Qt::black);
        p.drawText(dot, Qt::AlignCenter, letter);
    };
    // Fate is painted first, so the player's marker lies on top where the two overlap.
    marker(RaceActor::fate, QStringLiteral("F"));
    marker(RaceActor::player, QStringLiteral("Y"));
}

// ---- status panel

RaceStatusPanel::RaceStatusPanel(QWidget* parent)
    : QWidget(parent),
      m_fade(new AnimatedValue(this, 0, std::chrono::milliseconds(180), Curve::easeOut,
                               [this] { update(); })) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(74);
}

void RaceStatusPanel::setState(bool finished, const QString& message, const QString& winner,
                               const QString& prize, bool compact) {
    m_finished = finished;
    m_message = message;
    m_winner = winner;
    m_prize = prize;
    m_compact = compact;
    // The compact layout trims the fixed height from 74 to 66 px.
    setFixedHeight(compact ? 66 : 74);
    // The fade runs for 180 ms toward 1 when the race finishes and back toward 0 otherwise.
    // paintEvent crossfades the message and the result by this value.
    m_fade->animateTo(finished ? 1.0 : 0.0);
    // The accessible name follows shownLines, so it reads the result as soon as the race finishes,
    // even while the fade is still running.
    setAccessibleName(shownLines().join(QLatin1Char(' ')));
    update();
}

// Pink only for a finished race whose winner string is not exactly "You". A race still running
// always uses amber.
QColor RaceStatusPanel::panelColor() const {
    return m_finished && m_winner != QStringLiteral("You") ? QColor(gc::kPinkAccent)
                                                           : QColor(gc::kAmber);
}

// Returns one line while running, and two once finished: a headline chosen by comparing the winner
// with "You", then the prize text. Any winner string other than "You" reads as Fate.
QStringList RaceStatusPanel::shownLines() const {
    if (!m_finished)
        return {m_message};
    const bool you = m_winner == QStringLiteral("You");
    return {you ? QStringLiteral("You reached the top") : QStringLiteral("Fate reached the top"),
            m_prize};
}

void RaceStatusPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = panelColor();
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withOpacity(color, m_finished ? 0.7 : 0.45), 1.2));
    p.setBrush(withOpacity(color, m_finished ? 0.22 : 0.1));
    p.drawRoundedRect(r, 16, 16);
    // At 0 only the message shows and at 1 only the result. In between, both are drawn with
    // opacities that add up to 1.
    const double t = m_fade->value();
    const QRectF inner = r.adjusted(14, 6, -14, -6);
    if (t < 1.0) {
        p.setOpacity(1.0 - t);
        p.setFont(sized(font(), m_compact ? 15 : 16, QFont::Bold));
        p.setPen(Qt::white);
        // Two lines at most, the last cut with an ellipsis.
        const QFontMetricsF fm(p.font());
        const QStringList lines = wrapElided(m_message, fm, inner.width(), 2);
        p.drawText(inner, Qt::AlignCenter, lines.join(QLatin1Char('\n')));
    }
    // The result is drawn only while finished. When a race starts again, the result vanishes at
    // once while the message fades back in.
    if (t > 0.0 && m_finished) {
        p.setOpacity(t);
        const bool you = m_winner == QStringLiteral("You");
        p.setFont(sized(font(), 13, QFont::Bold));
        // Fully opaque ARGB literals, one for a player win and one for a Fate win.
        p.setPen(QColor(you ? 0xFFFFECB3 : 0xFFF8BBD0));
        const QStringList lines = shownLines();
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), 18), Qt::AlignCenter, lines[0]);
        QFont prizeFont = sized(font(), 18, QFont::Black);
        const QFontMetricsF fm(prizeFont);
        // Shrinks the prize font 1 px at a time from 18 until the prize fits the inner width or
        // the size reaches 11. Text still too wide at 11 is cut with an ellipsis below.
        double size = 18;
        while (size > 11 &&
               QFontMetricsF(sized(font(), size, QFont::Black)).horizontalAdvance(lines[1]) >
                   inner.width())
            size -= 1;
        p.setFont(sized(font(), size, QFont::Black));
        p.setPen(you ? QColor(gc::kAmber) : QColor(gc::kPinkAccent));
        p.drawText(QRectF(inner.left(), inner.top() + 20, inner.width(), inner.height() - 20),
                   Qt::AlignCenter,
                   QFontMetricsF(p.font()).elidedText(lines[1], Qt::ElideRight, inner.width()));
    }
}

// ---- die overlay

DieAreaOverlay::DieAreaOverlay(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the widgets beneath, so the overlay can cover the die area
    // without taking taps or drags.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void DieAreaOverlay::setState(RaceActor turn, int lastRoll, bool available, bool rolling,
                              bool holding, double power) {
    m_turn = turn;
    m_lastRoll = lastRoll;
    m_available = available;
    m_rolling = rolling;
    m_holding = holding;
    m_power = power;
    update();
}

QString DieAreaOverlay::launchText() const {
    return dieLaunchBadgeText(m_available, m_rolling, m_turn, m_holding, m_power);
}

void DieAreaOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = raceActorColor(m_turn);
    // Turn pill at (12, 10).
    {
        QFont f = sized(font(), 12, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        const QString who =
            m_turn == RaceActor::player ? QStringLiteral("YOU") : QStringLiteral("FATE");
        // A last roll of 0 or less shows no number, so the pill holds only the name.
        const QString value = m_lastRoll > 0 ? QString::number(m_lastRoll) : QString();
        const QFontMetricsF fm(f);
        // Pill width is the name, plus the number and an 8 px gap when a number is shown, plus 20
        // px of padding. A 30 px name with an 8 px number gives 66.
        const double w = fm.horizontalAdvance(who) +
                         (value.isEmpty() ? 0 : fm.horizontalAdvance(value) + 8) + 20;
        // A 26 px height with a radius of 13 gives the pill fully rounded ends.
        const QRectF pill(12, 10, w, 26);
        p.setPen(QPen(color, 1.4));
        p.setBrush(QColor(0, 0, 0, 120));
        p.drawRoundedRect(pill, 13, 13);
        p.setFont(f);
        p.setPen(color);
        p.drawText(pill.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, who);
        if (!value.isEmpty()) {
            p.setPen(Qt::white);
            p.drawText(pill.adjusted(0, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, value);
        }
    }
    // Launch badge at the bottom right.
    {
        const QString text = launchText();
        // The icon ignores availability. Holding shows the bolt, rolling shows the spinning
        // arrows, and anything else shows the swipe icon.
        const char32_t icon = m_holding ? gi::kBolt : m_rolling ? gi::kAutorenew : gi::kSwipeUp;
        QFont f = sized(font(), 11, QFont::Black);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        const QFontMetricsF fm(f);
        const double w = 16 + 4 + fm.horizontalAdvance(text) + 18;
        // The badge is anchored 12 px from the right and 10 px from the bottom. Its width is a 16
        // px icon, a 4 px gap, the text and 18 px of padding.
        const QRectF badge(width() - 12 - w, height() - 10 - 26, w, 26);
        p.setPen(QPen(withOpacity(color, m_available ? 1.0 : 0.4), 1.2));
        // An available badge is filled solid in the actor's colour with dark ink. An unavailable
        // one is a faint tint with dim white ink.
        p.setBrush(m_available ? color : withOpacity(color, 0.18));
        p.drawRoundedRect(badge, 9, 9);
        const QColor ink = m_available ? QColor(0, 0, 0, 220) : QColor(255, 255, 255, 140);
        drawIcon(p, icon, QRectF(badge.left() + 7, badge.top() + 4, 16, 18), ink, 15);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(badge.adjusted(27, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

// ---- rules sheet

const std::vector<RaceRuleCard>& raceRuleCards() {
    // Eight cards in display order. Start, none and finish have no card.
    static const std::vector<RaceRuleCard> cards = {
        {Effect::boost, QStringLiteral("Boost"), QStringLiteral("Climb extra spaces immediately.")},
        {Effect::slide, QStringLiteral("Slide"),
         QStringLiteral("Fall back unless a shield blocks it.")},
        // Shields stop slides and the slip of a rolled 1; a snare still catches a shielded racer.
        {Effect::shield, QStringLiteral("Shield"), QStringLiteral("Blocks one slide or slip.")},
        {Effect::doubleNext, QStringLiteral("Double"),
         QStringLiteral("Your next roll climbs twice.")},
        {Effect::slowNext, QStringLiteral("Snare"), QStringLiteral("Your next climb is halved.")},
        {Effect::swap, QStringLiteral("Swap"), QStringLiteral("Trade positions with your rival.")},
        {Effect::rollAgain, QStringLiteral("Momentum"),
         QStringLiteral("Roll once more immediately.")},
        {Effect::mystery, QStringLiteral("Mystery"),
         QStringLiteral("Triggers one surprise effect.")},
    };
    return cards;
}

// Returns a widget with no parent, so the caller takes ownership, for example by placing it in a
// layout or scroll area.
QWidget* makeRaceRulesContent(QColor titleColor) {
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 4, 20, 24);
    layout->setSpacing(10);
    layout->addWidget(new JuiceTitle(QStringLiteral("Climb the Chaos"), titleColor, content), 0,
                      Qt::AlignHCenter);
    auto* summary = gameLabel(
        QStringLiteral("You and Fate alternate d6 rolls. First to rung 24 wins. Tap for a gentle "
                       "roll, or grab and flick the die for a huge throw. Landing on a glowing "
                       "rung applies its effect before the next turn."),
        QColor(255, 255, 255, 210), 14, QFont::Medium, content);
    summary->setWordWrap(true);
    summary->setAlignment(Qt::AlignCenter);
    layout->addWidget(summary);
    for (const RaceRuleCard& card : raceRuleCards()) {
        const RaceEffectStyle style = raceEffectStyle(card.effect);
        auto* row = new QWidget(content);
        row->setObjectName(QStringLiteral("raceRule"));
        // A plain QWidget paints a style sheet background only with this attribute. The
        // object-name selector below keeps the frame on the row itself, so its child labels don't
        // inherit it.
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#raceRule { background: %1; border: 1px solid %2; "
                                          "border-radius: 14px; }")
                               .arg(withOpacity(style.color, 0.1).name(QColor::HexArgb),
                                    withOpacity(style.color, 0.35).name(QColor::HexArgb)));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(10);
        // The badge is a 34 px circle (radius 17) on a 22% tint, holding the effect's icon glyph
        // at 20 px.
        auto* badge = gameLabel(iconText(style.icon), style.color, 20, QFont::Normal, row);
        badge->setFont(iconFont(20));
        badge->setFixedSize(34, 34);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 17px;")
                                 .arg(withOpacity(style.color, 0.22).name(QColor::HexArgb)));
        h->addWidget(badge);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        texts->addWidget(gameLabel(card.name, Qt::white, 14, QFont::Bold, row));
        auto* description =
            gameLabel(card.description, QColor(255, 255, 255, 180), 13, QFont::Medium, row);
        description->setWordWrap(true);
        texts->addWidget(description);
        // Stretch 1 gives the text column the rest of the row, so the description wraps inside it.
        h->addLayout(texts, 1);
        layout->addWidget(row);
    }
    return content;
}

}  // namespace vaylo
