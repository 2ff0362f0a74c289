/*
 * Paints the quest's widgets by hand with QPainter: the setup view's header and hero choice cards,
 * and the run view's stats bar, room map, battle card, approach cards, dice panel, result grid and
 * log. Texts, colours and sizes come from the view-model functions (heroPills, statsPills,
 * roomTileState, diceStatus, resultGrid and the rest), so these widgets only place and draw them.
 * Each widget keeps its own copy of its state, given to the constructor or to setState, which
 * schedules a repaint. Widgets with a heightForWidth measure with the same fonts and spacings
 * their paintEvent draws with. The battle card and the dice panel host 3D stages as child widgets,
 * with label or overlay widgets raised above them.
 */
#include "app/screens/games/rizoz_azaz/quest_views.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_dice.h"
#include "app/screens/games/common/game_page.h"
#include "app/services/cosmetic_theme.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/widgets/bar_icon_button.h"
#include "app/widgets/roll_result_toast.h"
#include "toolkit/ui/reduced_motion.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace vaylo::quest {

namespace {

// Base of every translucent white below, as dim() and withOpacity derive their shades from it.
const QColor kWhite(Qt::white);

// The default 0.62 is the secondary-text shade; callers pass other levels for borders, inactive
// marks and dividers.
QColor dim(double opacity = 0.62) {
    return withOpacity(kWhite, opacity);
}

// The path is inset by half the border width, so the stroke, which is centred on the path, stays
// inside r; a 2.5 border insets 1.25 on every side. The border is stroked only when both its width
// and its alpha are positive, so callers pass Qt::transparent and 0 for a fill-only shape.
void roundedBox(QPainter& p, const QRectF& r, double radius, const QColor& fill,
                const QColor& border, double borderWidth = 1) {
    QPainterPath path;
    path.addRoundedRect(
        r.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), radius,
        radius);
    p.fillPath(path, fill);
    if (borderWidth > 0 && border.alpha() > 0) {
        p.setPen(QPen(border, borderWidth));
        p.drawPath(path);
    }
}

// Text drawn in one line inside `r`, cut with an ellipsis.
void elidedText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                const QColor& color, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    p.setFont(font);
    p.setPen(color);
    // Eliding to r.width() keeps the text from crossing the box's right edge, and TextSingleLine
    // is added so embedded newlines do not break it.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width());
    p.drawText(r, int(align) | Qt::TextSingleLine, shown);
}

