#include "app/tactile/gesture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vaylo {
namespace {

using std::chrono::microseconds;

GestureSample at(double x, double y, long long micros) {
    return {{x, y}, microseconds(micros)};
}

GestureTrace trace(std::vector<GestureSample> samples, GestureSize size = {400, 300},
                   double minDimension = 66, GestureKind kind = GestureKind::drag) {
    return {kind, size, minDimension, std::move(samples)};
}

TEST(GestureTrace, TooFewSamplesResolveToTheTapConstant) {
    const GestureStrength tap{GestureKind::tap, GestureTier::tap, 0.08, 0.0, {0.0, -1.0}};
    EXPECT_EQ(GestureStrength::tap(), tap);
    EXPECT_EQ(trace({}).resolve(), tap);
    EXPECT_EQ(trace({at(10, 10, 0)}).resolve(), tap);
    EXPECT_EQ(trace({at(10, 10, 0)}).resolveTail(microseconds(1000)), tap);
}

TEST(GestureTrace, ResolvesSpeedStrengthAndTier) {
    struct Case {
        const char* what;
        GestureTrace trace;
        double speed;
        double strength;
        GestureTier tier;
    };
    const Case cases[] = {
        // One reference length (the shorter side, 300) in one second.
        {"unit speed", trace({at(0, 300, 0), at(0, 0, 1000000)}), 1.0, 0.33191, GestureTier::soft},
        // minDimension 200 lifts the reference length to 400.
        {"floored reference", trace({at(0, 400, 0), at(0, 0, 1000000)}, {400, 300}, 200), 1.0,
         0.33191, GestureTier::soft},
        {"too slow", trace({at(0, 30, 0), at(0, 0, 1000000)}), 0.1, 0.0, GestureTier::tap},
        {"fast", trace({at(0, 900, 0), at(0, 0, 1000000)}), 3.0, 1.0, GestureTier::hard},
        // Samples in between are ignored: only the first and last count.
        {"middle ignored", trace({at(0, 300, 0), at(5000, 5000, 10), at(0, 0, 1000000)}), 1.0,
         0.33191, GestureTier::soft},
    };
    for (const auto& c : cases) {
        const auto s = c.trace.resolve();
        EXPECT_NEAR(s.speed, c.speed, 1e-9) << c.what;
        EXPECT_NEAR(s.strength, c.strength, 1e-5) << c.what;
        EXPECT_EQ(s.tier, c.tier) << c.what;
        EXPECT_EQ(s.kind, GestureKind::flick) << c.what;
    }
}

TEST(GestureTrace, TierBoundsAreInclusiveBelow) {
    const std::pair<double, GestureTier> cases[] = {
        {0.0, GestureTier::tap},     {0.1599, GestureTier::tap},  {0.16, GestureTier::soft},
        {0.4199, GestureTier::soft}, {0.42, GestureTier::medium}, {0.7399, GestureTier::medium},
        {0.74, GestureTier::hard},   {1.0, GestureTier::hard},
    };
    for (const auto& [strength, tier] : cases) {
        EXPECT_EQ(gestureTierFor(strength), tier) << strength;
    }
}

TEST(GestureTrace, DegenerateTracesStayFinite) {
    // Same instant: timed as 1/240 s. 3 px on a 300 px reference: 0.01 * 240 = 2.4 -> strength 1.
    const auto instant = trace({at(0, 3, 500), at(0, 0, 500)}).resolve();
    EXPECT_NEAR(instant.speed, 2.4, 1e-9);
    EXPECT_NEAR(instant.strength, 1.0, 1e-12);
    // No travel points up; a tap-tier strength from two samples is still a flick.
    const auto still = trace({at(5, 5, 0), at(5, 5, 200000)}).resolve();
    EXPECT_EQ(still.direction, (GesturePoint{0.0, -1.0}));
    EXPECT_EQ(still.tier, GestureTier::tap);
    EXPECT_EQ(still.kind, GestureKind::flick);
    // A surface of no size and no travel has no speed rather than NaN.
    const auto empty = trace({at(0, 0, 0), at(0, 0, 1000)}, {0, 0}, 0).resolve();
    EXPECT_EQ(empty.speed, 0.0);
    EXPECT_EQ(empty.strength, 0.0);
    // Direction is the unit travel vector.
    const auto diagonal = trace({at(0, 0, 0), at(30, -40, 100000)}).resolve();
    EXPECT_NEAR(diagonal.direction.x, 0.6, 1e-12);
    EXPECT_NEAR(diagonal.direction.y, -0.8, 1e-12);
}

TEST(GestureTrace, TailResolvesOnlyTheWindow) {
    // A slow start then a quick final flick: the tail sees only the flick.
    const auto t =
        trace({at(0, 600, 0), at(0, 590, 900000), at(0, 500, 950000), at(0, 200, 1000000)});
    const auto tail = t.resolveTail(microseconds(100000));
    EXPECT_NEAR(tail.speed, 390.0 / 300.0 / 0.1, 1e-9);
    // A window that keeps only the last sample resolves the whole trace instead.
    EXPECT_EQ(t.resolveTail(microseconds(10000)), t.resolve());
    // The sample exactly at the cutoff is kept.
    const auto edge = t.resolveTail(microseconds(50000));
    EXPECT_NEAR(edge.speed, 300.0 / 300.0 / 0.05, 1e-9);
}

TEST(GestureEnums, PrintWithTheirTypeName) {
    EXPECT_EQ(toString(GestureKind::flick), "GestureKind.flick");
    EXPECT_EQ(toString(GestureTier::medium), "GestureTier.medium");
}

}  // namespace
}  // namespace vaylo
