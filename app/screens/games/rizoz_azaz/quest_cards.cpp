/*
 * Paints the quest's three card widgets and tells the layout how tall each must be for a given
 * width. Each card is laid out by hand with fixed pixel offsets: a square emoji slot on the left,
 * text to its right, and the quest_paint helpers for boxes, elided or wrapped text, pills and the
 * focus ring. The header card's heightForWidth repeats the offsets its paintEvent uses, so a
 * margin changed in one must change in the other. The hero and approach cards are buttons; the
 * approach card's click goes to a callback that setState installs later, and the card is disabled
 * while that callback is empty.
 */
#include "app/screens/games/rizoz_azaz/quest_cards.h"

#include "app/screens/games/common/game_colors.h"
#include "app/screens/games/common/game_page.h"
#include "app/screens/games/rizoz_azaz/quest_paint.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vaylo::quest {

HeaderCard::HeaderCard(State state, QWidget* parent) : QWidget(parent), m_state(std::move(state)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Screen readers get the same title and subtitle that are painted.
    setAccessibleName(m_state.title);
    setAccessibleDescription(m_state.subtitle);
}

// Wraps the subtitle in the font it is painted with, up to 2 lines when compact and 12 otherwise;
// the width is floored at 10 px so a very narrow card still yields lines.
QStringList HeaderCard::subtitleLines(double width) const {
    const QFontMetricsF m(weightedFont(m_state.compact ? 13 : 15, QFont::Normal));
    return wrapElided(m_state.subtitle, m, std::max(10.0, width), m_state.compact ? 2 : 12);
}

int HeaderCard::heightForWidth(int width) const {
    const double emoji = m_state.compact ? 34 : 46;
    // Text width is the card width less 16 px padding on each side, the emoji slot and a 12 px
    // gap; at 360 px and full size that is 360 - 32 - 46 - 12 = 270.
    const double textW = width - 32 - emoji - 12;
    const double title = m_state.compact ? 24 : 30;
    const double lines =
        double(subtitleLines(textW).size()) *
        QFontMetricsF(weightedFont(m_state.compact ? 13 : 15, QFont::Normal)).height();
    // The taller of the emoji slot and the title band plus 4 px plus the subtitle lines, then 32
    // px of padding; with two 18 px lines at full size this is max(46, 30 + 4 + 36) + 32 = 102.
    return int(std::ceil(std::max(emoji, title + 4 + lines) + 32));
}

QSize HeaderCard::sizeHint() const {
    return {360, heightForWidth(360)};
}

void HeaderCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Amber once the quest is won, cyan otherwise; the same tint fills at 12% and borders at 45%.
    const QColor tint = QColor::fromRgba(m_state.won ? kAmber : kCyanAccent);
    roundedBox(p, rect(), 22, withOpacity(tint, 0.12), withOpacity(tint, 0.45));
    const double emoji = m_state.compact ? 34 : 46;
    p.setFont(emojiFont(int(emoji * 0.8)));
    p.setPen(kWhite);
    p.drawText(QRectF(16, 16, emoji, emoji), Qt::AlignCenter, m_state.emoji);
    const double x = 16 + emoji + 12;
    // Same text width as heightForWidth computes (width - 16 - emoji - 12 - 16), so the wrapped
    // line count here matches the height that was reserved.
    const double w = width() - x - 16;
    const double title = m_state.compact ? 24 : 30;
    elidedText(p, QRectF(x, 16, w, title), m_state.title,
               weightedFont(m_state.compact ? 18 : 22, QFont::Black), kWhite);
    const QFont sub = weightedFont(m_state.compact ? 13 : 15, QFont::Normal);
    p.setFont(sub);
    p.setPen(dim(0.7));
    // Subtitle lines start 4 px under the title band, as heightForWidth counts them.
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
    // Strong focus lets keyboard users reach the card, and focusRing then draws its outline.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(qs(hero.name));
    setAccessibleDescription(detailLine());
    // Selection is kept in m_selected, not in the button's checked state.
    setCheckable(false);
}

