/*
 * Tests the toss gesture in two layers: DiceRoll3dResponse's pure helpers, which map a toss's
 * speed and drag to an energy and pick a unit direction, and DiceTossInput, which turns pointer
 * down, move, up and cancel events into DiceTossEffect values for the stage. The fixture sets a
 * 400 x 300 arena before each test. Events are built by at() with explicit timestamps, and each
 * test checks the pickup action, the resolved toss gesture, the live power and its badge text.
 */
#include "app/screens/dice/dice_toss_input.h"
#include "app/tactile/dice_roll3d_response.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vaylo {
namespace {

using Pickup = DiceTossEffect::Pickup;
using namespace std::chrono_literals;

// Builds a pointer event with id 1 unless given; the two flags are the defaults that the
// right-button case below overrides with isMouse and primaryButton.
DiceTossPointerEvent at(double x, double y, std::chrono::milliseconds t, std::int64_t id = 1) {
    return {id, false, true, {x, y}, t};
}

// Speed is in arena sides per second and drag a fraction of the shorter side. At rest the energy
// is 0.18, and a drag of 0.05 does not lift it. Drag 0.265 and speed 0.725 both give 0.7286, drag
// 0.48 or speed 1.35 reaches 1.0, and larger inputs stay at 1.0. NaN or infinite inputs fall back
// to 0.18.
TEST(DiceRoll3dResponse, EnergyFromTossFollowsTheCurve) {
    struct Row {
        double speed, drag, energy;
    };
    const Row rows[] = {
        {0, 0, 0.18},       {0, 0.05, 0.18},   {0, 0.265, 0.7286}, {0.725, 0, 0.7286},
        {0.3, 0.1, 0.3533}, {0.5, 0.2, 0.572}, {0.2, 0.3, 0.802},  {0, 0.48, 1.0},
        {1.35, 0, 1.0},     {5.0, 3.0, 1.0},   {NAN, 0.3, 0.18},   {0.5, INFINITY, 0.18},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(DiceRoll3dResponse::energyFromToss(row.speed, row.drag), row.energy, 5e-4)
            << "speed " << row.speed << " drag " << row.drag;
    }
    // The tier and badge limits with no speed.
    EXPECT_NEAR(DiceRoll3dResponse::energyFromToss(0, 0.1285), 0.38, 2e-3);
    EXPECT_NEAR(DiceRoll3dResponse::energyFromToss(0, 0.2438), 0.68, 2e-3);
    EXPECT_NEAR(DiceRoll3dResponse::energyFromToss(0, 0.3093), 0.82, 2e-3);
}

// The drag (3,4) normalises to (0.6,0.8). A drag of 0.5 or a NaN drag falls back to the tail,
// normalised. When both are unusable, tiny or infinite, the direction is straight up, (0,-1).
TEST(DiceRoll3dResponse, TossDirectionPrefersTheDragThenTheTail) {
    const GesturePoint a = DiceRoll3dResponse::tossDirection({3, 4}, {1, 0});
    EXPECT_NEAR(a.x, 0.6, 1e-12);
    EXPECT_NEAR(a.y, 0.8, 1e-12);
    const GesturePoint b = DiceRoll3dResponse::tossDirection({0.5, 0}, {0, 2});
    EXPECT_EQ(b, (GesturePoint{0, 1}));
    const GesturePoint c = DiceRoll3dResponse::tossDirection({NAN, 1}, {-3, 0});
    EXPECT_EQ(c, (GesturePoint{-1, 0}));
    EXPECT_EQ(DiceRoll3dResponse::tossDirection({0, 0}, {0.01, 0.01}), (GesturePoint{0, -1}));
    EXPECT_EQ(DiceRoll3dResponse::tossDirection({0, 0}, {INFINITY, 0}), (GesturePoint{0, -1}));
}

class DiceTossInputTest : public ::testing::Test {
protected:
    void SetUp() override { input.setArenaSize(GestureSize{400, 300}); }
    DiceTossInput input;
};

// (200,150) is the centre of the 400 x 300 arena, so the pickup point is (0,0) and the power
// starts at the 0.18 floor. The move to (208,156) is exactly 10 px, so the release still gives the
// fixed tap throw.
TEST_F(DiceTossInputTest, PressWithoutTravelTossesTheTapThrow) {
    const DiceTossEffect down = input.pointerDown(at(200, 150, 1000ms), true);
    EXPECT_EQ(down.pickup, Pickup::begin);
    EXPECT_EQ(down.point, (GesturePoint{0, 0}));
    EXPECT_TRUE(down.haptic);
    EXPECT_TRUE(input.holding());
    EXPECT_DOUBLE_EQ(input.power(), 0.18);
    EXPECT_EQ(DiceTossInput::badgeText(input.power()),
              QString::fromUtf8("POWER 18% \u2014 RELEASE TO TOSS"));
    // A wobble of up to 10 px is still a tap.
    input.pointerMove(at(208, 156, 1040ms));
    const DiceTossEffect up = input.pointerUp(at(206, 150, 1100ms), true);
    EXPECT_EQ(up.pickup, Pickup::releaseForRoll);
    ASSERT_TRUE(up.toss);
    EXPECT_EQ(*up.toss, DiceTossInput::tapThrowGesture());
    EXPECT_FALSE(input.holding());
    EXPECT_FALSE(input.pointer());
}

// The 11 px excursion is past the 10 px tap limit, so the release counts as a drag even though it
// ends where it began.
TEST_F(DiceTossInputTest, GrabThatLeftAndCameBackTossesAsDragAlongTheTail) {
    input.pointerDown(at(200, 150, 0ms), true);
    input.pointerMove(at(211, 150, 300ms));
    input.pointerMove(at(200, 150, 400ms));
    const DiceTossEffect up = input.pointerUp(at(200, 150, 420ms), true);
    ASSERT_TRUE(up.toss);
    EXPECT_EQ(up.toss->kind, GestureKind::drag);
    // The drag is under 1 px, so the direction is the tail's: back to the left.
    EXPECT_NEAR(up.toss->direction.x, -1.0, 1e-9);
    EXPECT_NEAR(up.toss->direction.y, 0.0, 1e-9);
}

// 50 px is 1/6 of the 300 px side, covered in 0.05 s, which is about 3.3 sides per second, well
// above the 1.35 that saturates the energy. Strength is therefore 1.0 and the tier hard, and y
// falling gives direction up.
TEST_F(DiceTossInputTest, FastFlickIsAHardFlickWhateverItsLength) {
    input.pointerDown(at(200, 200, 0ms), true);
    input.pointerMove(at(200, 180, 20ms));
    input.pointerMove(at(200, 150, 50ms));  // 50 px in 50 ms: 3.3 sides per second
    const DiceTossEffect up = input.pointerUp(at(200, 150, 50ms), true);
    ASSERT_TRUE(up.toss);
    EXPECT_EQ(up.toss->kind, GestureKind::flick);
    EXPECT_EQ(up.toss->tier, GestureTier::hard);
    EXPECT_DOUBLE_EQ(up.toss->strength, 1.0);
    EXPECT_EQ(up.toss->direction, (GesturePoint{0, -1}));
}

TEST_F(DiceTossInputTest, SlowLongDragShowsMaxPowerBeforeRelease) {
    input.pointerDown(at(50, 150, 0ms), true);
    // 31 % of the shorter side (300) is 93 px; crawl there over two seconds.
    for (int i = 1; i <= 20; ++i)
        input.pointerMove(at(50 + i * 4.7, 150, std::chrono::milliseconds(i * 100)));
    // Twenty steps of 4.7 px reach 94 px, just past 93 px, so the power passes kMaxPowerThreshold
    // even though the speed is low.
    EXPECT_GE(input.power(), DiceTossInput::kMaxPowerThreshold);
    EXPECT_EQ(DiceTossInput::badgeText(input.power()),
              QString::fromUtf8("MAX POWER \u2014 LET IT RIP!"));
}

// The down plus 32 moves makes 33 samples against room for 32; the oldest after the start (x = 1)
// is dropped, so the start and the newest stay.
TEST_F(DiceTossInputTest, TrackKeepsItsStartAndDropsTheSecondSample) {
    input.pointerDown(at(0, 0, 0ms), true);
    for (int i = 1; i <= 32; ++i)
        input.pointerMove(at(i, 0, std::chrono::milliseconds(i)));
    ASSERT_EQ(input.samples().size(), 32u);
    EXPECT_EQ(input.samples()[0].position.x, 0);
    EXPECT_EQ(input.samples()[1].position.x, 2);  // sample 1 went when sample 32 arrived
    EXPECT_EQ(input.samples().back().position.x, 32);
}

TEST_F(DiceTossInputTest, RefusedAndCancelledGrabs) {
    // Not ready or in flight: no grab. Secondary mouse button: the camera's.
    EXPECT_EQ(input.pointerDown(at(10, 10, 0ms), false).pickup, Pickup::none);
    DiceTossPointerEvent right = at(10, 10, 0ms);
    right.isMouse = true;
    right.primaryButton = false;
    EXPECT_EQ(input.pointerDown(right, true).pickup, Pickup::none);
    EXPECT_FALSE(input.holding());

    // A second finger cancels; lifting the first afterwards does nothing.
    input.pointerDown(at(10, 10, 0ms, 1), true);
    const DiceTossEffect second = input.pointerDown(at(90, 90, 10ms, 2), true);
    // A second pointer id while holding cancels the grab rather than starting a new one.
    EXPECT_EQ(second.pickup, Pickup::cancel);
    EXPECT_FALSE(input.holding());
    // Pointer 1 is no longer tracked after the cancel, and a fresh id can grab again.
    EXPECT_EQ(input.pointerUp(at(10, 10, 20ms, 1), true).pickup, Pickup::none);
    EXPECT_EQ(input.pointerDown(at(10, 10, 30ms, 3), true).pickup, Pickup::begin);

    // Other pointers are ignored by move, up and cancel; the grab's own cancel ends it.
    EXPECT_EQ(input.pointerMove(at(50, 50, 40ms, 9)).pickup, Pickup::none);
    EXPECT_EQ(input.pointerCancel(at(50, 50, 40ms, 9)).pickup, Pickup::none);
    EXPECT_EQ(input.pointerCancel(at(50, 50, 40ms, 3)).pickup, Pickup::cancel);
    EXPECT_FALSE(input.holding());
}

// Passing false on release still lets go of the dice, but no toss is produced.
TEST_F(DiceTossInputTest, ReleaseDuringAThrowReleasesWithoutTossing) {
    input.pointerDown(at(10, 10, 0ms), true);
    input.pointerMove(at(150, 10, 100ms));
    const DiceTossEffect up = input.pointerUp(at(150, 10, 120ms), false);
    EXPECT_EQ(up.pickup, Pickup::releaseForRoll);
    EXPECT_FALSE(up.toss);
    EXPECT_FALSE(input.holding());
}

TEST(DiceTossInputGeometry, WithoutALaidOutArena) {
    DiceTossInput input;
    // Before any arena size is set, this point maps to the origin.
    EXPECT_EQ(input.normalized({120, 40}), (GesturePoint{0, 0}));
    input.pointerDown(at(0, 0, 0ms), true);
    // 500 x 500 stands in: a drag of 26.5 % of 500 px.
    EXPECT_NEAR(input.resolve({132.5, 0}).energy, 0.7286, 5e-4);
    input.setArenaSize(GestureSize{0, 0});  // sides taken as at least 1
    // A 0 x 0 arena is treated as 1 x 1: centre (0.5,0.5), offset (0,0.5) over a half side of 0.5
    // gives (0,1).
    EXPECT_EQ(input.normalized({0.5, 1}), (GesturePoint{0, 1}));
}

}  // namespace
}  // namespace vaylo
