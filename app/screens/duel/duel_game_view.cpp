/*
 * Runs and paints one duel between two names. The constructor builds a DuelRally from a seeded
 * random source and schedules frame(), which ticks the rally on the injected clock and reschedules
 * itself every kFrameMs until the rally is over; taps from touch or mouse reach the rally through
 * pointerDown. Both paths end in afterChange, which compares the rally's burst counter with its
 * value before the step to fire the ImpactBurst, eases the stun and puck-size values and asks for
 * a repaint. paintEvent draws zones, banners, a cached arena layer, trail, frame, centre marks,
 * puck and labels from the rally's current state.
 */
#include "app/screens/duel/duel_game_view.h"

#include "app/screens/duel/duel_icons.h"
#include "app/services/audio_service.h"
#include "app/services/text_elide.h"
#include "app/shell/app_fonts.h"
#include "app/shell/app_theme.h"
#include "app/shell/material_colors.h"
#include "app/widgets/animated_value.h"
#include "app/widgets/haptic_feedback.h"
#include "app/widgets/impact_burst.h"
#include "toolkit/base/clock.h"
#include "toolkit/base/fire_and_forget.h"
#include "toolkit/base/scheduler.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTouchEvent>

#include <algorithm>
#include <cmath>

namespace vaylo {
namespace {

using namespace material;

// How long each impact burst plays.
constexpr std::chrono::milliseconds kBurstDuration{420};

// One colour per burst kind; the trailing white is reached only by a value outside the listed
// kinds.
QColor burstColor(DuelBurstKind kind) {
    switch (kind) {
        case DuelBurstKind::leftWall:
            return color(cyanAccent);
        case DuelBurstKind::rightWall:
            return color(pinkAccent);
        case DuelBurstKind::miss:
            return color(amberAccent);
        case DuelBurstKind::strikeA:
            return color(lightBlueAccent);
        case DuelBurstKind::strikeB:
            return color(redAccent);
    }
    return Qt::white;
}

QColor white(double opacity) {
    return color(0xFFFFFFFF, opacity);
}

}  // namespace

// m_rally takes m_random, so m_random must already exist; the header declares m_random first, and
// declaration order, not this list, sets the order of construction.
DuelGameView::DuelGameView(QString firstName, QString secondName, const Clock& clock,
                           Scheduler& scheduler, AudioService& audio, std::uint64_t seed,
                           GameOver onGameOver, QWidget* parent)
    : QWidget(parent),
      m_first(std::move(firstName)),
      m_second(std::move(secondName)),
      m_clock(clock),
      m_scheduler(scheduler),
      m_audio(audio),
      m_random(seed),
      m_rally(m_random, clock.monotonicMs()),
      m_onGameOver(std::move(onGameOver)),
      m_burst(new ImpactBurst(this, 0, Qt::white, {0, 0}, kBurstDuration)),
      m_stunA(new AnimatedValue(this, 0.0, std::chrono::milliseconds(140), Curve::easeOut,
                                [this] { update(); })),
      m_stunB(new AnimatedValue(this, 0.0, std::chrono::milliseconds(140), Curve::easeOut,
                                [this] { update(); })) {
    // Touch events must be accepted explicitly to reach event(); the opaque flag holds because
    // paintEvent fills the whole rect first.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Duel arena"));
    setFocusPolicy(Qt::StrongFocus);
    // The first frame runs one kFrameMs after construction; each frame then schedules the next
    // while the rally lasts.
    m_scheduler.scheduleAfter(
        kFrameMs, [this] { frame(); }, this);
}

DuelGameView::~DuelGameView() = default;

QString DuelGameView::rallyLabel() const {
    return m_rally.hits() == 0 ? QStringLiteral("SERVE")
                               : QStringLiteral("RALLY %1").arg(m_rally.hits());
}

QString DuelGameView::bannerText(DuelSide side) const {
    const QString& name = side == DuelSide::a ? m_first : m_second;
    if (m_rally.isStunned(side, m_clock.monotonicMs()))
        return name + QString::fromUtf8(" \u00B7 STUNNED");
    return name;
}

void DuelGameView::frame() {
    // A rally already over gets no further ticks and no second score sound.
    if (m_rally.isOver())
        return;
    // The burst counter before the tick lets afterChange tell whether the tick produced a new
    // burst.
    const std::int64_t bursts = m_rally.burst().count;
    m_rally.tick(m_clock.monotonicMs());
    afterChange(bursts);
    if (!m_rally.isOver()) {
        m_scheduler.scheduleAfter(
            kFrameMs, [this] { frame(); }, this);
        return;
    }
    // The goal: sound and haptic now, the report on a later turn, outside this frame.
    fireAndForget(m_audio.playDuelScore(), "DuelScore");
    haptics::heavyImpact();
    // A zero delay still runs on a later scheduler turn, so the report, which may delete the view,
    // never runs inside frame; m_reported keeps it to one report even if this is scheduled twice.
    m_scheduler.scheduleAfter(
        0,
        [this] {
            if (m_reported)
                return;
            m_reported = true;
            if (m_onGameOver) {
                // Copied first: the callback may delete this view.
                const GameOver report = m_onGameOver;
                report(m_rally.firstOptionWon(), m_rally.hits(), m_rally.durationSeconds());
            }
        },
        this);
}

void DuelGameView::afterChange(std::int64_t burstsBefore) {
    const DuelBurst& burst = m_rally.burst();
    // Only a change in the counter retriggers the burst, so repeated afterChange calls in one
    // quiet frame replay nothing.
    if (burst.count != burstsBefore) {
        m_burst->setColor(burstColor(burst.kind));
        m_burst->setAlignment({burst.alignX, burst.alignY});
        m_burst->setTrigger(burst.count);
    }
    const std::int64_t now = m_clock.monotonicMs();
    m_stunA->animateTo(m_rally.isStunned(DuelSide::a, now) ? 1.0 : 0.0);
    m_stunB->animateTo(m_rally.isStunned(DuelSide::b, now) ? 1.0 : 0.0);
    // The puck's size follows strikes over about 90 ms.
    const double target = m_rally.puckSize();
    // Each call halves the gap: from 40 towards 60 it shows 50, 55, 57.5 and so on, and snaps once
    // within 0.2, here after seven calls; it advances only when afterChange runs, on frames and
    // taps.
    m_shownPuckSize += (target - m_shownPuckSize) * 0.5;
    if (std::abs(target - m_shownPuckSize) < 0.2)
        m_shownPuckSize = target;
    update();
}

QPointF DuelGameView::arenaPoint(QPointF pos) const {
    // Sizes floored at 1 keep an unlaid-out view from dividing by zero; the result is a fraction
    // of width and height, outside 0..1 for points outside the view.
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    return {pos.x() / w, pos.y() / h};
}

bool DuelGameView::isOnFrame(QPointF pos) const {
    const QPointF a = arenaPoint(pos);
    // Rails are the outer 5% of the width and goal bars the outer 2% of the height, the same bands
    // paintEvent draws.
    return a.x() < 0.05 || a.x() > 0.95 || a.y() < 0.02 || a.y() > 0.98;
}

DuelTapResult DuelGameView::pointerDown(QPointF pos) {
    if (m_rally.isOver() || isOnFrame(pos))
        return DuelTapResult::ignored;
    const QPointF a = arenaPoint(pos);
    // The upper half strikes for side a and the lower for side b; a point exactly on the centre
    // line goes to b.
    const DuelSide side = a.y() < 0.5 ? DuelSide::a : DuelSide::b;
    const std::int64_t bursts = m_rally.burst().count;
    const DuelTapResult result = m_rally.tapDown(side, a.x(), a.y(), m_clock.monotonicMs());
    // Only a miss or a strike gives feedback; any other result is silent.
    if (result == DuelTapResult::miss) {
        haptics::lightImpact();
    } else if (result == DuelTapResult::strike) {
        haptics::mediumImpact();
        fireAndForget(m_audio.playDuelHit(), "DuelHit");
    }
    afterChange(bursts);
    return result;
}

bool DuelGameView::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate: {
            auto* touch = static_cast<QTouchEvent*>(event);
            // Each finger that lands strikes for its own half, several at once.
            for (const QEventPoint& point : touch->points()) {
                // Only newly pressed points strike; fingers already down that move or lift do
                // nothing.
                if (point.state() == QEventPoint::Pressed)
                    pointerDown(point.position());
            }
            // Accepting the touch sequence keeps Qt from synthesising a mouse press from it, so
            // one tap does not strike twice through mousePressEvent.
            event->accept();
            return true;
        }
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
    }
}

