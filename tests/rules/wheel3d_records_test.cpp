/*
 * Tests the wheel's plain records. Camera frames are suggested by aspect-ratio band, and the
 * rotor's centre is projected to the screen, including the degenerate case of looking straight
 * down. Frame equality is checked against its hash, and the presentation angle for a selection is
 * normalized into (-π, π]. Outcome equality and hashing, and the text of motion phases, are
 * checked as well.
 */
#include "app/game/wheel3d_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>

namespace vaylo {
namespace {

TEST(Wheel3dCameraFrame, SuggestedFrameByAspectBand) {
    struct Case {
        double aspect;
        double fov;
        double cameraX;
        double cameraY;
        double cameraZ;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Aspects below 0.45 reuse the values for 0.45. A NaN aspect falls in the middle band, with
    // fov 35. The band with fov 35 runs up to 1.55, and 1.56 already gets fov 36.
    for (const Case& c : {
             Case{0.3, 34, 0.12, 0.42, 5.6 / 0.45},
             Case{0.45, 34, 0.12, 0.42, 5.6 / 0.45},
             Case{0.6, 34, 0.12, 0.42, 5.6 / 0.6},
             Case{0.9, 34, 0.12, 0.42, 2.21 / std::tan(0.29670597283903605)},
             Case{1.0, 35, 0.22, 0.42, 2.21 / std::tan(0.30543261909900765)},
             Case{1.55, 35, 0.22, 0.42, 2.21 / std::tan(0.30543261909900765)},
             Case{nan, 35, 0.22, 0.42, 2.21 / std::tan(0.30543261909900765)},
             Case{1.56, 36, 0.3, 0.38, 2.17 / std::tan(0.3141592653589793)},
             Case{3.0, 36, 0.3, 0.38, 2.17 / std::tan(0.3141592653589793)},
         }) {
        const Wheel3dCameraFrame frame = Wheel3dCameraFrame::suggestedForAspect(c.aspect);
        EXPECT_EQ(frame.fovDegrees, c.fov) << c.aspect;
        EXPECT_EQ(frame.cameraX, c.cameraX) << c.aspect;
        EXPECT_EQ(frame.cameraY, c.cameraY) << c.aspect;
        // The look-at height always equals the camera height.
        EXPECT_EQ(frame.targetY, c.cameraY) << c.aspect;
        EXPECT_NEAR(frame.cameraZ, c.cameraZ, 1e-12) << c.aspect;
        EXPECT_EQ(frame.targetX, 0.0);
        EXPECT_EQ(frame.targetZ, 0.0);
        EXPECT_EQ(frame.near, 0.1);
        EXPECT_EQ(frame.far, 50.0);
    }
    EXPECT_NEAR(Wheel3dCameraFrame::suggestedForAspect(0.45).cameraZ, 12.444, 1e-3);
    EXPECT_NEAR(Wheel3dCameraFrame::suggestedForAspect(0.99).cameraZ, 7.2286, 1e-3);
    EXPECT_NEAR(Wheel3dCameraFrame::suggestedForAspect(1.2).cameraZ, 7.0092, 1e-3);
    EXPECT_NEAR(Wheel3dCameraFrame::suggestedForAspect(2.0).cameraZ, 6.6786, 1e-3);
    EXPECT_EQ(Wheel3dCameraFrame::suggestedForAspect(0.3),
              Wheel3dCameraFrame::suggestedForAspect(0.45));
    EXPECT_NE(Wheel3dCameraFrame::suggestedForAspect(1.55),
              Wheel3dCameraFrame::suggestedForAspect(1.56));
}

TEST(Wheel3dCameraFrame, RotorCentreProjection) {
    // Camera and look-at point share one height, so the rotor centre projects to the exact middle
    // of a 400×300 view.
    const Wheel3dCameraFrame straight{35, 0, 0.04, 7, 0, 0.04, 0, 0.1, 50};
    const Wheel3dScreenPoint centre = straight.rotorCenterOnScreen(400, 300);
    EXPECT_NEAR(centre.x, 200, 1e-9);
    EXPECT_NEAR(centre.y, 150, 1e-9);

    // The hub lies straight below the look-at point, so it shows on the vertical centre line,
    // below the middle: 0.34 down at depth |(0.3, 0, 6.68)| under an 18 degree half-angle.
    const Wheel3dCameraFrame wide = Wheel3dCameraFrame::suggestedForAspect(2.0);
    const Wheel3dScreenPoint hub = wide.rotorCenterOnScreen(800, 400);
    EXPECT_NEAR(hub.x, 400, 1e-9);
    const double depth = std::hypot(0.3, wide.cameraZ);
    EXPECT_NEAR(hub.y, (0.5 + 0.34 / (std::tan(std::numbers::pi / 10) * depth) / 2) * 400, 1e-9);

    // Looking straight down the y axis falls back to r = (1, 0, 0).
    const Wheel3dCameraFrame top{35, 0, 5, 0, 0, 0, 0, 0.1, 50};
    const Wheel3dScreenPoint below = top.rotorCenterOnScreen(100, 100);
    EXPECT_TRUE(std::isfinite(below.x));
    EXPECT_NEAR(below.x, 50, 1e-9);
}

TEST(Wheel3dCameraFrame, EqualityUsesFiveFieldsAndHashAllNine) {
    const Wheel3dCameraFrame a{35, 0.22, 0.42, 7, 0, 0.42, 0, 0.1, 50};
    Wheel3dCameraFrame b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Wheel3dCameraFrame>{}(a), std::hash<Wheel3dCameraFrame>{}(b));
    b.cameraZ = 7.5;
    EXPECT_NE(a, b);
    Wheel3dCameraFrame c = a;
    c.far = 60;
    // The frames differ only in `far`: they still compare equal, yet their hashes differ.
    EXPECT_EQ(a, c);
    EXPECT_NE(a.hash(), c.hash());
}

TEST(Wheel3dPresentationAngle, Examples) {
    struct Case {
        int sliceIndex;
        int sliceCount;
        double angle;
        double expected;
    };
    for (const Case& c : {
             Case{0, 4, 0, 0}, Case{2, 8, -std::numbers::pi / 2, std::numbers::pi / 2},
             Case{0, 8, 0, -std::numbers::pi / 2},
             Case{1, 6, 0.5, -0.5},  // under 7 slices: back to home orientation
             Case{3, 4, 2 * std::numbers::pi * 5 + 0.25, -0.25},
             Case{2, 8, 0, 0},  // centre pi points left: offset 2pi
         }) {
        EXPECT_NEAR(wheel3dPresentationAngleForSelection(c.sliceIndex, c.sliceCount, c.angle),
                    c.expected, 1e-12)
            << c.sliceIndex << "/" << c.sliceCount << " at " << c.angle;
    }
    // Results stay in (-pi, pi].
    for (int i = 0; i < 200; ++i) {
        // Sweeps angles from -30 rad upward across 11 slices to check the range of the result.
        const double result = wheel3dPresentationAngleForSelection(i % 11, 11, i * 0.37 - 30);
        EXPECT_GT(result, -std::numbers::pi);
        EXPECT_LE(result, std::numbers::pi);
    }
}

TEST(Wheel3dRecords, OutcomeEqualityAndHash) {
    const Wheel3dOutcome a{3, std::string("Tacos"), std::string("wheel-1")};
    const Wheel3dOutcome b{3, std::string("Tacos"), std::string("wheel-2")};
    const Wheel3dOutcome c{3, std::string("Tacos"), std::string("wheel-1")};
    const Wheel3dOutcome bare{3, std::nullopt, std::nullopt};
    EXPECT_NE(a, b);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, bare);
    // a and c are equal, so the set holds a, b and bare.
    std::unordered_set<Wheel3dOutcome> set{a, b, c, bare};
    EXPECT_EQ(set.size(), 3u);
    // toString prefixes the phase name with the enum name and a dot.
    EXPECT_EQ(toString(Wheel3dMotionPhase::coasting), "Wheel3dMotionPhase.coasting");
    EXPECT_EQ(toString(Wheel3dMotionPhase::idle), "Wheel3dMotionPhase.idle");
}

}  // namespace
}  // namespace vaylo
