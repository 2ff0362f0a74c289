/*
 * Two views paint the race status. RaceStatusPanel shows the running message and crossfades to a
 * two-line reward when the race is finished; the fade is an animated 0..1 value, with 0 showing
 * the message and 1 the reward. DieAreaOverlay draws a turn pill at the top left and a launch
 * badge at the bottom right over the die, and lets mouse events pass through to the die beneath.
 * Both store state in setState and paint from it.
 */
#include "app/screens/games/dazod_avuzod/race_status_views.h"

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
namespace gc = game_colors;
namespace gi = game_icons;

}  // namespace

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
    // Compact mode trims the fixed height from 74 to 66; the fonts shrink to match in paintEvent.
    setFixedHeight(compact ? 66 : 74);
    // Finishing animates toward the reward; any unfinished state animates back toward the message.
    m_fade->animateTo(finished ? 1.0 : 0.0);
    // The accessible name joins the shown lines, e.g. a win reads "You reached the top" followed
    // by the prize.
    setAccessibleName(shownLines().join(QLatin1Char(' ')));
    update();
}

QColor RaceStatusPanel::panelColor() const {
    // The winner is compared to the literal "You", so any other winner string counts as Fate; pink
    // appears only then, and amber is used in every other case, including while the race runs.
    return m_finished && m_winner != QStringLiteral("You") ? QColor(gc::kPinkAccent)
                                                           : QColor(gc::kAmber);
}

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
    const double t = m_fade->value();
    const QRectF inner = r.adjusted(14, 6, -14, -6);
    // While the fade is between 0 and 1, both layers are drawn with opacities that add up to 1, so
    // one crossfades into the other.
    if (t < 1.0) {
        p.setOpacity(1.0 - t);
        p.setFont(raceFont(font(), m_compact ? 15 : 16, QFont::Bold));
        p.setPen(Qt::white);
        // Two lines at most, the last cut with an ellipsis.
        const QFontMetricsF fm(p.font());
        const QStringList lines = wrapElided(m_message, fm, inner.width(), 2);
        p.drawText(inner, Qt::AlignCenter, lines.join(QLatin1Char('\n')));
    }
    // The reward layer also needs m_finished, so when a new race resets the state it disappears at
    // once while the message fades back in.
    if (t > 0.0 && m_finished) {
        p.setOpacity(t);
        const bool you = m_winner == QStringLiteral("You");
        p.setFont(raceFont(font(), 13, QFont::Bold));
        p.setPen(QColor(you ? 0xFFFFECB3 : 0xFFF8BBD0));
        const QStringList lines = shownLines();
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), 18), Qt::AlignCenter, lines[0]);
        QFont prizeFont = raceFont(font(), 18, QFont::Black);
        const QFontMetricsF fm(prizeFont);
        double size = 18;
        // The prize font shrinks one pixel at a time from 18 until the text fits the inner width,
        // stopping at 11.
        while (size > 11 &&
               QFontMetricsF(raceFont(font(), size, QFont::Black)).horizontalAdvance(lines[1]) >
                   inner.width())
            size -= 1;
        p.setFont(raceFont(font(), size, QFont::Black));
        p.setPen(you ? QColor(gc::kAmber) : QColor(gc::kPinkAccent));
        // A prize that still overflows at 11 px is cut with an ellipsis.
        p.drawText(QRectF(inner.left(), inner.top() + 20, inner.width(), inner.height() - 20),
                   Qt::AlignCenter,
                   QFontMetricsF(p.font()).elidedText(lines[1], Qt::ElideRight, inner.width()));
    }
}

DieAreaOverlay::DieAreaOverlay(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the die beneath, and the overlay never takes focus away from
    // the die area.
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
        QFont f = raceFont(font(), 12, QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        const QString who =
            m_turn == RaceActor::player ? QStringLiteral("YOU") : QStringLiteral("FATE");
        const QString value = m_lastRoll > 0 ? QString::number(m_lastRoll) : QString();
        const QFontMetricsF fm(f);
        // Pill width is the name plus 10 padding on each side, plus the roll value and an 8 gap
        // when a roll has been shown; a last roll of 0 shows the name alone.
        const double w = fm.horizontalAdvance(who) +
                         (value.isEmpty() ? 0 : fm.horizontalAdvance(value) + 8) + 20;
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
        // Holding takes priority over rolling for the icon, matching the text order in
        // dieLaunchBadgeText.
        const char32_t icon = m_holding ? gi::kBolt : m_rolling ? gi::kAutorenew : gi::kSwipeUp;
        QFont f = raceFont(font(), 11, QFont::Black);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        const QFontMetricsF fm(f);
        // Width is a 16 icon, a 4 gap, the text and 18 of padding; the badge sits 12 from the
        // right edge and 10 from the bottom.
        const double w = 16 + 4 + fm.horizontalAdvance(text) + 18;
        const QRectF badge(width() - 12 - w, height() - 10 - 26, w, 26);
        // An unavailable badge is drawn as a faint outline with a light fill and pale white ink;
        // an available one is filled solid with dark ink.
        p.setPen(QPen(withOpacity(color, m_available ? 1.0 : 0.4), 1.2));
        p.setBrush(m_available ? color : withOpacity(color, 0.18));
        p.drawRoundedRect(badge, 9, 9);
        const QColor ink = m_available ? QColor(0, 0, 0, 220) : QColor(255, 255, 255, 140);
        drawRaceIcon(p, icon, QRectF(badge.left() + 7, badge.top() + 4, 16, 18), ink, 15);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(badge.adjusted(27, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

}  // namespace vaylo