void DuelGameView::mousePressEvent(QMouseEvent* event) {
    // Other buttons are accepted but strike nothing.
    if (event->button() == Qt::LeftButton)
        pointerDown(event->position());
    event->accept();
}

void DuelGameView::resizeEvent(QResizeEvent* event) {
    // A new size invalidates the cached arena; -1 can never equal an intensity in 0..1, so the
    // next paint rebuilds it.
    m_arenaCache = QPixmap();
    m_cachedIntensity = -1;
    QWidget::resizeEvent(event);
}

void DuelGameView::paintArena(QPainter& p, double intensity) {
    // The layer is rebuilt only on resize or when intensity changes, which happens at most once
    // per hit until 14 hits.
    if (m_arenaCache.isNull() || m_cachedIntensity != intensity) {
        const double dpr = devicePixelRatioF();
        // Sized in device pixels with the ratio set, so the thin lines stay sharp on high-density
        // screens.
        m_arenaCache = QPixmap((QSizeF(size()) * dpr).toSize());
        m_arenaCache.setDevicePixelRatio(dpr);
        m_arenaCache.fill(Qt::transparent);
        m_cachedIntensity = intensity;
        QPainter c(&m_arenaCache);
        c.setRenderHint(QPainter::Antialiasing);
        const double w = width();
        const double h = height();
        c.setPen(QPen(white(0.035 + 0.025 * intensity), 1));
        // Seven vertical lines split the field between the rails into eight columns; eleven
        // horizontal lines below split the height into twelve rows.
        for (int k = 1; k <= 7; ++k) {
            const double x = 0.05 * w + k * (0.9 * w) / 8;
            c.drawLine(QPointF(x, 0), QPointF(x, h));
        }
        for (int k = 1; k <= 11; ++k) {
            const double y = k * h / 12;
            c.drawLine(QPointF(0.05 * w, y), QPointF(0.95 * w, y));
        }
        const double radius = std::min(w, h) * (0.18 + 0.05 * intensity);
        QRadialGradient glow(QPointF(w / 2, h / 2), radius);
        glow.setColorAt(0, white(0.06 + 0.06 * intensity));
        glow.setColorAt(1, Qt::transparent);
        c.setPen(Qt::NoPen);
        c.setBrush(glow);
        c.drawEllipse(QPointF(w / 2, h / 2), radius, radius);
        // Blurred rails: a few widening strokes of falling opacity.
        const double railWidth = 2 + 2 * intensity;
        // Widest and faintest stroke first: at intensity 0 the widths are 11, 8, 5 and 2 with
        // opacities 0.02, about 0.027, 0.04 and 0.08.
        for (int pass = 3; pass >= 0; --pass) {
            const double spread = railWidth + pass * 3.0;
            const double opacity = (0.08 + 0.1 * intensity) / (1.0 + pass);
            c.setPen(QPen(white(opacity), spread));
            c.drawLine(QPointF(0.05 * w, 0), QPointF(0.05 * w, h));
            c.drawLine(QPointF(0.95 * w, 0), QPointF(0.95 * w, h));
        }
    }
    p.drawPixmap(0, 0, m_arenaCache);
}

