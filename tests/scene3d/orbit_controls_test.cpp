/*
 * Exercises orbit camera controls by queuing requests (rotateUp, rotateLeft, dolly) and then
 * calling update(), after which the polar angle, azimuth, distance and camera pose are read back.
 * The tests cover clamping to polar and distance limits, damping that spreads one request over
 * many updates, and saveState/reset restoring both camera and target. A last test checks the
 * capped 3D pixel ratio.
 */
#include <gtest/gtest.h>

#include "scene3d/orbit_controls.h"
#include "scene3d/view_quality.h"

using namespace vaylo::scene3d;

namespace {

std::shared_ptr<PerspectiveCamera> cameraAt(const Vec3& p) {
    auto cam = std::make_shared<PerspectiveCamera>(52, 1, 1, 10000);
    cam->position = p;
    return cam;
}

}  // namespace

TEST(OrbitControls, ClampsPolarAngleAndDistance) {
    // The offset from the target is (0, 9.5, 17), a distance of about 19.5, which lies inside [8,
    // 48]. So only the dolly calls below reach the distance limits.
    auto cam = cameraAt({0, 10.5, 17});
    OrbitControls controls(cam);
    controls.target = {0, 1, 0};
    controls.minPolarAngle = kPi / 10;
    controls.maxPolarAngle = 1.361356816555577;
    controls.minDistance = 8;
    controls.maxDistance = 48;

    controls.rotateUp(10);  // far past straight above
    controls.update();
    EXPECT_NEAR(controls.polarAngle(), kPi / 10, 1e-9);
    controls.rotateUp(-10);  // far past the horizon
    controls.update();
    EXPECT_NEAR(controls.polarAngle(), 1.361356816555577, 1e-9);

    // Each factor overshoots a limit by far, so the expected result is the limit itself rather
    // than a scaled distance.
    controls.dolly(100);
    controls.update();
    EXPECT_NEAR(controls.distance(), 48, 1e-9);
    controls.dolly(0.001);
    controls.update();
    EXPECT_NEAR(controls.distance(), 8, 1e-9);
    // The camera keeps looking at the target.
    const Vec3 forward = cam->worldQuaternion().rotate({0, 0, -1});
    const Vec3 expected = (controls.target - cam->position).normalized();
    EXPECT_NEAR(forward.dot(expected), 1, 1e-9);
}

TEST(OrbitControls, DampingSpreadsARotationOverFrames) {
    auto cam = cameraAt({0, 0, 10});
    OrbitControls controls(cam);
    controls.enableDamping = true;
    controls.dampingFactor = 0.1;
    const double start = controls.azimuthAngle();
    controls.rotateLeft(1.0);
    controls.update();
    // First frame applies a tenth of the request...
    EXPECT_NEAR(controls.azimuthAngle() - start, -0.1, 1e-9);
    // Each update applies a tenth of what is left. After 301 updates the remainder is 0.9^301,
    // about 1.7e-14 radian, well inside 1e-6.
    for (int i = 0; i < 300; ++i)
        controls.update();
    // ...and the rest follows, converging on the full turn.
    EXPECT_NEAR(controls.azimuthAngle() - start, -1.0, 1e-6);
    EXPECT_NEAR(controls.distance(), 10, 1e-9);
}

TEST(OrbitControls, ResetReturnsToTheSavedPose) {
    auto cam = cameraAt({0, 5, 10});
    OrbitControls controls(cam);
    controls.target = {0, 1, 0};
    controls.update();
    // update() runs before saveState so the saved camera pose already faces the target set just
    // above.
    controls.saveState();
    const Vec3 saved = cam->position;
    controls.rotateLeft(0.7);
    controls.dolly(1.5);
    controls.target = {2, 0, 0};
    controls.update();
    controls.reset();
    EXPECT_NEAR((cam->position - saved).length(), 0, 1e-9);
    EXPECT_NEAR((controls.target - Vec3{0, 1, 0}).length(), 0, 1e-12);
}

TEST(ViewQuality, PixelRatioIsCappedAtTwo) {
    const std::pair<std::optional<double>, double> cases[] = {
        {1.0, 1.0},  {1.25, 1.25}, {1.5, 1.5},         {2.0, 2.0},
        {2.75, 2.0}, {3.0, 2.0},   {std::nullopt, 1.0}};
    for (const auto& [in, out] : cases)
        EXPECT_DOUBLE_EQ(capped3dPixelRatio(in), out);
    // Without an application there is no view at all.
    EXPECT_DOUBLE_EQ(capped3dPixelRatio(), 1.0);
}
