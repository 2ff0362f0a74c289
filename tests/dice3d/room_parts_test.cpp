// The room's parts by look, the glow ring, contact shadows and the street props' arithmetic.
#include "app/widgets/dice3d/dice3d_room.h"
#include "app/widgets/dice3d/dice_street_props.h"
#include "scene3d/camera.h"
#include "scene3d/mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace vaylo;

namespace {

// Tests the dice room builder and its pure helpers through their results alone: the room parts
// chosen by look key, the glow ring's opacity for each animation state, the skipping of motion
// frames against camera projections, contact shadow poses, and the street props' pixels and drift.
// Each test builds its own scene3d::Scene or calls a function directly, so no state carries
// between tests. The visibility test drives animateDiceRoom frame by frame and checks a
// brute-force projection against diceRoomMotionInView. Most expectations are exact constants, so a
// change to a constant in the room code must also be made here.
TEST(DiceRoom, LooksDecideGridParticlesAndProps) {
    struct Row {
        std::string look;
        bool grid;
        int particles;
        bool props;
    };
    // Each row gives a look key, whether a line mesh appears, the particle count and whether
    // street props are built. Only "midnight" expects 325 particles, and only the street_cash look
    // expects props.
    for (const auto& row : std::vector<Row>{{"volt", true, 150, false},
                                            {"neon", true, 150, false},
                                            {"midnight", false, 325, false},
                                            {"table:classic:classicWhite", false, 150, false},
                                            {"street_cash:neon:themed", false, 150, true}}) {
        SCOPED_TRACE(row.look);
        scene3d::Scene scene;
        Dice3dStageSettings settings;
        settings.lookKey = row.look;
        auto parts = buildDiceRoom(scene, settings);
        EXPECT_EQ(parts.particleCount, row.particles);
        EXPECT_EQ(parts.streetProps != nullptr, row.props);
        EXPECT_EQ(scene.findByName("dice_street_props") != nullptr, row.props);
        EXPECT_TRUE(scene.findByName("dice_room") && scene.findByName("dice_room_atmosphere"));
        bool grid = false;
        // Any Mesh drawn with the Lines primitive anywhere in the scene counts as the grid, so
        // another line mesh added to a gridless look would fail its row.
        scene.traverse([&](scene3d::Node& n) {
            if (auto* m = dynamic_cast<scene3d::Mesh*>(&n))
                grid |= m->primitive == scene3d::Mesh::Primitive::Lines;
        });
        EXPECT_EQ(grid, row.grid);
    }
}

TEST(DiceRoom, GlowRingFlickersWhilePlanningSwellsOnSettleAndRisesWithImpacts) {
    DiceRoomAnimation a;
    // A default-constructed animation yields only the base opacity of 0.22.
    EXPECT_DOUBLE_EQ(glowRingOpacity(a), 0.22);
    a.shakeEnergy = 5;  // capped contribution
    // Shake energy 5 adds 0.28 on top of the base.
    EXPECT_DOUBLE_EQ(glowRingOpacity(a), 0.22 + 0.28);
    a.shakeEnergy = 0;
    a.phase = DicePhase::settling;
    a.settleElapsed = 0.125;
    // Settling for 0.125 adds 0.34 on top of the base.
    EXPECT_NEAR(glowRingOpacity(a), 0.22 + 0.34, 1e-12);
    a.phase = DicePhase::presim;
    a.sceneClock = 0;
    // During presim with the clock at 0, the flicker adds 0.12.
    EXPECT_NEAR(glowRingOpacity(a), 0.22 + 0.12, 1e-12);
}

// Frames for the room's motion are skipped where none of it can be seen, so that answer must
// never miss what the animated room shows. The oracle plays the room through the clouds' whole
// turn (and the bills' falls) and projects every particle and bill into the camera's view.
TEST(DiceRoom, MotionInViewNeverMissesWhatTheAnimatedRoomShows) {
    // The camera orbits the target at distance 19. Elevation lifts it and heading turns it about
    // y, so heading 0 puts it on the target's +z side. At 27 degrees it sits at height 1 + 19·sin
    // 27° ≈ 9.63.
    const auto camera = [](double elevationDegrees, double headingDegrees, double targetX) {
        auto c = std::make_shared<scene3d::PerspectiveCamera>(52, 1.37, 1, 10000);
        const double e = elevationDegrees * std::numbers::pi / 180.0;
        const double h = headingDegrees * std::numbers::pi / 180.0;
        const scene3d::Vec3 target{targetX, 1.0, 0.0};
        const double d = 19.0;
        c->position = {target.x + d * std::cos(e) * std::sin(h), target.y + d * std::sin(e),
                       target.z + d * std::cos(e) * std::cos(h)};
        c->lookAt(target);
        c->updateMatrixWorld();
        return c;
    };
    // A point counts as seen only if all three NDC coordinates, depth included, lie within [-1,
    // 1].
    const auto inside = [](const scene3d::Vec3& ndc) {
        return std::abs(ndc.x) <= 1 && std::abs(ndc.y) <= 1 && std::abs(ndc.z) <= 1;
    };
    for (const std::string look :
         {"table:classic:classicWhite", "street_cash:classic:themed", "neon", "midnight"}) {
        scene3d::Scene scene;
        Dice3dStageSettings settings;
        settings.lookKey = look;
        auto parts = buildDiceRoom(scene, settings);
        int seenByOracle = 0;
        for (double elevation : {27.0, 45.0, 60.0, 72.0}) {
            for (double heading : {0.0, 90.0, 200.0}) {
                for (double targetX : {0.0, 9.0}) {
                    SCOPED_TRACE(look + " at " + std::to_string(elevation) + " degrees, heading " +
                                 std::to_string(heading) + ", x " + std::to_string(targetX));
                    const auto cam = camera(elevation, heading, targetX);
                    const scene3d::Mat4 vp = cam->projectionMatrix * cam->matrixWorldInverse;
                    bool seen = false;
                    for (double t = 0; t < 360 && !seen; t += 0.5) {
                        animateDiceRoom(parts, DiceRoomAnimation{t});
                        // World matrices must be refreshed after animating, or matrixWorld would
                        // still hold the previous frame's pose when projected.
                        scene.updateMatrixWorld();
                        for (const auto& child : parts.atmosphere->children()) {
                            // A reference dynamic_cast throws std::bad_cast if an atmosphere child
                            // is not a Mesh, which fails the test.
                            const auto& cloud = dynamic_cast<const scene3d::Mesh&>(*child);
                            const auto& p = cloud.geometry->positions;
                            // Positions are flat xyz triples. The i + 2 bound keeps a short tail
                            // from being read.
                            for (std::size_t i = 0; i + 2 < p.size() && !seen; i += 3)
                                seen = inside(vp.transformPoint(
                                    cloud.matrixWorld.transformPoint({p[i], p[i + 1], p[i + 2]})));
                        }
                        if (parts.streetProps)
                            for (const auto& bill : parts.streetProps->driftingBills)
                                seen = seen || inside(vp.transformPoint(bill->worldPosition()));
                    }
                    seenByOracle += seen;
                    // Only one direction is checked. If the oracle sees motion, the predicate must
                    // report it, but the predicate may still report motion the oracle never sees.
                    if (seen) {
                        EXPECT_TRUE(diceRoomMotionInView(parts, vp));
                    }
                }
            }
        }
        EXPECT_GT(seenByOracle, 0);  // the oracle does see the motion from somewhere
    }

    // From the throwing angle the table room's clouds drift in view; looking down on the table
    // from the rest angle none of them can.
    scene3d::Scene scene;
    Dice3dStageSettings settings;
    settings.lookKey = "table:classic:classicWhite";
    const auto parts = buildDiceRoom(scene, settings);
    // The two cameras differ only in elevation, 27 versus 60 degrees.
    const auto throwing = camera(27, 0, 0), resting = camera(60, 0, 0);
    EXPECT_TRUE(
        diceRoomMotionInView(parts, throwing->projectionMatrix * throwing->matrixWorldInverse));
    EXPECT_FALSE(
        diceRoomMotionInView(parts, resting->projectionMatrix * resting->matrixWorldInverse));
}

TEST(DiceRoom, ContactShadowFadesWithHeight) {
    const auto rest = contactShadowPose(0, 8.0, DieKind::d8);
    EXPECT_TRUE(rest.visible);
    EXPECT_DOUBLE_EQ(rest.fade, 1.0);
    // At height 0 the size is 8.0 · 0.48 · 0.72 = 2.7648.
    EXPECT_DOUBLE_EQ(rest.size, 8.0 * 0.48 * 0.72);
    EXPECT_FALSE(contactShadowPose(22, 8.0, DieKind::d6).visible);
    auto group = buildContactShadow(DieKind::d12);
    EXPECT_EQ(group->name, "d12_contact_shadow");
    EXPECT_EQ(group->children().size(), 3u);
}

TEST(StreetProps, BanknoteAndDriftArePureAndInRange) {
    const auto px = streetBanknotePixels();
    // The at() lambda reads 4 bytes per pixel with a 128-pixel row stride, so 32768 bytes hold 64
    // rows.
    ASSERT_EQ(px.size(), 32768u);
    const auto at = [&](int j, int i) {
        // The byte offset is (i·128 + j)·4, so at(64, 32) reads from offset (32·128 + 64)·4 =
        // 16640.
        const auto* p = &px[static_cast<std::size_t>((i * 128 + j) * 4)];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(0, 0), (std::array<int, 4>{202, 216, 186, 255}));
    EXPECT_EQ(at(64, 32), (std::array<int, 4>{172, 196, 156, 255}));
    EXPECT_EQ(at(10, 10), (std::array<int, 4>{66, 104, 72, 255}));

    std::set<double> heights;
    for (int i = 0; i < DiceStreetProps::kDriftingBills; ++i) {
        for (double t : {0.0, 3.3, 100.0, 12345.6}) {
            // Two calls with the same arguments must agree, which shows the pose depends only on
            // the index and the time.
            const auto a = streetDriftPose(i, t), b = streetDriftPose(i, t);
            EXPECT_EQ(a.y, b.y);
            EXPECT_GT(a.y, 0.0);
            EXPECT_LE(a.y, 20.0);
            EXPECT_LE(a.z, -17.9);
            EXPECT_GE(a.z, -30.1);
            // Its box holds the whole bill: the centre at least half a diagonal inside.
            const auto box = streetDriftBounds(i);
            // Half the diagonal of a 3.4 by 1.6 bill is 0.5·√14.12 ≈ 1.879, the farthest the bill
            // can reach from its centre in any orientation.
            const double half = 0.5 * std::hypot(3.4, 1.6);
            EXPECT_TRUE(a.x - half >= box.minX && a.x + half <= box.maxX &&
                        a.y - half >= box.minY && a.y + half <= box.maxY &&
                        a.z - half >= box.minZ && a.z + half <= box.maxZ);
        }
        heights.insert(streetDriftPose(i, 0).y);
    }
    // Eight distinct starting heights means at least eight bills and no two sharing a start.
    EXPECT_EQ(heights.size(), 8u);  // each bill starts at its own height
}

}  // namespace
