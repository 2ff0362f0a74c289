/*
 * Paints the cyber room's falling code rain and supplies the banknote figure drawn elsewhere. The
 * widget loops a 24 s clock only while the room is cyber_rolls and motion is allowed, and it
 * repaints at most about 30 times a second. paintRain() places each column from a generator seeded
 * by the column's index, so the layout is the same every frame and only the clock value moves it.
 * Glyph pixmaps are cached by character and brightness level.
 */
#include "app/widgets/dice3d/dice_room_atmosphere.h"

#include "app/shell/app_theme.h"
#include "toolkit/ui/reduced_motion.h"

#include "toolkit/core/seeded_random.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vaylo {

namespace {

const QString kRainAlphabet = QStringLiteral("01<>[]{}:;/+=*#XYZ");

}  // namespace

void paintDiceBanknote(QPainter& p, const QColor& color, double s) {
    p.save();
    QColor opaque = color;
    opaque.setAlphaF(1.0);
    // The note's body is the colour with its alpha removed, blended 55% toward a fixed colour,
    // then given back the colour's alpha. The outline and the emblem use the colour as it is, with
    // a line at least 0.7 px wide.
    QColor fill = lerpColor(QColor(0x17, 0x37, 0x2B), opaque, 0.55);
    fill.setAlphaF(color.alphaF());
    const QRectF note(-s / 2, -0.23 * s, s, 0.46 * s);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(note, 0.035 * s, 0.035 * s);
    QPen line(color, std::max(0.018 * s, 0.7));
    p.setPen(line);
    p.setBrush(Qt::NoBrush);
    const double inset = 0.065 * s;
    p.drawRect(note.adjusted(inset, inset, -inset, -inset));
    p.drawEllipse(QPointF(0, 0), 0.11 * s, 0.14 * s);
    for (double e : {-1.0, 1.0}) {
        p.drawLine(QPointF(0.28 * e * s, -0.065 * s), QPointF(0.28 * e * s, 0.065 * s));
        p.drawLine(QPointF(0.23 * e * s, 0), QPointF(0.33 * e * s, 0));
    }
    p.restore();
}

int diceRainColumns(double width) {
    // For example, a width of 300 gives ceil(13.6) = 14 columns; 100 px gives 5, raised to 8; and
    // 1000 px gives 46, capped at 34.
    return std::clamp(static_cast<int>(std::ceil(width / 22.0)), 8, 34);
}

DiceRoomAtmosphere::DiceRoomAtmosphere(QWidget* parent)
    : QWidget(parent), m_clock(this, std::chrono::seconds(24)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    connect(&m_clock, &AnimationController::valueChanged, this, [this] {
        // The rain falls a few pixels a frame: 30 frames a second show it as smoothly as 60, for
        // half the repaints of the stage beneath.
        const auto now = FrameClock::instance().now();
        // Ticks less than 33 ms after the last frame are skipped. A frame clock that reads earlier
        // than the last frame forces a redraw, and the initial -1000 ms lets the first tick always
        // draw.
        if (now - m_lastFrameAt < std::chrono::milliseconds(33) && now >= m_lastFrameAt)
            return;
        m_lastFrameAt = now;
        update();
    });
}

DiceRoomAtmosphere::~DiceRoomAtmosphere() {
    m_clock.stop();
    m_textCache.clear();
}

void DiceRoomAtmosphere::setEnvironmentId(const QString& id) {
    if (id == m_environmentId)
        return;
    m_environmentId = id;
    syncMotion();
    update();
}

void DiceRoomAtmosphere::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    syncMotion();
}

void DiceRoomAtmosphere::syncMotion() {
    // Stops where it is and resumes from there: a still rain under reduced motion.
    if (isSupported() && !reducedMotion()) {
        if (!m_clock.isAnimating())
            m_clock.repeat();
    } else {
        m_clock.stop();
    }
}

// The key is the alphabet index and the level. Alpha is level/12, and level 7, the bright head,
// also gets a lighter colour. paintRain uses levels 1 to 7 only, so at most 18 × 7 = 126 pixmaps
// are cached.
const QPixmap& DiceRoomAtmosphere::glyph(int index, int level) {
    const auto key = std::make_pair(index, level);
    if (auto it = m_textCache.find(key); it != m_textCache.end())
        return it->second;
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    const QString text = kRainAlphabet.mid(index, 1);
    QPixmap pixmap(QSize(std::max(1, metrics.horizontalAdvance(text)), metrics.height()));
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setFont(font);
        QColor color = level == 7 ? QColor(0xB8, 0xFF, 0xDF) : QColor(0x42, 0xEF, 0x96);
        color.setAlphaF(level / 12.0);
        p.setPen(color);
        p.drawText(QPointF(0, metrics.ascent()), text);
    }
    return m_textCache.emplace(key, std::move(pixmap)).first->second;
}

void DiceRoomAtmosphere::paintRain(QPainter& p, QSizeF size, double c) {
    const double W = size.width(), H = size.height();
    if (!(W > 0) || !(H > 0))
        return;
    p.save();
    p.setClipRect(QRectF(QPointF(0, 0), size));
    const int N = diceRainColumns(W);
    for (int i = 0; i < N; ++i) {
        SeededRandom random(static_cast<std::uint64_t>(47 + 7919 * i));
        const double r = random.nextDouble();
        const double x = (i + 0.5) / N * W;
        // Each column passes 2 to 5 times per clock loop, depending on i % 4, and is offset by its
        // own draw r. The negative guard keeps the phase in 0..1.
        double phase = std::fmod(((i % 4) + 2) * c + r, 1.0);
        if (phase < 0)
            phase += 1.0;
        // The head travels from 40 px above the top to 140 px below the bottom, so a trail of 10
        // glyphs 18 px apart enters and leaves gradually.
        const double y0 = phase * (H + 180) - 40;
        for (int j = 0; j < 10; ++j) {
            const double y = y0 - 18 * j;
            if (y < -18 || y > H)
                continue;
            const bool middle = 0.22 * W < x && x < 0.78 * W && y > 0.28 * H;
            // Over the middle of the table (the central 56% of the width, below 28% of the height)
            // glyphs drop to levels 1 and 2. Elsewhere the head is level 7 and the trail fades
            // from 6 to 2, as 6 - j/2.
            const int level = middle ? (j == 0 ? 2 : 1) : (j == 0 ? 7 : 6 - j / 2);
            // The character changes 96 times per clock loop, about every 0.25 s, and also differs
            // by column and by place in the trail.
            int index = (7 * i + 3 * j + static_cast<int>(std::floor(96 * c))) % 18;
            if (index < 0)
                index += 18;
            p.drawPixmap(QPointF(x, y), glyph(index, level));
        }
    }
    p.restore();
}

void DiceRoomAtmosphere::paintEvent(QPaintEvent*) {
    if (!isSupported())
        return;
    QPainter p(this);
    paintRain(p, size(), m_clock.value());
}

}  // namespace vaylo
