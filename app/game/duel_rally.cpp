/*
 * Simulates the two-player air-hockey rally. The constructor draws the serve, tick() moves the
 * puck in small substeps with wall bounces and a goal check, and tapDown() turns a tap into a
 * strike, a stun or nothing. Both methods share the puck's position and velocity, the hit count
 * and the burst record the overlay watches. Once a goal sets m_over, both return at once.
 */
#include "app/game/duel_rally.h"

#include <algorithm>
#include <cmath>

namespace vaylo {

// A puck clamped to this bound sits strictly below 0.91.
const double DuelRally::kRightBound = std::nextafter(0.91, 0.0);

DuelRally::DuelRally(SeededRandom& random, std::int64_t startMs)
    : m_startMs(startMs), m_lastTickMs(startMs) {
    // The angle lies within ±0.3 rad of vertical. The abs of cos keeps the vertical part
    // non-negative, so the coin alone chooses up (toward A) or down.
    const double angle = (random.nextDouble() - 0.5) * 0.6;
    const bool towardA = random.nextBool();
    m_vx = kServeSpeed * std::sin(angle);
    const double vertical = kServeSpeed * std::abs(std::cos(angle));
    m_vy = towardA ? -vertical : vertical;
}

double DuelRally::strikeSpeed(int hits) {
    // For example, 5 hits give 0.35 × 1.08^5 ≈ 0.514. From 21 hits on, the clamp holds the speed
    // at 1.7.
    return std::clamp(kServeSpeed * std::pow(kSpeedGrowth, hits), kServeSpeed, kMaxSpeed);
}

double DuelRally::speedFactor(std::int64_t elapsedMs) {
    // The factor grows linearly with time: 10 s of play gives 1 + 0.05 × 10 = 1.5.
    return 1.0 + 0.05 * static_cast<double>(elapsedMs) / 1000.0;
}

void DuelRally::fireBurst(double ax, double ay, DuelBurstKind kind) {
    ++m_burst.count;
    m_burst.alignX = ax;
    m_burst.alignY = ay;
    m_burst.kind = kind;
}

void DuelRally::tick(std::int64_t nowMs) {
    if (m_over)
        return;
    // A backwards clock gives 0 and a long stall gives at most 0.05 s, so the puck never jumps far
    // in one frame.
    const double dt =
        std::clamp(static_cast<double>(nowMs - m_lastTickMs) / 1000.0, 0.0, kMaxFrameSeconds);
    // Using max keeps the reference time from stepping back after an out-of-order timestamp.
    m_lastTickMs = std::max(m_lastTickMs, nowMs);
    const double factor = speedFactor(nowMs - m_startMs);

    // The trail takes the position before this frame's motion and keeps only the latest 16 points.
    m_trail.push_back({m_x, m_y});
    if (m_trail.size() > kTrailLength)
        m_trail.pop_front();

    double remaining = dt;
    // A full 0.05 s frame runs six substeps of 1/120 s. The loop also stops as soon as a goal ends
    // the rally.
    while (remaining > 0 && !m_over) {
        const double s = std::min(remaining, kSubstepSeconds);
        m_x += m_vx * s * factor;
        m_y += m_vy * s * factor;
        if (m_x < kLeftBound) {
            m_x = kLeftBound;
            m_vx = std::abs(m_vx);
            // The puck's y is mapped from 0..1 to the overlay's -1..1 alignment.
            fireBurst(-0.9, 2 * m_y - 1, DuelBurstKind::leftWall);
        } else if (m_x > kRightBound) {
            m_x = kRightBound;
            m_vx = -std::abs(m_vx);
            fireBurst(0.9, 2 * m_y - 1, DuelBurstKind::rightWall);
        }
        if (m_y < kGoalTop || m_y > kGoalBottom) {
            m_over = true;
            // The side is taken from where the puck left, never from the names.
            m_firstWon = m_y > kGoalBottom;
            // The duration is measured to the frame time, not to the substep in which the goal
            // happened.
            m_durationSeconds = static_cast<double>(nowMs - m_startMs) / 1000.0;
        }
        remaining -= s;
    }
}

bool DuelRally::isStunned(DuelSide side, std::int64_t nowMs) const {
    const SideState& s = state(side);
    return s.everStunned && nowMs < s.stunnedUntilMs;
}

DuelTapResult DuelRally::tapDown(DuelSide side, double tx, double ty, std::int64_t nowMs) {
    if (m_over)
        return DuelTapResult::ignored;
    SideState& s = state(side);
    // A side may strike again only 400 ms after its own last strike.
    if (s.lastStrikeMs && nowMs - *s.lastStrikeMs < kStrikeCooldownMs)
        return DuelTapResult::ignored;
    if (isStunned(side, nowMs))
        return DuelTapResult::ignored;
    const bool isA = side == DuelSide::a;
    // A may strike only while y ≤ 0.55, and B only while y ≥ 0.45. This leaves a shared band
    // around the middle.
    if (isA ? m_y > 0.55 : m_y < 0.45)
        return DuelTapResult::ignored;

    const double d = std::hypot(tx - m_x, ty - m_y);
    // A tap farther than 0.25 from the puck is a miss and locks that side out for 600 ms.
    if (d > kReach) {
        s.stunnedUntilMs = nowMs + kStunMs;
        s.everStunned = true;
        fireBurst(2 * tx - 1, 2 * ty - 1, DuelBurstKind::miss);
        return DuelTapResult::miss;
    }

    // The puck is pushed along the line from the tap to the puck. A tap within 0.01 of its centre
    // gives no usable direction, so it is sent straight toward the opponent instead.
    double ux = 0;
    double uy = isA ? 1.0 : -1.0;
    if (d >= 0.01) {
        ux = (m_x - tx) / d;
        uy = (m_y - ty) / d;
    }
    ++m_hits;
    const double speed = strikeSpeed(m_hits);
    m_vx = ux * speed;
    m_vy = uy * speed;
    // A grazing strike gets its vertical speed raised to half the strike speed, pointing away from
    // the striker's goal.
    if (std::abs(m_vy) < speed / 2)
        m_vy = isA ? speed / 2 : -speed / 2;
    // The puck grows with the hit count: 28 plus one per hit, reaching the cap of 50 at 22 hits.
    m_puckSize = std::clamp(m_hits + kBasePuckSize, kBasePuckSize, kMaxPuckSize);
    s.lastStrikeMs = nowMs;
    fireBurst(2 * tx - 1, 2 * ty - 1, isA ? DuelBurstKind::strikeA : DuelBurstKind::strikeB);
    return DuelTapResult::strike;
}

void DuelRally::setPuck(double x, double y, double vx, double vy) {
    m_x = x;
    m_y = y;
    m_vx = vx;
    m_vy = vy;
}

}  // namespace vaylo