void DuelGameView::paintBanner(QPainter& p, DuelSide side) {
    const bool top = side == DuelSide::a;
    const bool stunned = m_rally.isStunned(side, m_clock.monotonicMs());
    // The animated stun value fades the accent from the side's colour to amber instead of
    // switching at once.
    const double stun = (top ? m_stunA : m_stunB)->value();
    const QColor accent =
        lerpColor(color(top ? lightBlueAccent : pinkAccent), color(amberAccent), stun);
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    const QFontMetricsF fm(font);
    // The pill stays at most 420 px and leaves 18 px on each side; the text gets what remains
    // after 28 px padding, the icon and an 8 px gap, but never under 20 px.
    const double maxWidth = std::min(420.0, width() - 36.0);
    const double iconSize = 18;
    const double textRoom = std::max(20.0, maxWidth - 28 - iconSize - 8);
    // Elided after a whole character: long, emoji and right-to-left names stay whole.
    const QString text = elideCharacters(bannerText(side), fm, textRoom);
    const double pillWidth = std::min(maxWidth, fm.horizontalAdvance(text) + 28 + iconSize + 8);
    const double pillHeight = 36;
    // Side a's banner sits at the top and side b's at the bottom, 18 px from the edge.
    const double y = top ? 18 : height() - 18 - pillHeight;
    const QRectF pill((width() - pillWidth) / 2, y, pillWidth, pillHeight);
    p.setPen(QPen(withOpacity(accent, 0.7), 1.5));
    p.setBrush(QColor(0, 0, 0, 150));
    p.drawRoundedRect(pill, pillHeight / 2, pillHeight / 2);
    p.setPen(accent);
    p.setFont(iconFont(static_cast<int>(iconSize)));
    const QRectF iconBox(pill.left() + 14, pill.top(), iconSize, pillHeight);
    p.drawText(iconBox, Qt::AlignCenter,
               iconText(stunned ? duel_icons::flashOff : duel_icons::shield));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(iconBox.right() + 8, pill.top(), textRoom, pillHeight),
               Qt::AlignVCenter | Qt::AlignLeft, text);
}

