// The duel's one-goal air-hockey rally between two players on one screen: A defends the top
// edge, B the bottom. Positions are normalised arena coordinates (x and y from 0 to 1, y down);
// velocities are arena units per second. Time comes in from the caller as monotonic
// milliseconds, so tests play whole games in virtual time.
//
// The serve is drawn from the given generator when the rally is created. tick() moves the puck
// in substeps of at most 1/120 s, at most 0.05 s per frame, 5 % faster for every second of play;
// tapDown() strikes the puck, or stuns a side that misses it. The first goal ends the rally: the
// side that did NOT defend the crossed goal line wins (a puck out at the bottom is A's goal).
//
// Threading: any, one thread at a time. Qt-free.
#pragma once

#include "toolkit/core/seeded_random.h"

#include <cstdint>
#include <deque>
#include <optional>

namespace vaylo {

enum class DuelSide { a, b };

// What a burst overlay shows for an event: where (alignment, -1..1 on both axes) and which
// colour role.
enum class DuelBurstKind { leftWall, rightWall, miss, strikeA, strikeB };

struct DuelBurst {
    std::int64_t count = 0;  // bumped by every burst; the overlay's trigger
    double alignX = 0;
    double alignY = 0;
    DuelBurstKind kind = DuelBurstKind::leftWall;
};

enum class DuelTapResult { ignored, miss, strike };

struct DuelPoint {
    double x = 0;
    double y = 0;
};

class DuelRally {
public:
    static constexpr double kServeSpeed = 0.35;
    static constexpr double kMaxSpeed = 1.7;
    static constexpr double kSpeedGrowth = 1.08;
    static constexpr double kReach = 0.25;
    static constexpr double kLeftBound = 0.09;
    static const double kRightBound;  // the double one step below 0.91
    static constexpr double kGoalTop = 0.02;
    static constexpr double kGoalBottom = 0.98;
    static constexpr std::int64_t kStrikeCooldownMs = 400;
    static constexpr std::int64_t kStunMs = 600;
    static constexpr double kMaxFrameSeconds = 0.05;
    static constexpr double kSubstepSeconds = 1.0 / 120.0;
    static constexpr std::size_t kTrailLength = 16;
    static constexpr double kBasePuckSize = 28;
    static constexpr double kMaxPuckSize = 50;

    // Serves from the centre: speed 0.35 within 0.3 rad of straight up or down.
    DuelRally(SeededRandom& random, std::int64_t startMs);

    // One frame at `nowMs`. Does nothing once the rally is over.
    void tick(std::int64_t nowMs);
    // A tap of `side` at arena position (tx, ty).
    DuelTapResult tapDown(DuelSide side, double tx, double ty, std::int64_t nowMs);

    // The strike speed after `hits` strikes: 0.35 x 1.08^hits within 0.35..1.7.
    static double strikeSpeed(int hits);
    // The path speed factor after `elapsedMs` of play.
    static double speedFactor(std::int64_t elapsedMs);

    double x() const { return m_x; }
    double y() const { return m_y; }
    double velocityX() const { return m_vx; }
    double velocityY() const { return m_vy; }
    double puckSize() const { return m_puckSize; }
    int hits() const { return m_hits; }
    const std::deque<DuelPoint>& trail() const { return m_trail; }
    const DuelBurst& burst() const { return m_burst; }
    bool isStunned(DuelSide side, std::int64_t nowMs) const;

    bool isOver() const { return m_over; }
    // Valid once over: true when the puck left through B's (bottom) goal.
    bool firstOptionWon() const { return m_firstWon; }
    // Valid once over: whole milliseconds from the start to the goal, in seconds.
    double durationSeconds() const { return m_durationSeconds; }

    // For tests: place the puck and its velocity.
    void setPuck(double x, double y, double vx, double vy);

private:
    struct SideState {
        std::optional<std::int64_t> lastStrikeMs;
        std::int64_t stunnedUntilMs = 0;
        bool everStunned = false;
    };
    SideState& state(DuelSide side) { return side == DuelSide::a ? m_a : m_b; }
    const SideState& state(DuelSide side) const { return side == DuelSide::a ? m_a : m_b; }
    void fireBurst(double ax, double ay, DuelBurstKind kind);

    double m_x = 0.5;
    double m_y = 0.5;
    double m_vx = 0;
    double m_vy = 0;
    double m_puckSize = kBasePuckSize;
    int m_hits = 0;
    bool m_over = false;
    bool m_firstWon = false;
    double m_durationSeconds = 0;
    std::deque<DuelPoint> m_trail;
    SideState m_a;
    SideState m_b;
    std::int64_t m_startMs;
    std::int64_t m_lastTickMs;
    DuelBurst m_burst;
};

}  // namespace vaylo