// Text fitted into a box: the font shrinks until the text's width and height fit.
void fittedText(QPainter& p, const QRectF& r, const QString& text, int maxPx, int weight,
                const QColor& color) {
    // Starts at maxPx and steps down one pixel at a time until both the advance and the line
    // height fit. The loop stops at 6 px, so a box too small even for that gets its text drawn at
    // 6 px without a further check.
    int px = maxPx;
    QFont f = weightedFont(px, weight);
    while (px > 6) {
        const QFontMetricsF m(f);
        if (m.horizontalAdvance(text) <= r.width() && m.height() <= r.height())
            break;
        f = weightedFont(--px, weight);
    }
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Callers draw it last so it lies over their content; the 1 px inset keeps the 2 px pen inside the
// widget, and radius should match the widget's own box.
void focusRing(QPainter& p, const QWidget* w, double radius) {
    if (!w->hasFocus())
        return;
    p.setPen(QPen(withOpacity(kWhite, 0.85), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(w->rect()).adjusted(1, 1, -1, -1), radius, radius);
}

// Row height shared by the centred pill layout and the hero card's left-aligned wrap, so both step
// rows the same way.
constexpr double kPillHeight = 24;

}  // namespace

// ---- pills

void paintPill(QPainter& p, const QRectF& rect, const QString& text, bool highlighted,
               const QFont& font) {
    // Highlighted pills use the cyan accent and unhighlighted ones a dim white; fill and border
    // are weaker opacities of the text colour, and a radius of half the height gives round ends.
    const QColor c = highlighted ? QColor::fromRgba(kCyanAccent) : dim(0.72);
    roundedBox(p, rect, rect.height() / 2, withOpacity(c, highlighted ? 0.16 : 0.06),
               withOpacity(c, highlighted ? 0.7 : 0.22));
    p.setFont(font);
    p.setPen(c);
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Lays the pills out in centred rows. With a null painter it only measures, which is how
// heightForWidth and the stats bar learn the block height before they draw; the return value is
// the block height in both modes.
double layoutPills(QPainter* p, QPointF origin, double width, const std::vector<Pill>& pills,
                   const QFont& font, double gap) {
    const QFontMetricsF m(font);
    std::vector<std::vector<std::pair<const Pill*, double>>> rows(1);
    double rowWidth = 0;
    for (const Pill& pill : pills) {
        // Each pill is its text width plus 20 of padding, capped at the row width.
        const double w = std::min(width, m.horizontalAdvance(pill.text) + 20);
        // The first pill of a row is always placed, so no row is ever left empty even when a
        // single pill fills it.
        if (!rows.back().empty() && rowWidth + gap + w > width) {
            rows.emplace_back();
            rowWidth = 0;
        }
        rowWidth += (rows.back().empty() ? 0 : gap) + w;
        rows.back().emplace_back(&pill, w);
    }
    // Example: width 200, gap 8, pills 90, 90 and 50. The first row holds 90 + 8 + 90 = 188; the
    // third pill would make 188 + 8 + 50 > 200, so it opens row 2. Row 1 is then centred with x
    // offset (200 - 188) / 2 = 6.
    double y = origin.y();
    for (const auto& row : rows) {
        double total = 0;
        for (const auto& [pill, w] : row)
            total += w;
        total += gap * std::max<double>(0, double(row.size()) - 1);
        double x = origin.x() + (width - total) / 2;
        if (p)
            for (const auto& [pill, w] : row) {
                paintPill(*p, QRectF(x, y, w, kPillHeight), pill->text, pill->highlighted, font);
                x += w + gap;
            }
        y += kPillHeight + gap;
    }
    // Each row adds its height plus a gap, and the trailing gap is taken off, so one row reports
    // 24. An empty list still holds one empty row and also reports 24.
    return y - origin.y() - gap;
}

// ---- header card

HeaderCard::HeaderCard(State state, QWidget* parent) : QWidget(parent), m_state(std::move(state)) {
    // Fixed vertically because the height comes from heightForWidth; the accessible texts come
    // from the state given at construction.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_state.title);
    setAccessibleDescription(m_state.subtitle);
}

// Same font as paintEvent, so the measured lines are the drawn lines; at most 2 lines compact and
// 12 full, with the width floored at 10 so a very narrow card still has a positive wrap width.
QStringList HeaderCard::subtitleLines(double width) const {
    const QFontMetricsF m(weightedFont(m_state.compact ? 13 : 15, QFont::Normal));
    return wrapElided(m_state.subtitle, m, std::max(10.0, width), m_state.compact ? 2 : 12);
}

// The text column is the width less 16 margins on each side, the emoji and a 12 gap, matching
// paintEvent's x = 16 + emoji + 12. The height is the taller of the emoji and title + 4 + subtitle
// lines, plus 32 of margins. Example, compact at width 360 with 18 px lines and two lines: textW =
// 360 - 32 - 34 - 12 = 282, and the height is max(34, 24 + 4 + 36) + 32 = 96.
int HeaderCard::heightForWidth(int width) const {
    const double emoji = m_state.compact ? 34 : 46;
    const double textW = width - 32 - emoji - 12;
    const double title = m_state.compact ? 24 : 30;
    const double lines =
        double(subtitleLines(textW).size()) *
        QFontMetricsF(weightedFont(m_state.compact ? 13 : 15, QFont::Normal)).height();
    return int(std::ceil(std::max(emoji, title + 4 + lines) + 32));
}

// The hint is the height at a reference width of 360.
QSize HeaderCard::sizeHint() const {
    return {360, heightForWidth(360)};
}

void HeaderCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A won run is tinted amber, any other cyan.
    const QColor tint = QColor::fromRgba(m_state.won ? kAmber : kCyanAccent);
    roundedBox(p, rect(), 22, withOpacity(tint, 0.12), withOpacity(tint, 0.45));
    const double emoji = m_state.compact ? 34 : 46;
    p.setFont(emojiFont(int(emoji * 0.8)));
    p.setPen(kWhite);
    p.drawText(QRectF(16, 16, emoji, emoji), Qt::AlignCenter, m_state.emoji);
    const double x = 16 + emoji + 12;
    const double w = width() - x - 16;
    const double title = m_state.compact ? 24 : 30;
    elidedText(p, QRectF(x, 16, w, title), m_state.title,
               weightedFont(m_state.compact ? 18 : 22, QFont::Black), kWhite);
    const QFont sub = weightedFont(m_state.compact ? 13 : 15, QFont::Normal);
    p.setFont(sub);
    p.setPen(dim(0.7));
    double y = 16 + title + 4;
    const double lh = QFontMetricsF(sub).height();
    for (const QString& line : subtitleLines(w)) {
        p.drawText(QRectF(x, y, w, lh), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lh;
    }
}

// ---- hero choice card

HeroChoiceCard::HeroChoiceCard(const QuestHero& hero, bool selected, bool compact, QWidget* parent)
    : QAbstractButton(parent), m_hero(hero), m_selected(selected), m_compact(compact) {
    // StrongFocus lets the keyboard reach the card. It is not checkable: selection lives in
    // m_selected and is set from outside through setSelectedHero, so a click does not toggle it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(qs(hero.name));
    setAccessibleDescription(detailLine());
    setCheckable(false);
}

void HeroChoiceCard::setSelectedHero(bool selected) {
    // Equal input returns early, which avoids a needless repaint.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Compact cards show the stats summary in the detail line; full cards show the blurb and put the
// stats in pills below.
QString HeroChoiceCard::detailLine() const {
    return m_compact ? heroSummary(m_hero) : qs(m_hero.blurb);
}

// Compact cards are a fixed 66 high. Full cards are 16 top + 22 name + 20 detail + 8 gap, then the
// pill block measured at the width less 120, then 16 at the bottom.
int HeroChoiceCard::heightForWidth(int width) const {
    if (m_compact)
        return 66;
    std::vector<Pill> pills;
    for (const QString& text : heroPills(m_hero))
        pills.push_back({text, false});
    return int(16 + 22 + 20 + 8 +
               layoutPills(nullptr, {}, width - 120, pills, weightedFont(12, QFont::Normal)) + 16);
}

QSize HeroChoiceCard::sizeHint() const {
    return {360, heightForWidth(360)};
}

void HeroChoiceCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = QColor::fromRgba(kPurpleAccent);
    if (m_selected)
        roundedBox(p, rect(), 20, withOpacity(QColor::fromRgba(kDeepPurple), 0.34), accent, 2.5);
    else
        roundedBox(p, rect(), 20, withOpacity(kWhite, 0.05), withOpacity(kWhite, 0.14));
    const double emoji = m_compact ? 32 : 40;
    p.setFont(emojiFont(int(emoji * 0.8)));
    p.setPen(kWhite);
    // A compact card centres the emoji vertically; a full card pins it 16 from the top, beside the
    // name.
    p.drawText(QRectF(14, (m_compact ? (height() - emoji) / 2 : 16), emoji, emoji), Qt::AlignCenter,
               qs(m_hero.emoji));
    // Trailing mark.
    const QRectF mark(width() - 14 - 24, (height() - 24) / 2.0, 24, 24);
    p.setFont(iconFont(24));
    // The trailing glyph is the selected or unselected icon, in the accent only when selected.
    p.setPen(m_selected ? accent : dim(0.5));
    p.drawText(mark, Qt::AlignCenter, iconText(m_selected ? 0xE86C : 0xEF4A));
    const double x = 14 + emoji + 12;
    // The text column ends 10 left of the trailing mark.
    const double w = mark.left() - 10 - x;
    // In compact cards the 40-high block of name (22) and detail (18) is centred vertically.
    double y = m_compact ? (height() - 40) / 2.0 : 16;
    elidedText(p, QRectF(x, y, w, 22), qs(m_hero.name), weightedFont(16, QFont::ExtraBold), kWhite);
    elidedText(p, QRectF(x, y + 22, w, 18), detailLine(), weightedFont(13, QFont::Normal),
               dim(0.66));
    if (!m_compact) {
        std::vector<Pill> pills;
        for (const QString& text : heroPills(m_hero))
            pills.push_back({text, false});
        // Left-aligned wrap: lay out from x in the remaining width.
        const QFont f = weightedFont(12, QFont::Normal);
        const QFontMetricsF m(f);
        double px = x;
        double py = y + 22 + 20 + 8;
        for (const Pill& pill : pills) {
            const double pw = m.horizontalAdvance(pill.text) + 20;
            // A pill wraps only when it would cross the right edge and is not the first on its row
            // (px > x), so each row keeps at least one pill; rows step by the pill height plus 6.
            if (px > x && px + pw > x + w) {
                px = x;
                py += kPillHeight + 6;
            }
            paintPill(p, QRectF(px, py, pw, kPillHeight), pill.text, false, f);
            px += pw + 6;
        }
    }
    focusRing(p, this, 20);
}

// ---- stats bar

StatsBar::StatsBar(QWidget* parent) : QWidget(parent) {
    // Transparent for mouse events, so clicks reach whatever lies under the bar.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatsBar::setState(std::vector<Pill> pills, double designHeight) {
    // Pills compare with the defaulted ==, so equal input skips the accessible-name update and the
    // repaint.
    if (pills == m_pills && designHeight == m_design)
        return;
    m_pills = std::move(pills);
    m_design = designHeight;
    QStringList texts;
    for (const Pill& pill : m_pills)
        texts << pill.text;
    setAccessibleName(texts.join(QStringLiteral(", ")));
    update();
}

void StatsBar::paintEvent(QPaintEvent*) {
    // A zero design height would divide by zero below, and an empty bar has nothing to draw.
    if (height() <= 0 || m_design <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Content is drawn at its design size and only scaled down, never up. Example: design 74 and
    // height 58 give scale ≈ 0.78, so the pills lay out in a virtual row about 1.28 times the real
    // width.
    const double scale = std::min(1.0, height() / m_design);
    const double designW = width() / scale;
    p.translate((width() - designW * scale) / 2, 0);
    p.scale(scale, scale);
    const QFont f = weightedFont(13, QFont::Bold);
    // The first, measuring pass gives the block height; the second draws the block centred in the
    // design height, with its top clamped at 0 so an overfull block starts at the top.
    const double h = layoutPills(nullptr, {}, designW, m_pills, f);
    layoutPills(&p, QPointF(0, std::max(0.0, (m_design - h) / 2)), designW, m_pills, f);
}

// ---- room map

QuestMap::QuestMap(QWidget* parent) : QWidget(parent) {
    // Transparent for mouse events, so the map never takes clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuestMap::setState(State state) {
    // No equality check here: each call repaints and refreshes the accessible name from roomIndex
    // + 1.
    m_state = std::move(state);
    setAccessibleName(QStringLiteral("Room %1 of 5").arg(m_state.roomIndex + 1));
    update();
}

void QuestMap::paintEvent(QPaintEvent*) {
    if (height() <= 0 || m_state.designHeight <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Same scale-down-only rule as the stats bar.
    const double scale = std::min(1.0, height() / m_state.designHeight);
    const double designW = width() / scale;
    p.scale(scale, scale);
    const auto& rooms = questRooms();
    const int n = int(rooms.size());
    const double connector = 10;
    // The design width is shared among n tiles after n - 1 connectors of 10; a design width of 400
    // with 5 rooms gives (400 - 40) / 5 = 72 per tile.
    const double tileW = (designW - (n - 1) * connector) / n;
    // The tile height is capped at 48 compact or 72 full and by the design height, then centred
    // vertically.
    const double tileH = std::min(m_state.compact ? 48.0 : 72.0, m_state.designHeight);
    const double top = (m_state.designHeight - tileH) / 2;
    const double margin = m_state.compact ? 3 : 6;
    for (int i = 0; i < n; ++i) {
        const RoomTileState st = roomTileState(i, m_state.roomIndex, m_state.won);
        // done is tested before current, so a tile that is both is painted as done.
        const QColor c = st.done      ? QColor::fromRgba(kCyanAccent)
                         : st.current ? QColor::fromRgba(kOrangeAccent)
                                      : dim(0.5);
        const QRectF tile(i * (tileW + connector), top, tileW, tileH);
        // The current tile gets a stronger fill and border and a 2 px stroke.
        roundedBox(p, tile, 14, withOpacity(c, st.current ? 0.2 : 0.07),
                   withOpacity(c, st.current ? 0.9 : 0.4), st.current ? 2 : 1);
        if (i + 1 < n) {
            // The link after tile i is cyan only when i < roomIndex, i.e. on the path already
            // walked up to the current room.
            const QColor link = i < m_state.roomIndex ? QColor::fromRgba(kCyanAccent) : dim(0.25);
            p.fillRect(QRectF(tile.right() + 2, tile.center().y() - 1.5, connector - 4, 3), link);
        }
        const QRectF inner = tile.adjusted(4, margin, -4, -margin);
        // Tight tiles, as roomTileTight decides from the tile height, split the inner height 40/60
        // between number and marker and drop the caption; the rest split it into thirds for
        // number, marker and caption.
        const bool tight = roomTileTight(tileH, m_state.compact);
        const QString marker = roomTileMarker(rooms[std::size_t(i)], m_state.hero, st);
        if (tight) {
            const double half = inner.height() / 2;
            fittedText(p, QRectF(inner.left(), inner.top(), inner.width(), half * 0.8),
                       QString::number(i + 1), 13, QFont::Black, c);
            fittedText(p, QRectF(inner.left(), inner.top() + half * 0.8, inner.width(), half * 1.2),
                       marker, 20, QFont::Normal, c);
        } else {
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

// ---- battle card

// The combat labels and the "VS" over the 3D stage.
class BattleCard::Labels : public QWidget {
public:
    // Transparent for mouse events and without a system background, so it overlays the stage
    // without blocking its input or painting over it.
    explicit Labels(BattleCard* card) : QWidget(card), m_card(card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The state is read from the card at each paint, so BattleCard::setState only has to ask
        // for an update.
        const State& s = m_card->state();
        // Each label is half the overlay less 18, capped at 128, which leaves the centre free for
        // the "VS".
        const double w = std::min(128.0, width() / 2.0 - 18);
        paintLabel(p, QRectF(8, 8, w, 44), qs(s.hero.emoji), qs(s.hero.name),
                   QStringLiteral("HP %1/%2").arg(s.hp).arg(s.maxHp), QColor::fromRgba(kCyanAccent),
                   false);
        paintLabel(p, QRectF(width() - 8 - w, 8, w, 44), qs(s.room.foeEmoji), qs(s.room.foe),
                   QStringLiteral("HP %1/%2").arg(s.enemyHp).arg(s.enemyMaxHp),
                   QColor::fromRgba(kDeepOrangeAccent), true);
        p.setFont(weightedFont(13, QFont::Black));
        p.setPen(withOpacity(kWhite, 0.42));
        p.drawText(QRectF(0, 0, width(), height()), Qt::AlignCenter, QStringLiteral("VS"));
    }

private:
    static void paintLabel(QPainter& p, const QRectF& r, const QString& emoji, const QString& name,
                           const QString& hp, const QColor& accent, bool mirrored) {
        // Labels under 40 wide are skipped rather than squeezed.
        if (r.width() < 40)
            return;
        roundedBox(p, r, 10, QColor(0, 0, 0, 170), withOpacity(accent, 0.8));
        // Mirrored labels (the foe's) put the emoji on the right and right-align the text; the
        // text width of r.width() - 42 clears the 28-wide emoji column and the margins.
        const QRectF e = mirrored ? QRectF(r.right() - 32, r.top(), 28, r.height())
                                  : QRectF(r.left() + 4, r.top(), 28, r.height());
        p.setFont(emojiFont(18));
        p.setPen(kWhite);
        p.drawText(e, Qt::AlignCenter, emoji);
        const QRectF text = mirrored ? QRectF(r.left() + 6, r.top() + 4, r.width() - 42, 18)
                                     : QRectF(r.left() + 36, r.top() + 4, r.width() - 42, 18);
        const Qt::Alignment align = (mirrored ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        elidedText(p, text, name, weightedFont(12, QFont::Bold), kWhite, align);
        // The HP line sits 18 below the name, in the side's accent.
        elidedText(p, text.translated(0, 18), hp, weightedFont(11, QFont::Bold), accent, align);
    }

    BattleCard* m_card;
};

// The stage is reparented into the card; the labels are created after it and raised so they draw
// over the stage.
BattleCard::BattleCard(QuestRoll3dStage* stage, QWidget* parent)
    : QWidget(parent), m_stage(stage), m_labels(new Labels(this)) {
    m_stage->setParent(this);
    m_stage->show();
    m_labels->raise();
    setAccessibleName(QStringLiteral("Battle"));
}

// Builds the stage's inputs: the hero's model comes from heroModelId, the foe uses a fixed model
// id, and the moment and its serial are passed on unchanged. place() runs because the stage height
// depends on state.stageHeight.
void BattleCard::setState(State state) {
    m_state = std::move(state);
    QuestRoll3dStage::Inputs inputs;
    inputs.hero = {heroModelId(m_state.hero.id), qs(m_state.hero.name), qs(m_state.hero.emoji),
                   QColor::fromRgba(kCyanAccent)};
    inputs.villain = {QStringLiteral("key_imp_v2"), qs(m_state.room.foe), qs(m_state.room.foeEmoji),
                      QColor::fromRgba(kDeepOrangeAccent)};
    inputs.moment = m_state.moment;
    inputs.momentSerial = m_state.momentSerial;
    m_stage->setInputs(inputs);
    setAccessibleDescription(QStringLiteral("%1 HP %2/%3 versus %4 HP %5/%6")
                                 .arg(qs(m_state.hero.name))
                                 .arg(m_state.hp)
                                 .arg(m_state.maxHp)
                                 .arg(qs(m_state.room.foe))
                                 .arg(m_state.enemyHp)
                                 .arg(m_state.enemyMaxHp));
    place();
    update();
    m_labels->update();
}

// The height comes from battleStageHeight for the preferred height and the inner height, floored
// at 1. The width is the smaller of the inner width and 2.55 times the height, centred. Example:
// inner width 600 and h 200 give w = min(600, 510) = 510, placed 45 right of pad.
QRect BattleCard::stageRect() const {
    const double pad = m_state.compact ? 8 : 10;
    const double innerH = height() - 2 * pad;
    const double h = std::max(1.0, battleStageHeight(m_state.stageHeight, innerH, m_state.compact));
    const double innerW = width() - 2 * pad;
    const double w = std::max(1.0, std::min(innerW, 2.55 * h));
    return QRectF(pad + (innerW - w) / 2, pad, w, h).toAlignedRect();
}

void BattleCard::place() {
    // The stage and the labels share one rect, so the labels stay aligned with the stage at every
    // size.
    const QRect r = stageRect();
    m_stage->setGeometry(r);
    m_labels->setGeometry(r);
}

void BattleCard::resizeEvent(QResizeEvent*) {
    place();
}

void BattleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    roundedBox(p, rect(), 22, QColor(0x10, 0x13, 0x1F, 235), withOpacity(kWhite, 0.12));
    const QRect stage = stageRect();
    // Black under the stage widget's rect, so the stage area reads as black.
    p.fillRect(stage, Qt::black);
    const double pad = m_state.compact ? 8 : 10;
    // QRect::bottom() is top + height - 1, hence the + 1 before the 8 gap.
    double y = stage.bottom() + 1 + 8;
    // The two health bars split the inner width with a 10 gap between them.
    const double barW = (width() - 2 * pad - 10) / 2;
    const double heroF = hpFraction(m_state.hp, m_state.maxHp);
    const double foeF = hpFraction(m_state.enemyHp, m_state.enemyMaxHp);
    // The track is drawn whole, and the fill only for a positive fraction; hpFraction already
    // keeps the fraction within 0..1.
    const auto bar = [&p](QRectF r, double fraction, const QColor& c) {
        roundedBox(p, r, r.height() / 2, withOpacity(kWhite, 0.1), Qt::transparent, 0);
        if (fraction > 0)
            roundedBox(p, QRectF(r.left(), r.top(), r.width() * fraction, r.height()),
                       r.height() / 2, c, Qt::transparent, 0);
    };
    bar(QRectF(pad, y, barW, 8), heroF, heroHpColor(heroF));
    bar(QRectF(pad + barW + 10, y, barW, 8), foeF, foeHpColor(foeF));
    y += 8 + 8;
    // Only the turn pill is highlighted.
    const std::vector<Pill> pills = {{QStringLiteral("Turn %1").arg(m_state.turn), true},
                                     {QStringLiteral("Threat d%1").arg(m_state.room.threatDie)},
                                     {QStringLiteral("Loot +%1").arg(m_state.room.renown)}};
    // layoutPills returns the block height, so y moves past the pills plus 6.
    y += layoutPills(&p, QPointF(pad, y), width() - 2 * pad, pills, weightedFont(12, QFont::Bold)) +
         6;
    const QFont lineFont = weightedFont(m_state.compact ? 12 : 13, QFont::Normal);
    const QFontMetricsF m(lineFont);
    const double room = height() - pad - y;
    // The line count is capped at 2 compact or 4 full and by the whole lines that fit below y;
    // with room 50 and 17 px lines, floor(2.94) = 2. Zero or negative room draws no text.
    const int maxLines =
        std::min(m_state.compact ? 2 : 4, std::max(0, int(std::floor(room / m.height()))));
    if (maxLines > 0) {
        p.setFont(lineFont);
        p.setPen(dim(0.7));
        for (const QString& line :
             wrapElided(qs(m_state.room.line), m, width() - 2 * pad - 8, maxLines)) {
            p.drawText(QRectF(pad, y, width() - 2 * pad, m.height()), Qt::AlignCenter, line);
            y += m.height();
        }
    }
}

// ---- approach card

ApproachCard::ApproachCard(const QuestApproach& approach, QWidget* parent)
    : QAbstractButton(parent), m_approach(approach) {
    // StrongFocus lets the keyboard reach the card; clicked forwards to m_onTap only when one is
    // set.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(qs(approach.name) + QLatin1Char(' ') + qs(approach.die));
    setAccessibleDescription(qs(approach.blurb));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

// An empty onTap disables the card and gives it an arrow cursor, which makes it a read-only
// display.
void ApproachCard::setState(bool selected, bool compact, bool landscape,
                            std::function<void()> onTap) {
    m_selected = selected;
    m_compact = compact;
    m_landscape = landscape;
    m_onTap = std::move(onTap);
    setEnabled(static_cast<bool>(m_onTap));
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

bool ApproachCard::showsBlurb() const {
    // Landscape and full cards always show the blurb; compact ones only when the inner height
    // (height less 16) is at least 52.
    return m_landscape || !m_compact || height() - 16 >= 52;
}

void ApproachCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = dieColor(m_approach.die);
    if (m_selected)
        roundedBox(p, rect(), 16, withOpacity(c, 0.22), c, 2);
    else
        roundedBox(p, rect(), 16, withOpacity(c, 0.06), withOpacity(c, 0.3));
    // Size grades: landscape largest, then full, then compact.
    const int grade = m_landscape ? 2 : m_compact ? 0 : 1;
    const double emoji = grade == 2 ? 30 : grade == 1 ? 26 : 20;
    const int titlePx = grade == 2 ? 16 : grade == 1 ? 15 : 13;
    const int blurbPx = grade == 2 ? 13 : 12;
    const double pad = grade == 0 ? 8 : 10;
    p.setFont(emojiFont(int(emoji * 0.8)));
    p.setPen(kWhite);
    p.drawText(QRectF(pad, 0, emoji, height()), Qt::AlignCenter, qs(m_approach.emoji));
    const double x = pad + emoji + 8;
    const double w = width() - x - pad;
    const QFont title = weightedFont(titlePx, QFont::ExtraBold);
    const QString titleText = qs(m_approach.name) + QLatin1Char(' ') + qs(m_approach.die);
    const QFont blurbFont = weightedFont(blurbPx, QFont::Normal);
    const QFontMetricsF bm(blurbFont);
    // The blurb wraps to 1 line compact and 2 otherwise, with the width floored at 10.
    const QStringList blurb =
        showsBlurb() ? wrapElided(qs(m_approach.blurb), bm, std::max(10.0, w), grade == 0 ? 1 : 2)
                     : QStringList();
    const double titleH = QFontMetricsF(title).height();
    const double total = titleH + blurb.size() * bm.height();
    // The title and blurb block is centred vertically as one unit.
    double y = (height() - total) / 2;
    // The selected card's title takes the die colour.
    elidedText(p, QRectF(x, y, w, titleH), titleText, title, m_selected ? c : kWhite);
    y += titleH;
    p.setFont(blurbFont);
    p.setPen(dim(0.66));
    for (const QString& line : blurb) {
        p.drawText(QRectF(x, y, w, bm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += bm.height();
    }
    focusRing(p, this, 16);
}

// ---- dice panel

class DicePanel::Overlay : public QWidget {
public:
    // It lies over the whole die and takes its pointer input: the panel is one button, so the
    // die takes no orbit drags here.
    explicit Overlay(DicePanel* panel) : QWidget(panel), m_panel(panel) {
        // No system background, so the stage below shows through everywhere the overlay does not
        // paint.
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press makes the overlay receive the matching release instead of the stage
    // below.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    // A tap counts only for a left-button release inside the overlay, so dragging off before
    // release cancels it.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_panel->tap();
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const State& s = m_panel->state();
        const CosmeticTheme& theme = m_panel->m_theme;
        const QFont f = weightedFont(11, QFont::Black);
        // Each pill is its text width plus 40, for the 8 margin, the 16 icon column and the gaps;
        // the left pill sits 10 from the left edge and the right one 10 from the right edge.
        const auto pill = [&](bool left, const QString& text, const QColor& c, char32_t icon) {
            const double w = QFontMetricsF(f).horizontalAdvance(text) + 40;
            const QRectF r(left ? 10 : width() - 10 - w, 10, w, 26);
            roundedBox(p, r, 13, QColor(0, 0, 0, 170), withOpacity(c, 0.8));
            p.setFont(iconFont(14));
            p.setPen(c);
            p.drawText(QRectF(r.left() + 8, r.top(), 16, r.height()), Qt::AlignCenter,
                       iconText(icon));
            p.setFont(f);
            p.drawText(r.adjusted(28, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
        };
        // The left pill's colour follows the theme's die colour for the current sides.
        pill(true, m_panel->leftPillText(), theme.diceColor(s.dieSides), game_icons::kCasino);
        // The right pill uses the theme's tertiary colour while rolling and its accent otherwise.
        if (s.rolling)
            pill(false, m_panel->rightPillText(), QColor::fromRgba(theme.tertiary),
                 game_icons::kAutoAwesome);
        else
            pill(false, m_panel->rightPillText(), QColor::fromRgba(theme.accent),
                 game_icons::kTouchApp);
        // The status strip, right of the reset button.
        const QRectF strip(58, height() - 40, width() - 68, 30);
        // The strip starts at 58 to clear the reset button (12 + 38 wide), and is drawn only when
        // it is wider than 20.
        if (strip.width() > 20) {
            roundedBox(p, strip, 12, QColor(0, 0, 0, 165), Qt::transparent, 0);
            elidedText(p, strip.adjusted(8, 0, -8, 0), m_panel->statusText(),
                       weightedFont(12, QFont::Bold), kWhite, Qt::AlignCenter);
        }
    }

private:
    DicePanel* m_panel;
};

// Any side count other than 8, 12 or 20 falls back to d6.
DiceSpec diceSpecForSides(int sides) {
    switch (sides) {
        case 8:
            return DiceSpec::d8();
        case 12:
            return DiceSpec::d12();
        case 20:
            return DiceSpec::d20();
        default:
            return DiceSpec::d6();
    }
}

// Builds the settings from the theme alone, without controller or callback, so setState can take
// just the spec from it when the sides change.
Dice3dStageSettings DicePanel::stageSettings(const CosmeticTheme& theme, int dieSides,
                                             bool reducedMotion) {
    Dice3dStageSettings settings;
    settings.spec = diceSpecForSides(dieSides);
    settings.antialias = false;
    settings.centerFraming = false;
    settings.cameraDistanceScale = 2.4;
    settings.cameraTargetHeight = 1.05;
    settings.cameraElevationDegrees = 39.0;
    settings.tableColor = theme.panel;
    settings.backdropColor = theme.deepBackground;
    settings.accentColor = 0xFF4D8DFF;
    settings.rimColor = 0xFF9B5DE5;
    settings.lookKey = "classic";
    settings.dieColors = themeDieColors(theme);
    settings.reducedMotion = reducedMotion;
    settings.semanticsLabel = QStringLiteral("Dice roller");
    return settings;
}

DicePanel::DicePanel(Dice3dController& controller, const CosmeticTheme& theme,
                     const Dice3dStageFactory& stageFactory, int dieSides,
                     std::function<void(bool)> onStageReady, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_theme(theme), m_reducedMotion(reducedMotion()) {
    setFocusPolicy(Qt::StrongFocus);
    m_state.dieSides = dieSides;
    // The controller and the ready callback are added here, on top of the theme-derived settings.
    Dice3dStageSettings settings = stageSettings(theme, dieSides, m_reducedMotion);
    settings.controller = &m_controller;
    settings.onReadyChanged = std::move(onStageReady);
    // A given stageFactory is used, otherwise createDice3dStage; either way the stage is a child
    // of the panel.
    m_stage = (stageFactory ? stageFactory : createDice3dStage)(std::move(settings), this);
    m_stage->show();
    m_overlay = new Overlay(this);
    m_toast = new RollResultToast(std::nullopt, QColor::fromRgba(kTealAccent), this);
    // The toast ignores the mouse, so taps under it still reach the overlay.
    m_toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_reset = barIconButton(0xE84D, QStringLiteral("Reset dice view"), this);
    m_reset->setIcon(glyphIcon(0xE84D, 20, Qt::white));
    m_reset->setFixedSize(38, 38);
    m_reset->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(0,0,0,110); border: 1px solid rgba(255,255,255,60); "
        "border-radius: 19px; } QToolButton:hover, QToolButton:focus { background: "
        "rgba(255,255,255,40); }"));
    connect(m_reset, &QToolButton::clicked, this, [this] { m_controller.resetView(); });
    // Applies the initial state; the sides are equal to the stored ones, so the stage is not
    // reconfigured, but the toast and accessible texts are set.
    setState(m_state);
}

DicePanel::~DicePanel() {
    // The stage goes first, while the panel it reports to is whole.
    delete m_stage.data();
}

void DicePanel::setState(State state) {
    // The change is computed before the move, since the move replaces m_state.
    const bool sidesChanged = state.dieSides != m_state.dieSides;
    m_state = std::move(state);
    if (sidesChanged && m_stage) {
        // Only the spec is swapped, so the stage keeps the controller and ready callback from its
        // current settings.
        Dice3dStageSettings settings = m_stage->settings();
        settings.spec = stageSettings(m_theme, m_state.dieSides, m_reducedMotion).spec;
        m_stage->setSettings(std::move(settings));
    }
    // Teal marks a toast from the player's roll, deep orange any other.
    m_toast->setAccentColor(
        QColor::fromRgba(m_state.toastFromPlayer ? kTealAccent : kDeepOrangeAccent));
    m_toast->setText(m_state.toastText);
    setAccessibleName(m_state.rolling ? QStringLiteral("Rolling Rizoz Azaz die")
                                      : QStringLiteral("Roll Rizoz Azaz die"));
    setAccessibleDescription(statusText());
    m_overlay->update();
    update();
}

QString DicePanel::statusText() const {
    return diceStatus(m_state.rolls, m_state.approachDie, m_state.foe, m_state.status);
}

QString DicePanel::leftPillText() const {
    return diceLeftPill(m_state.stageReady, m_state.dieSides);
}

QString DicePanel::rightPillText() const {
    return diceRightPill(m_state.stageReady, m_state.rolling);
}

void DicePanel::tap() {
    // Without an onRoll callback, taps and keys do nothing.
    if (m_state.onRoll) {
        auto roll = m_state.onRoll;  // the call may replace the state
        roll();
    }
}

void DicePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border uses the theme accent when acceptsTaps() is true and a dim white otherwise; focus
    // overrides both with a 2.5 white stroke.
    const QColor border = acceptsTaps() ? QColor::fromRgba(m_theme.accent) : dim(0.3);
    roundedBox(p, rect(), 20, QColor(0x0B, 0x0E, 0x14), hasFocus() ? kWhite : border,
               hasFocus() ? 2.5 : 1.5);
}

void DicePanel::resizeEvent(QResizeEvent*) {
    // The stage fills the panel inside a 2 px inset, leaving the border visible, with its height
    // kept at least 1.
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    if (m_stage)
        m_stage->setGeometry(inner.x(), inner.y(), inner.width(), std::max(1, inner.height()));
    m_overlay->setGeometry(rect());
    const int toastH = m_toast->sizeHint().height();
    // The toast sits at 40 less its shadow margin, so its visible box starts just under the pills,
    // which span 10 to 36.
    m_toast->setGeometry(12, 40 - RollResultToast::kShadowMargin, std::max(0, width() - 24),
                         toastH);
    m_reset->move(12, height() - 10 - m_reset->height());
    // The raise order puts the toast above the overlay and the reset button on top, so the button
    // gets its own clicks.
    m_overlay->raise();
    m_toast->raise();
    m_reset->raise();
}

void DicePanel::keyPressEvent(QKeyEvent* event) {
    // Return, Enter and Space roll like a tap; other keys go to QWidget.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DicePanel::mouseReleaseEvent(QMouseEvent* event) {
    // Same rule as the overlay: a left-button release inside the panel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

// ---- result panel

DiceResultPanel::DiceResultPanel(Rolls rolls, int threatDie, QWidget* parent)
    : QWidget(parent), m_rolls(std::move(rolls)), m_threatDie(threatDie) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The accessible name lists each readout's label with its value.
    QStringList texts;
    for (const Readout& r : readouts(m_threatDie))
        texts << r.label + QLatin1Char(' ') + valueText(r.key);
    setAccessibleName(texts.join(QStringLiteral(", ")));
}

QString DiceResultPanel::valueText(const std::string& key) const {
    const auto it = m_rolls.find(key);
    // A key with no roll yet shows "-".
    return it == m_rolls.end() ? QStringLiteral("-") : QString::number(it->second);
}

int DiceResultPanel::heightForWidth(int width) const {
    const ResultGrid g = resultGrid(width);
    // Assumes five boxes: rows = ceil(5 / perRow). With perRow 3, a 64 box height and a 6 gap,
    // that is 2 rows and 2 * 64 + 6 = 134.
    const int rows = (5 + g.perRow - 1) / g.perRow;
    return int(std::ceil(rows * g.boxHeight + (rows - 1) * g.gap));
}

QSize DiceResultPanel::sizeHint() const {
    return {360, heightForWidth(360)};
}

void DiceResultPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ResultGrid g = resultGrid(width());
    int i = 0;
    for (const Readout& r : readouts(m_threatDie)) {
        // Boxes fill the grid row by row, in the order readouts returns them.
        const int row = i / g.perRow, col = i % g.perRow;
        const QRectF box(col * (g.boxWidth + g.gap), row * (g.boxHeight + g.gap), g.boxWidth,
                         g.boxHeight);
        roundedBox(p, box, 14, withOpacity(r.accent, 0.12), withOpacity(r.accent, 0.45));
        // The margin is 7 for boxes taller than 66 and 5 otherwise.
        const double m = g.boxHeight > 66 ? 7 : 5;
        const QRectF inner = box.adjusted(m, m, -m, -m);
        const double h = inner.height();
        // The inner height is split 26/48/26 between label, value and caption.
        fittedText(p, QRectF(inner.left(), inner.top(), inner.width(), h * 0.26), r.label, 12,
                   QFont::Black, r.accent);
        fittedText(p, QRectF(inner.left(), inner.top() + h * 0.26, inner.width(), h * 0.48),
                   valueText(r.key), 26, QFont::Black, kWhite);
        fittedText(p, QRectF(inner.left(), inner.top() + h * 0.74, inner.width(), h * 0.26),
                   r.caption, 11, QFont::Normal, dim(0.62));
        ++i;
    }
}

// ---- quest log

QuestLog::QuestLog(QStringList lines, QWidget* parent)
    : QWidget(parent), m_lines(std::move(lines)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_lines.join(QLatin1Char('\n')));
    // A log without lines stays hidden, and heightForWidth reports 0 for it.
    setVisible(!m_lines.isEmpty());
}

QStringList QuestLog::wrapped(double width) const {
    const QFontMetricsF m(weightedFont(13, QFont::Normal));
    QStringList out;
    for (const QString& line : m_lines)
        out << wrapElided(line, m, std::max(10.0, width - 28), 4);
    return out;
}

int QuestLog::heightForWidth(int width) const {
    if (m_lines.isEmpty())
        return 0;
    // Wrapped lines times the line height, plus 12 top and 12 bottom.
    return int(std::ceil(
        wrapped(width).size() * QFontMetricsF(weightedFont(13, QFont::Normal)).height() + 24));
}

QSize QuestLog::sizeHint() const {
    return {360, heightForWidth(360)};
}

void QuestLog::paintEvent(QPaintEvent*) {
    if (m_lines.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    roundedBox(p, rect(), 18, QColor(0, 0, 0, 120), withOpacity(kWhite, 0.1));
    const QFont f = weightedFont(13, QFont::Normal);
    const double lh = QFontMetricsF(f).height();
    p.setFont(f);
    p.setPen(withOpacity(kWhite, 0.82));
    // Starts at 12 to match the 24 of vertical padding heightForWidth adds.
    double y = 12;
    for (const QString& line : wrapped(width())) {
        p.drawText(QRectF(14, y, width() - 28, lh), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lh;
    }
}

}  // namespace vaylo::quest
