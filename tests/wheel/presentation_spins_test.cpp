// Two thousand spins through the real spin model, controller and stage presentation (without
// rendering): whatever the slice count, gesture, frame pacing or motion setting, the slice that
// lies under the pointer's tip in the scene once the wheel rests is the winner drawn before the
// spin.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include "toolkit/core/seeded_random.h"

#include "app/widgets/wheel3d/wheel3d_stage_core.h"

using namespace vaylo;

namespace {

struct SpinResult {
    std::optional<Wheel3dSettleEvent> settle;
    int settles = 0;
};

}  // namespace

TEST(Wheel3dPresentation, TheSliceUnderThePointerAtRestIsTheDrawnWinner) {
    SeededRandom random(20261214);
    int spins = 0;
    int mismatches = 0;
    for (int round = 0; round < 2000; ++round) {
        const int n = 2 + random.nextInt(31);
        Wheel3dController controller(n);
        SpinResult result;
        Wheel3dStageParams params;
        for (int i = 0; i < n; ++i)
            params.slices.push_back(
                {"option-" + std::to_string(i), std::to_string(i), 0xFF000000u});
        const int winner = random.nextInt(n);
        params.outcome =
            Wheel3dOutcome{winner, std::to_string(winner), "wheel-" + std::to_string(round)};
        params.onSettled = [&result](const Wheel3dSettleEvent& e) {
            result.settle = e;
            ++result.settles;
        };
        Wheel3dStageCore core(controller, params);
        core.buildScene(400 + random.nextInt(800), 300 + random.nextInt(700));
        if (random.nextInt(8) == 0)
            controller.setReducedMotion(true);
        // Let the wheel wander first so every spin starts from another angle.
        controller.beginDrag();
        controller.dragByRadians((random.nextDouble() - 0.5) * 40, 0.016);
        controller.endDrag(std::nullopt, 0.0);
        for (int i = 0; i < 60 && controller.isMoving(); ++i)
            core.frame(1.0 / 60);
        result = {};

        switch (random.nextInt(3)) {
            case 0:  // a tap
                controller.flick(*params.outcome);
                break;
            case 1: {  // a drag around the rim, released fast
                const double speed = (random.nextBool() ? 1 : -1) * (3 + random.nextDouble() * 40);
                controller.beginDrag();
                for (int i = 0; i < 6; ++i)
                    controller.dragByRadians(speed * 0.016, 0.016);
                controller.endDrag(params.outcome, controller.snapshot().velocity);
                break;
            }
            default:  // the accessibility tap
                core.semanticsTap();
                break;
        }
        // Uneven frames, with an occasional stall.
        for (int frame = 0; frame < 20000 && !result.settle; ++frame) {
            double dt = 1.0 / (30 + random.nextInt(115));
            if (random.nextInt(200) == 0)
                dt = 0.25;
            core.frame(dt);
        }
        for (int frame = 0; frame < 120; ++frame)
            core.frame(1.0 / 60);
        ++spins;
        ASSERT_TRUE(result.settle.has_value()) << "round " << round;
        EXPECT_EQ(result.settles, 1);
        EXPECT_TRUE(result.settle->targeted);
        EXPECT_EQ(result.settle->outcome, *params.outcome);
        EXPECT_EQ(controller.selectedIndex(), winner);
        const int under = core.scene()->sliceUnderPointer();
        if (under != winner) {
            ++mismatches;
            ADD_FAILURE() << "round " << round << ": " << n << " slices, winner " << winner
                          << ", under the pointer " << under;
        }
        if (mismatches > 5)
            break;
    }
    EXPECT_EQ(spins, 2000);
}

TEST(Wheel3dPresentation, RestingSceneMatchesTheCameraFrameAndRestLights) {
    Wheel3dController controller(5);
    Wheel3dStageParams params;
    for (int i = 0; i < 5; ++i)
        params.slices.push_back({"option-" + std::to_string(i), "x", 0xFF000000u});
    Wheel3dStageCore core(controller, params);
    core.buildScene(800, 600);
    Wheel3dScene& scene = *core.scene();
    // The aspect band's lens and side offset, from where the whole presented wheel shows.
    const Wheel3dCameraFrame frame = *scene.cameraFrame();
    const Wheel3dCameraFrame band = Wheel3dCameraFrame::suggestedForAspect(800.0 / 600);
    EXPECT_EQ(frame.fovDegrees, band.fovDegrees);
    EXPECT_EQ(frame.cameraX, band.cameraX);
    EXPECT_EQ(frame.targetY, frame.cameraY);
    EXPECT_DOUBLE_EQ(scene.camera()->position.x, frame.cameraX);
    EXPECT_DOUBLE_EQ(scene.camera()->position.y, frame.cameraY);
    EXPECT_DOUBLE_EQ(scene.camera()->position.z, frame.cameraZ);
    EXPECT_DOUBLE_EQ(scene.ambient().intensity, 0.7);
    EXPECT_DOUBLE_EQ(scene.key().intensity, 1.24);
    EXPECT_DOUBLE_EQ(scene.rim().intensity, 0.38);
    EXPECT_EQ(scene.sliceUnderPointer(), 0);
    // Segment counts and gaps by slice count.
    const int counts[][3] = {{5, 24, 6}, {16, 32, 3}, {32, 64, 3}};
    for (const auto& c : counts) {
        EXPECT_EQ(wheel3dRimSegments(c[0]), c[1]);
        EXPECT_EQ(wheel3dSliceArcSegments(c[0]), c[2]);
    }
    for (int n = 2; n <= 32; ++n)
        EXPECT_DOUBLE_EQ(wheel3dSliceGap(n), 0.018) << n;
}
