/*
 * Tests PointerGrab, which follows one pointer from press to release, records timed samples,
 * decides whether travel makes a drag, and turns the recent path into a toss and a gesture
 * strength. A table of GrabCase step lists is played through run, which filters foreign pointers
 * the way callers do, and each case's end state is then checked. The second test checks resolve on
 * a timed path and the limits at which throwOf switches kind and tier.
 */
#include "app/tactile/pointer_grab.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace vaylo {
namespace {

using namespace std::chrono_literals;

// One step of a grab: a press, move, release or clear by `pointer` (moves and releases of a
// pointer that does not own the grab are skipped, as the callers do).
struct GrabStep {
    // Pointer defaults to 1 and time to 0, so most steps only name their kind and position.
    enum class Kind { press, move, release, clear } kind;
    std::int64_t pointer = 1;
    GesturePoint at;
    std::chrono::milliseconds time{0};
};

struct GrabCase {
    const char* what;
    std::vector<GrabStep> steps;
    // lastPress is the result of the final press in the steps; holder is the pointer expected to
    // own the grab, or nullopt when none does.
    std::optional<PointerGrab::Press> lastPress;
    std::optional<std::int64_t> holder;
    bool dragged = false;
    // firstSample and lastSample are checked only when samples is above zero.
    std::size_t samples = 0;
    GesturePoint firstSample;
    GesturePoint lastSample;
};

// Press results are reported through lastPress because only press returns one.
void run(PointerGrab& grab, const GrabCase& c, std::optional<PointerGrab::Press>& lastPress) {
    for (const GrabStep& step : c.steps) {
        switch (step.kind) {
            case GrabStep::Kind::press:
                lastPress = grab.press(step.pointer, step.at, step.time);
                break;
            case GrabStep::Kind::move:
                if (grab.owns(step.pointer))
                    grab.move(step.at, step.time);
                break;
            case GrabStep::Kind::release:
                if (grab.owns(step.pointer))
                    grab.release(step.at, step.time);
                break;
            case GrabStep::Kind::clear:
                grab.clear();
                break;
        }
    }
}

TEST(PointerGrab, FollowsOnePointerThroughItsGrab) {
    using K = GrabStep::Kind;
    // A press and 40 moves: more points than the cap, yet the case expects exactly kMaxSamples
    // samples still starting at the press and ending at the last move.
    std::vector<GrabStep> capped{{K::press, 1, {0, 0}, 0ms}};
    for (int i = 1; i <= 40; ++i)
        capped.push_back({K::move, 1, {double(i), 0}, std::chrono::milliseconds(i)});
    // With threshold 10, a move to {6, 8} travels exactly 10 and is no drag, while {10.5, 0}
    // passes it; a release 0.4 from the last sample adds nothing, one 1.0 away adds a sample; a
    // press by a second pointer cancels the grab and clears samples, and the next press grabs
    // afresh.
    const GrabCase cases[] = {
        {"press",
         {{K::press, 1, {5, 5}, 10ms}},
         PointerGrab::Press::grabbed,
         1,
         false,
         1,
         {5, 5},
         {5, 5}},
        {"a second press ends the grab",
         {{K::press, 1, {5, 5}, 0ms}, {K::move, 1, {30, 5}, 10ms}, {K::press, 2, {50, 50}, 20ms}},
         PointerGrab::Press::cancelled,
         std::nullopt,
         false,
         0,
         {},
         {}},
        {"after a cancelling press, the next press grabs again",
         {{K::press, 1, {5, 5}, 0ms}, {K::press, 2, {50, 50}, 20ms}, {K::press, 3, {7, 7}, 30ms}},
         PointerGrab::Press::grabbed,
         3,
         false,
         1,
         {7, 7},
         {7, 7}},
        {"a foreign pointer's moves and release are not the grab's",
         {{K::press, 1, {5, 5}, 0ms},
          {K::move, 9, {80, 80}, 10ms},
          {K::release, 9, {90, 90}, 20ms}},
         PointerGrab::Press::grabbed,
         1,
         false,
         1,
         {5, 5},
         {5, 5}},
        {"travel up to the threshold is no drag",
         {{K::press, 1, {0, 0}, 0ms}, {K::move, 1, {6, 8}, 10ms}},
         PointerGrab::Press::grabbed,
         1,
         false,
         2,
         {0, 0},
         {6, 8}},
        {"travel past the threshold is a drag, and stays one coming back",
         {{K::press, 1, {0, 0}, 0ms}, {K::move, 1, {10.5, 0}, 10ms}, {K::move, 1, {0, 0}, 20ms}},
         PointerGrab::Press::grabbed,
         1,
         true,
         3,
         {0, 0},
         {0, 0}},
        {"a release in place adds no sample",
         {{K::press, 1, {0, 0}, 0ms},
          {K::move, 1, {20, 0}, 10ms},
          {K::release, 1, {20.4, 0}, 20ms}},
         PointerGrab::Press::grabbed,
         1,
         true,
         2,
         {0, 0},
         {20, 0}},
        {"a release with travel adds its sample",
         {{K::press, 1, {0, 0}, 0ms}, {K::move, 1, {20, 0}, 10ms}, {K::release, 1, {21, 0}, 20ms}},
         PointerGrab::Press::grabbed,
         1,
         true,
         3,
         {0, 0},
         {21, 0}},
        {"the sample cap keeps the press first",
         capped,
         PointerGrab::Press::grabbed,
         1,
         true,
         PointerGrab::kMaxSamples,
         {0, 0},
         {40, 0}},
        {"clear ends the grab",
         {{K::press, 1, {0, 0}, 0ms}, {K::move, 1, {20, 0}, 10ms}, {K::clear, 1, {}, 20ms}},
         PointerGrab::Press::grabbed,
         std::nullopt,
         false,
         0,
         {},
         {}},
    };
    for (const GrabCase& c : cases) {
        SCOPED_TRACE(c.what);
        PointerGrab grab({.moveThreshold = 10, .minDimensionShare = 0.14});
        std::optional<PointerGrab::Press> lastPress;
        run(grab, c, lastPress);
        EXPECT_EQ(lastPress, c.lastPress);
        EXPECT_EQ(grab.pointer(), c.holder);
        EXPECT_EQ(grab.holding(), c.holder.has_value());
        EXPECT_EQ(grab.dragged(), c.dragged);
        ASSERT_EQ(grab.samples().size(), c.samples);
        if (c.samples > 0) {
            EXPECT_EQ(grab.samples().front().position, c.firstSample);
            // Sample times are measured from the press, so the first is always zero.
            EXPECT_EQ(grab.samples().front().elapsed, std::chrono::microseconds(0));
            EXPECT_EQ(grab.samples().back().position, c.lastSample);
            EXPECT_EQ(grab.current(), c.lastSample);
        } else {
            // With no grab held, neither a current nor a start point exists.
            EXPECT_FALSE(grab.current());
            EXPECT_FALSE(grab.start());
        }
    }
}

TEST(PointerGrab, ResolvesTheTailIntoAThrow) {
    PointerGrab grab({.moveThreshold = 8, .minDimensionShare = 0.18});
    grab.press(1, {100, 300}, 1000ms);
    // An early crawl to the right falls outside the 160 ms tail; the tail goes straight up.
    grab.move({140, 300}, 1500ms);
    grab.move({140, 250}, 1550ms);
    grab.move({140, 150}, 1600ms);
    // Only samples in the last 160 ms count: from {140, 300} at 1500 ms to {140, 150} at 1600 ms,
    // so the press and the rightward crawl do not bend the direction.
    const PointerGrab::Toss toss = grab.resolve({140, 150}, {400, 300});
    EXPECT_NEAR(toss.direction.x, 0.0, 1e-12);
    EXPECT_NEAR(toss.direction.y, -1.0, 1e-12);
    // 150 px over 100 ms across a shorter side of 300: five sides per second.
    EXPECT_NEAR(toss.speed, 5.0, 1e-9);
    EXPECT_DOUBLE_EQ(toss.energy, 1.0);
    const GestureStrength hard = PointerGrab::throwOf(toss, {0, -1});
    EXPECT_EQ(hard.kind, GestureKind::flick);
    EXPECT_EQ(hard.tier, GestureTier::hard);

    // The kind and tier limits of a throw.
    struct Limit {
        double speed, energy;
        GestureKind kind;
        GestureTier tier;
    };
    // Speed 0.71 against 0.72 flips drag to flick, energy 0.37 against 0.38 lifts soft to medium,
    // 0.67 against 0.68 lifts medium to hard; at speed 0 even high energy stays a drag.
    const Limit limits[] = {
        {0.71, 0.37, GestureKind::drag, GestureTier::soft},
        {0.72, 0.38, GestureKind::flick, GestureTier::medium},
        {0.0, 0.67, GestureKind::drag, GestureTier::medium},
        {0.0, 0.68, GestureKind::drag, GestureTier::hard},
    };
    for (const Limit& l : limits) {
        const GestureStrength g = PointerGrab::throwOf(
            {.direction = {1, 0}, .energy = l.energy, .speed = l.speed}, {0.6, 0.8});
        EXPECT_EQ(g.kind, l.kind) << l.speed;
        EXPECT_EQ(g.tier, l.tier) << l.energy;
        // Strength is the toss energy, while the direction is the second argument of throwOf
        // rather than the toss's own {1, 0}.
        EXPECT_DOUBLE_EQ(g.strength, l.energy);
        EXPECT_EQ(g.direction, (GesturePoint{0.6, 0.8}));
    }
}

}  // namespace
}  // namespace vaylo