void HeroChoiceCard::setSelectedHero(bool selected) {
    // Repaints only when the selection really changes.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QString HeroChoiceCard::detailLine() const {
    return m_compact ? heroSummary(m_hero) : qs(m_hero.blurb);
}

int HeroChoiceCard::heightForWidth(int width) const {
    // Compact cards have a fixed height and show no pills.
    if (m_compact)
        return 66;
    std::vector<Pill> pills;
    for (const QString& text : heroPills(m_hero))
        pills.push_back({text, false});
    // 16 px top, 22 px name, 20 px detail line, 8 px gap, the pill block, 16 px bottom; a null
    // painter makes layoutPills only measure the block within width minus 120.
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
    // Compact cards centre the emoji vertically; full cards pin it 16 px from the top.
    p.drawText(QRectF(14, (m_compact ? (height() - emoji) / 2 : 16), emoji, emoji), Qt::AlignCenter,
               qs(m_hero.emoji));
    // Trailing mark.
    const QRectF mark(width() - 14 - 24, (height() - 24) / 2.0, 24, 24);
    p.setFont(iconFont(24));
    p.setPen(m_selected ? accent : dim(0.5));
    p.drawText(mark, Qt::AlignCenter, iconText(m_selected ? 0xE86C : 0xEF4A));
    const double x = 14 + emoji + 12;
    // Text stops 10 px short of the mark.
    const double w = mark.left() - 10 - x;
    // Compact cards centre the 40 px block of name (22) and detail (18).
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
        // Pills start under the name, the detail line and an 8 px gap, the same offsets
        // heightForWidth adds.
        double py = y + 22 + 20 + 8;
        for (const Pill& pill : pills) {
            const double pw = m.horizontalAdvance(pill.text) + 20;
            // A new row starts only when the current one already holds a pill, so a pill wider
            // than the text area still sits alone on its row.
            if (px > x && px + pw > x + w) {
                px = x;
                py += kPillHeight + 6;
            }
            paintPill(p, QRectF(px, py, pw, kPillHeight), pill.text, false, f);
            px += pw + 6;
        }
    }
    // Drawn last so the ring lies over the box border.
    focusRing(p, this, 20);
}

ApproachCard::ApproachCard(const QuestApproach& approach, QWidget* parent)
    : QAbstractButton(parent), m_approach(approach) {
    setFocusPolicy(Qt::StrongFocus);
    // The die goes into the accessible name, as in the painted title.
    setAccessibleName(qs(approach.name) + QLatin1Char(' ') + qs(approach.die));
    setAccessibleDescription(qs(approach.blurb));
    // The lambda reads m_onTap at click time, so setState can swap the callback without
    // reconnecting.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
}

void ApproachCard::setState(bool selected, bool compact, bool landscape,
                            std::function<void()> onTap) {
    m_selected = selected;
    m_compact = compact;
    m_landscape = landscape;
    m_onTap = std::move(onTap);
    // With no callback the card is disabled, so it takes no clicks and no keyboard focus.
    setEnabled(static_cast<bool>(m_onTap));
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

bool ApproachCard::showsBlurb() const {
    // Compact portrait cards show the blurb only when 52 px remain after 16 px of padding: a 68 px
    // card shows it, a 67 px card does not.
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
    const QStringList blurb =
        showsBlurb() ? wrapElided(qs(m_approach.blurb), bm, std::max(10.0, w), grade == 0 ? 1 : 2)
                     : QStringList();
    const double titleH = QFontMetricsF(title).height();
    const double total = titleH + blurb.size() * bm.height();
    // Centres the title plus blurb block vertically in the card.
    double y = (height() - total) / 2;
    // A selected card draws its title in the die colour.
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

}  // namespace vaylo::quest
