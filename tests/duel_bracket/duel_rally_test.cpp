#include "app/game/duel_rally.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vaylo {
namespace {

// A rally whose puck sits at (x, y) and stands still, started at time 0.
DuelRally stillRally(double x = 0.5, double y = 0.5) {
    SeededRandom random(7);
    DuelRally rally(random, 0);
    rally.setPuck(x, y, 0, 0);
    return rally;
}

TEST(DuelRally, ServeIsSlowAndNearlyStraightForEverySeed) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        SeededRandom random(seed);
        DuelRally rally(random, 0);
        EXPECT_NEAR(std::hypot(rally.velocityX(), rally.velocityY()), 0.35, 1e-12) << seed;
        const double angle = std::atan2(std::abs(rally.velocityX()), std::abs(rally.velocityY()));
        EXPECT_LE(angle, 0.3 + 1e-12) << seed;
        EXPECT_EQ(rally.hits(), 0);
        EXPECT_EQ(rally.puckSize(), 28);
    }
}

TEST(DuelRally, StrikeSpeedAndPuckSizeCaps) {
    EXPECT_DOUBLE_EQ(DuelRally::strikeSpeed(0), 0.35);
    EXPECT_NEAR(DuelRally::strikeSpeed(20), 0.35 * std::pow(1.08, 20), 1e-12);
    EXPECT_NEAR(DuelRally::strikeSpeed(20), 1.631, 1e-3);
    EXPECT_DOUBLE_EQ(DuelRally::strikeSpeed(21), 1.7);
    EXPECT_DOUBLE_EQ(DuelRally::strikeSpeed(60), 1.7);

    // Strikes alternate between the sides from the shared band, 400 ms apart.
    DuelRally rally = stillRally();
    std::int64_t now = 0;
    for (int strike = 1; strike <= 23; ++strike) {
        rally.setPuck(0.5, 0.5, 0, 0);
        const DuelSide side = strike % 2 ? DuelSide::a : DuelSide::b;
        ASSERT_EQ(rally.tapDown(side, 0.5, strike % 2 ? 0.45 : 0.55, now), DuelTapResult::strike)
            << strike;
        EXPECT_EQ(rally.puckSize(), std::min(28.0 + strike, 50.0)) << strike;
        now += 400;
    }
    EXPECT_EQ(rally.hits(), 23);
    EXPECT_EQ(rally.puckSize(), 50);  // reached at the 22nd strike and held
}

struct TapCase {
    const char* name;
    DuelSide side;
    double puckY;
    double tx, ty;
    DuelTapResult expected;
};

TEST(DuelRally, TapOutcomes) {
    const TapCase cases[] = {
        {"exactly at reach strikes", DuelSide::a, 0.5, 0.5, 0.25, DuelTapResult::strike},
        {"just beyond reach misses", DuelSide::a, 0.5, 0.5, 0.2499, DuelTapResult::miss},
        {"A may not strike below 0.55", DuelSide::a, 0.56, 0.5, 0.5, DuelTapResult::ignored},
        {"A may strike at 0.55", DuelSide::a, 0.55, 0.5, 0.5, DuelTapResult::strike},
        {"B may not strike above 0.45", DuelSide::b, 0.44, 0.5, 0.5, DuelTapResult::ignored},
        {"B may strike at 0.45", DuelSide::b, 0.45, 0.5, 0.5, DuelTapResult::strike},
    };
    for (const TapCase& c : cases) {
        DuelRally rally = stillRally(0.5, c.puckY);
        const std::int64_t bursts = rally.burst().count;
        EXPECT_EQ(rally.tapDown(c.side, c.tx, c.ty, 1000), c.expected) << c.name;
        // An ignored tap leaves no trace: no stun, no burst.
        if (c.expected == DuelTapResult::ignored) {
            EXPECT_EQ(rally.burst().count, bursts) << c.name;
            EXPECT_FALSE(rally.isStunned(c.side, 1000)) << c.name;
        }
    }
}

TEST(DuelRally, StrikeDirectionsTowardTheRival) {
    // A dead-centre tap goes straight at the rival's goal at the strike speed.
    DuelRally a = stillRally();
    ASSERT_EQ(a.tapDown(DuelSide::a, 0.5, 0.505, 0), DuelTapResult::strike);
    EXPECT_DOUBLE_EQ(a.velocityX(), 0);
    EXPECT_DOUBLE_EQ(a.velocityY(), DuelRally::strikeSpeed(1));
    DuelRally b = stillRally();
    ASSERT_EQ(b.tapDown(DuelSide::b, 0.5, 0.495, 0), DuelTapResult::strike);
    EXPECT_DOUBLE_EQ(b.velocityY(), -DuelRally::strikeSpeed(1));

    // A nearly horizontal strike is bent toward the rival: its speed exceeds the strike speed.
    DuelRally flat = stillRally();
    ASSERT_EQ(flat.tapDown(DuelSide::a, 0.4, 0.5, 0), DuelTapResult::strike);
    const double speed = DuelRally::strikeSpeed(1);
    EXPECT_DOUBLE_EQ(flat.velocityX(), speed);
    EXPECT_DOUBLE_EQ(flat.velocityY(), speed / 2);
    EXPECT_GT(std::hypot(flat.velocityX(), flat.velocityY()), speed);

    // A steep shot toward one's own goal keeps its direction.
    DuelRally own = stillRally();
    ASSERT_EQ(own.tapDown(DuelSide::a, 0.5, 0.6, 0), DuelTapResult::strike);
    EXPECT_LT(own.velocityY(), 0);
}

