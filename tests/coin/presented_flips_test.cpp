// Seeded flips of every strength and direction, planned by the real planner and shown by the
// coin stage, measured at every shown frame from the release on: the face at the reveal is the
// ticket's; the coin never turns or moves between two frames much beyond what its plan does
// there; its rim never dips into the floor; laid flat it neither floats, leans nor cuts into a
// launcher box.
#include "app/tactile/poses/coin_replay.h"
#include "app/tactile/poses/pose_audit.h"
#include "coin_stage_fixture.h"

#include "toolkit/core/seeded_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <numbers>
#include <sstream>

namespace vaylo {
namespace {

constexpr double kCoinSize = 2.0 * kCoinRadius;

TEST(PresentedFlips, EveryShownFrameKeepsTheRules) {
    const int flips = qEnvironmentVariableIntValue("VAYLO_PRESENTED_FLIPS") > 0
                          ? qEnvironmentVariableIntValue("VAYLO_PRESENTED_FLIPS")
                          : 300;
    test::CoinStage stage;
    PoseAuditFigures worst;
    int wrongFace = 0, turned = 0, moved = 0, sank = 0, cut = 0, floated = 0, tilted = 0;
    int onLauncher = 0;
    for (int i = 0; i < flips; ++i) {
        SeededRandom random(static_cast<std::uint64_t>(i) * 104729u + 11u);
        const bool heads = random.nextInt(2) == 0;
        const std::int64_t seed = random.nextInt(1 << 30);
        GestureStrength gesture = GestureStrength::tap();
        if (random.nextInt(4) != 0) {
            const double s = random.nextDouble();
            const double a = -std::numbers::pi / 2 + (random.nextDouble() - 0.5) * 2.0;
            gesture = {GestureKind::flick, gestureTierFor(s), s, 3 * s, {std::cos(a), std::sin(a)}};
        }
        stage.state.reducedMotion = i % 8 == 0;
        auto outcome = stage.startFlip(gesture, heads, seed, random.nextDouble());

        // The launcher's boxes count once the coin comes down on them.
        PoseAudit audit({{coinHull(), kCoinSize}});
        std::optional<PoseAudit> onTheLauncher;
        for (int frame = 0; frame < 3000 && !outcome->done; ++frame) {
            QCoreApplication::processEvents();
            stage.state.animate(1.0 / 60.0);
            const CoinPhase phase = stage.state.phase();
            const auto& replay = stage.state.replay();
            if (!replay || (phase != CoinPhase::airborne && phase != CoinPhase::stabilizing &&
                            phase != CoinPhase::revealed))
                continue;
            const auto at = stage.state.replayPosition();
            const std::vector<DiePose> planned{replay->plannedPose(at.a, at.b, at.u)};
            scene3d::Node& coin = *stage.state.coinNode();
            const scene3d::Vec3 p = coin.worldPosition();
            const scene3d::Quat q = coin.worldQuaternion();
            const std::vector<DiePose> shown{
                {physics::Vec3(p.x, p.y, p.z), physics::Quat(q.x, q.y, q.z, q.w)}};
            audit.frame(shown, planned);
            if (phase != CoinPhase::airborne && stage.state.coinOnLauncher()) {
                if (!onTheLauncher)
                    onTheLauncher.emplace(std::vector<PoseAudit::Body>{{coinHull(), kCoinSize}},
                                          coinLauncherHulls());
                onTheLauncher->frame(shown, shown);
            }
        }
        ASSERT_TRUE(outcome->done) << "flip " << i;
        const scene3d::Quat q = stage.state.coinNode()->worldQuaternion();
        const scene3d::Vec3 p = stage.state.coinNode()->worldPosition();
        const bool showsHeads = test::coinShowsHeads(stage.state);
        const std::vector<DiePose> rest{
            {physics::Vec3(p.x, p.y, p.z), physics::Quat(q.x, q.y, q.z, q.w)}};
        const std::vector<poses::Vec3d> up{{0, showsHeads ? 1.0 : -1.0, 0}};
        // At rest on the launcher the coin lies on a box, not on the floor.
        if (onTheLauncher) {
            ++onLauncher;
            onTheLauncher->rest(rest, up);
        } else {
            audit.rest(rest, up);
        }
        PoseAuditFigures f = audit.figures();
        if (onTheLauncher)
            f.merge(onTheLauncher->figures());
        wrongFace += outcome->value != std::optional<bool>(heads) || showsHeads != heads;
        turned += f.turnExcessDegrees > 30.0;
        moved += f.moveExcess > 0.25;
        sank += f.sink > 0.02;
        cut += f.obstacleOverlap > 0.02;
        floated += f.restFloat > 0.02;
        tilted += f.restTiltDegrees > 10.0;
        worst.merge(f);
    }
    std::ostringstream figures;
    figures << "coin: " << flips << " flips (" << onLauncher << " on the launcher), "
            << worst.frames << " frames; worst turn beyond plan " << worst.turnExcessDegrees
            << " deg, move beyond plan " << worst.moveExcess << ", rim under the floor "
            << worst.sink << ", into a launcher box " << worst.obstacleOverlap << ", float at rest "
            << worst.restFloat << ", tilt at rest " << worst.restTiltDegrees << " deg";
    std::cout << figures.str() << "\n";
    RecordProperty("figures", figures.str());
    EXPECT_EQ(wrongFace, 0);
    EXPECT_EQ(turned, 0);
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(sank, 0);
    EXPECT_EQ(cut, 0);
    EXPECT_EQ(floated, 0);
    EXPECT_EQ(tilted, 0);
}

}  // namespace
}  // namespace vaylo