void DuelGameView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // Intensity reaches 1 at 14 hits, e.g. 7 hits give 0.5; it brightens the grid, glow, rails and
    // rally label.
    const double intensity = std::clamp(m_rally.hits() / 14.0, 0.0, 1.0);

    // This opaque fill of the whole rect is what lets the view skip Qt's background clearing.
    p.fillRect(rect(), QColor(0x0A, 0x0A, 0x12));
    QLinearGradient topZone(0, 0, 0, h / 2);
    topZone.setColorAt(0, color(blue900, 0.5));
    topZone.setColorAt(1, color(blue800, 0.5));
    p.fillRect(QRectF(0, 0, w, h / 2), topZone);
    QLinearGradient bottomZone(0, h / 2, 0, h);
    bottomZone.setColorAt(0, color(red800, 0.5));
    bottomZone.setColorAt(1, color(red900, 0.5));
    p.fillRect(QRectF(0, h / 2, w, h / 2), bottomZone);

    // The banners belong to the halves: the puck passes over them.
    paintBanner(p, DuelSide::a);
    paintBanner(p, DuelSide::b);
    paintArena(p, intensity);

    // Trail, pink in the lower half, cyan in the upper.
    const auto& trail = m_rally.trail();
    const std::size_t n = trail.size();
    // The whole trail takes the colour of the half the puck is in now.
    const QColor trailColor = color(m_rally.y() >= 0.5 ? pinkAccent : cyanAccent);
    for (std::size_t k = 1; k < n; ++k) {
        // Later segments are more opaque and wider: with n = 10 the first has alpha 0.03 and the
        // last 0.27.
        const double t = static_cast<double>(k) / static_cast<double>(n);
        QColor c = trailColor;
        c.setAlphaF(static_cast<float>(0.3 * t));
        p.setPen(QPen(c, (0.1 + 0.22 * t) * m_rally.puckSize(), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(trail[k - 1].x * w, trail[k - 1].y * h),
                   QPointF(trail[k].x * w, trail[k].y * h));
    }

    // Side rails and goal bars.
    p.setPen(Qt::NoPen);
    p.setBrush(white(0.05));
    p.drawRect(QRectF(0, 0, 0.05 * w, h));
    p.drawRect(QRectF(0.95 * w, 0, 0.05 * w, h));
    const QRectF topGoal(0.05 * w, 0, 0.9 * w, 0.02 * h);
    const QRectF bottomGoal(0.05 * w, 0.98 * h, 0.9 * w, 0.02 * h);
    // Two glow layers under each goal bar, 12 px deep at 0.1 opacity and 6 px deep at 0.15, so the
    // glow thickens near the bar.
    for (int pass = 2; pass >= 1; --pass) {
        p.setBrush(color(blue500, 0.3 / (pass + 1)));
        p.drawRect(topGoal.adjusted(0, 0, 0, pass * 6));
        p.setBrush(color(red500, 0.3 / (pass + 1)));
        p.drawRect(bottomGoal.adjusted(0, -pass * 6, 0, 0));
    }
    p.setBrush(color(blue300, 0.4));
    p.drawRect(topGoal);
    p.setBrush(color(red300, 0.4));
    p.drawRect(bottomGoal);

    // Centre line and circle.
    const double dash = 0.9 * w / 40;
    const double gap = (0.9 * w - 20 * dash) / 19;
    p.setBrush(white(0.2));
    for (int i = 0; i < 20; ++i)
        p.drawRect(QRectF(0.05 * w + i * (dash + gap), h / 2, dash, 1));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(white(0.1), 1));
    p.drawEllipse(QPointF(w / 2, h / 2), 30, 30);

    // Puck.
    const double size = m_shownPuckSize;
    const QPointF centre(m_rally.x() * w, m_rally.y() * h);
    const QColor glowColor = m_rally.y() >= 0.5 ? color(red500) : color(blue500);
    // Gradient and halo share one radius of 1.45 times the size; the colour holds solid to 35% of
    // it, then fades out at the edge.
    QRadialGradient glow(centre, size / 2 + 0.15 * size + 0.8 * size);
    glow.setColorAt(0.35, withOpacity(glowColor, 0.55));
    glow.setColorAt(1, Qt::transparent);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, size / 2 + 0.95 * size, size / 2 + 0.95 * size);
    QRadialGradient fill(centre, size / 2);
    fill.setColorAt(0, Qt::white);
    fill.setColorAt(1, QColor::fromRgba(0xFFD9F7FF));
    p.setBrush(fill);
    p.setPen(QPen(white(0.9), 2));
    p.drawEllipse(centre, size / 2, size / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, 0.16 * size, 0.16 * size);

    // Rally label on the centre line.
    QFont label = font();
    label.setPixelSize(11);
    label.setWeight(QFont::Black);
    label.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(label);
    const QFontMetricsF lm(label);
    const QString rally = rallyLabel();
    // A 22 px pill, text width plus 20 wide, centred on the middle of the view.
    const QRectF pill = QRectF(0, 0, lm.horizontalAdvance(rally) + 20, 22)
                            .translated(w / 2 - (lm.horizontalAdvance(rally) + 20) / 2, h / 2 - 11);
    p.setBrush(QColor(0, 0, 0, 170));
    p.setPen(QPen(white(0.16 + 0.34 * intensity), 1));
    p.drawRoundedRect(pill, 11, 11);
    p.setPen(white(0.55 + 0.35 * intensity));
    p.drawText(pill, Qt::AlignCenter, rally);

    // The hint shows only before the first hit, 34 px below the centre line.
    if (m_rally.hits() == 0) {
        const QString hint = QStringLiteral("TAP BEHIND THE PUCK TO STRIKE");
        const QRectF hintPill =
            QRectF(0, 0, lm.horizontalAdvance(hint) + 24, 24)
                .translated(w / 2 - (lm.horizontalAdvance(hint) + 24) / 2, h / 2 + 34 - 12);
        p.setBrush(QColor(0, 0, 0, 150));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(hintPill, 12, 12);
        p.setPen(white(0.75));
        p.drawText(hintPill, Qt::AlignCenter, hint);
    }
}

}  // namespace vaylo