TEST(DuelRally, CooldownAndStun) {
    DuelRally rally = stillRally();
    ASSERT_EQ(rally.tapDown(DuelSide::a, 0.5, 0.45, 1000), DuelTapResult::strike);
    rally.setPuck(0.5, 0.5, 0, 0);
    EXPECT_EQ(rally.tapDown(DuelSide::a, 0.5, 0.45, 1399), DuelTapResult::ignored);
    // The other side is not held back by A's strike.
    EXPECT_EQ(rally.tapDown(DuelSide::b, 0.5, 0.55, 1001), DuelTapResult::strike);
    rally.setPuck(0.5, 0.5, 0, 0);
    EXPECT_EQ(rally.tapDown(DuelSide::a, 0.5, 0.45, 1400), DuelTapResult::strike);

    // A miss stuns for 600 ms and does not start the strike wait.
    DuelRally missed = stillRally();
    ASSERT_EQ(missed.tapDown(DuelSide::b, 0.9, 0.9, 5000), DuelTapResult::miss);
    EXPECT_TRUE(missed.isStunned(DuelSide::b, 5599));
    EXPECT_EQ(missed.tapDown(DuelSide::b, 0.5, 0.55, 5599), DuelTapResult::ignored);
    EXPECT_FALSE(missed.isStunned(DuelSide::b, 5600));
    EXPECT_EQ(missed.tapDown(DuelSide::b, 0.5, 0.55, 5600), DuelTapResult::strike);
    EXPECT_FALSE(missed.isStunned(DuelSide::a, 5000));
}

TEST(DuelRally, FramesAreClampedSubsteppedAndSpeedUp) {
    // A long gap advances at most 0.05 s.
    SeededRandom random(1);
    DuelRally slow(random, 0);
    slow.setPuck(0.5, 0.3, 0, 0.1);
    slow.tick(2000);  // 2 s late: one clamped step of 0.05 s at factor 1.1
    EXPECT_NEAR(slow.y(), 0.3 + 0.1 * 0.05 * 1.1, 1e-12);

    // After 10 s of play the puck covers 1.5 times its velocity's path.
    DuelRally late(random, 0);
    late.setPuck(0.5, 0.3, 0, 0.2);
    late.tick(10000 - 50);
    late.setPuck(0.5, 0.3, 0, 0.2);
    late.tick(10000 - 34);
    EXPECT_NEAR(late.y() - 0.3, 0.2 * 0.016 * DuelRally::speedFactor(10000 - 34), 1e-12);
    EXPECT_NEAR(DuelRally::speedFactor(10000), 1.5, 1e-12);
}

TEST(DuelRally, WallsBounceWithBursts) {
    SeededRandom random(3);
    DuelRally rally(random, 0);
    // One substep of 8 ms crosses each wall.
    rally.setPuck(0.095, 0.5, -1.0, 0);
    rally.tick(8);
    EXPECT_DOUBLE_EQ(rally.x(), 0.09);
    EXPECT_GT(rally.velocityX(), 0);
    EXPECT_EQ(rally.burst().kind, DuelBurstKind::leftWall);
    EXPECT_DOUBLE_EQ(rally.burst().alignX, -0.9);

    rally.setPuck(0.905, 0.25, 1.0, 0);
    rally.tick(16);
    EXPECT_DOUBLE_EQ(rally.x(), DuelRally::kRightBound);
    EXPECT_LT(DuelRally::kRightBound, 0.91);
    EXPECT_LT(rally.velocityX(), 0);
    EXPECT_EQ(rally.burst().kind, DuelBurstKind::rightWall);
    EXPECT_DOUBLE_EQ(rally.burst().alignY, -0.5);
}

TEST(DuelRally, GoalDecidesBySideAndEndsTheRally) {
    struct Case {
        double y, vy;
        bool firstWon;
    };
    for (const Case& c : {Case{0.97, 1.0, true}, Case{0.03, -1.0, false}}) {
        SeededRandom random(5);
        DuelRally rally(random, 0);
        rally.setPuck(0.5, c.y, 0, c.vy);
        rally.tick(1234);
        ASSERT_TRUE(rally.isOver());
        EXPECT_EQ(rally.firstOptionWon(), c.firstWon);
        EXPECT_DOUBLE_EQ(rally.durationSeconds(), 1.234);
        // Nothing moves or strikes afterwards.
        const double y = rally.y();
        rally.tick(1300);
        EXPECT_EQ(rally.y(), y);
        EXPECT_EQ(rally.tapDown(DuelSide::a, rally.x(), rally.y(), 2000), DuelTapResult::ignored);
    }
}

TEST(DuelRally, TrailKeepsTheLastSixteenCentres) {
    DuelRally rally = stillRally();
    rally.setPuck(0.5, 0.5, 0.01, 0);
    for (int frame = 1; frame <= 20; ++frame)
        rally.tick(frame * 16);
    ASSERT_EQ(rally.trail().size(), 16u);
    EXPECT_LT(rally.trail().front().x, rally.trail().back().x);  // oldest first
}

}  // namespace
}  // namespace vaylo
