/*
 * Draws and animates one contestant card of a bracket match. Two AnimatedValue drivers, a 650 ms
 * battle progress and a 180 ms scale, repaint the card on every step, and setBattling sends both
 * toward their battling or resting targets. paintEvent moves, turns and scales the painter from
 * those values, then draws the gradient tile and the name fitted to it. A click reaches onTap only
 * while the card is not battling.
 */
#include "app/screens/bracket/bracket_battle_card.h"

#include "app/widgets/animated_value.h"
#include "app/widgets/clamped_text.h"
#include "toolkit/ui/text_wrap.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace vaylo {

BracketBattleCard::BracketBattleCard(QString name, QColor light, QColor dark, int side,
                                     std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent),
      m_name(std::move(name)),
      m_light(light),
      m_dark(dark),
      m_side(side),
      m_motion(new AnimatedValue(this, 0.0, std::chrono::milliseconds(650), Curve::easeInOutCubic,
                                 [this] { update(); })),
      m_scale(new AnimatedValue(this, 1.0, std::chrono::milliseconds(180), Curve::easeOut,
                                [this] { update(); })) {
    setAccessibleName(m_name);
    setToolTip(m_name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The m_battling check drops clicks that arrive during a battle, and an empty onTap is
    // skipped.
    connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
        if (!m_battling && onTap)
            onTap();
    });
}

double BracketBattleCard::lungeOffset(int side, double v) {
    const double pi = std::numbers::pi;
    // A lunge of up to 20 px toward the other card (the sign of -side), one half sine over the
    // battle, plus a wobble of five cycles that dies away with 1 - v. At v = 0.5 for side -1: 20 *
    // sin(pi/2) = 20 and sin(5 pi) = 0, so +20 px; at v = 0 and v = 1 both terms are zero.
    return -side * std::sin(pi * v) * 20 + std::sin(10 * pi * v) * (1 - v) * 5;
}

double BracketBattleCard::lungeTurn(int side, double v) {
    // Four full cycles over the battle, at most 0.035 rad either way and zero at both ends.
    return side * std::sin(8 * std::numbers::pi * v) * 0.035;
}

void BracketBattleCard::setBattling(bool battling) {
    if (battling == m_battling)
        return;
    m_battling = battling;
    m_motion->animateTo(battling ? 1.0 : 0.0);
    m_scale->animateTo(battling ? 0.96 : 1.0);
    update();
}

QSize BracketBattleCard::sizeHint() const {
    return QSize(200, 150);
}

QSize BracketBattleCard::minimumSizeHint() const {
    return QSize(96, 120);
}

void BracketBattleCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double v = m_motion->value();
    // Room for the lunge inside the widget.
    const QRectF box = QRectF(rect()).adjusted(14, 6, -14, -6);
    // Working from the box centre makes the rotation and the scale pivot about the card's middle,
    // not its corner.
    p.translate(box.center() + QPointF(lungeOffset(m_side, v), 0));
    p.rotate(lungeTurn(m_side, v) * 180 / std::numbers::pi);
    const double s = m_scale->value();
    p.scale(s, s);
    const QRectF tile(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    QLinearGradient g(tile.topLeft(), tile.bottomRight());
    g.setColorAt(0, m_light);
    g.setColorAt(1, m_dark);
    // Keyboard focus is the navigator's ring, shown after keyboard input only.
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.setBrush(g);
    p.drawRoundedRect(tile, 22, 22);

    // The largest size from 34 down at which the name fits in at most three lines without
    // breaking a word; at the smallest size, three lines with words broken only where one alone
    // is wider than the card, the last line elided.
    const QRectF textBox = tile.adjusted(14, 12, -14, -12);
    QFont f = font();
    f.setWeight(QFont::Bold);
    QStringList lines;
    // Sizes run 34, 32, and so on down to 12. A size is skipped while any single word is wider
    // than the box, and it is kept once the wrapped lines number at most three and their total
    // height fits.
    for (int size = 34; size >= 12; size -= 2) {
        f.setPixelSize(size);
        if (!ClampedText::wordsFit(m_name, f, textBox.width()))
            continue;
        lines = wrapTextLines(m_name, f, textBox.width());
        if (lines.size() <= 3 && lines.size() * QFontMetricsF(f).lineSpacing() <= textBox.height())
            break;
        lines.clear();
    }
    if (lines.isEmpty()) {
        f.setPixelSize(12);
        lines = ClampedText::clampLines(m_name, f, textBox.width(), 3);
    }
    const QFontMetricsF fm(f);
    p.setFont(f);
    p.setPen(Qt::white);
    // Starts half the block's height above the centre, so the lines sit vertically centred, each
    // in its own band one line spacing high.
    double y = textBox.center().y() - lines.size() * fm.lineSpacing() / 2;
    for (const QString& line : lines) {
        p.drawText(QRectF(textBox.left(), y, textBox.width(), fm.lineSpacing()), Qt::AlignCenter,
                   line);
        y += fm.lineSpacing();
    }
}

}  // namespace vaylo
