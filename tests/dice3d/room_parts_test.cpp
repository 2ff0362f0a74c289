// The room's parts by look, the glow ring, contact shadows and the street props' arithmetic.
#include "app/widgets/dice3d/dice3d_room.h"
#include "app/widgets/dice3d/dice_street_props.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vaylo;

namespace {

TEST(DiceRoom, LooksDecideGridParticlesAndProps) {
    struct Row {
        std::string look;
        bool grid;
        int particles;
        bool props;
    };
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
        scene.traverse([&](scene3d::Node& n) {
            if (auto* m = dynamic_cast<scene3d::Mesh*>(&n))
                grid |= m->primitive == scene3d::Mesh::Primitive::Lines;
        });
        EXPECT_EQ(grid, row.grid);
    }
}

TEST(DiceRoom, GlowRingFlickersWhilePlanningSwellsOnSettleAndRisesWithImpacts) {
    DiceRoomAnimation a;
    EXPECT_DOUBLE_EQ(glowRingOpacity(a), 0.22);
    a.shakeEnergy = 5;  // capped contribution
    EXPECT_DOUBLE_EQ(glowRingOpacity(a), 0.22 + 0.28);
    a.shakeEnergy = 0;
    a.phase = DicePhase::settling;
    a.settleElapsed = 0.125;
    EXPECT_NEAR(glowRingOpacity(a), 0.22 + 0.34, 1e-12);
    a.phase = DicePhase::presim;
    a.sceneClock = 0;
    EXPECT_NEAR(glowRingOpacity(a), 0.22 + 0.12, 1e-12);
}

TEST(DiceRoom, ContactShadowFadesWithHeight) {
    const auto rest = contactShadowPose(0, 8.0, DieKind::d8);
    EXPECT_TRUE(rest.visible);
    EXPECT_DOUBLE_EQ(rest.fade, 1.0);
    EXPECT_DOUBLE_EQ(rest.size, 8.0 * 0.48 * 0.72);
    EXPECT_FALSE(contactShadowPose(22, 8.0, DieKind::d6).visible);
    auto group = buildContactShadow(DieKind::d12);
    EXPECT_EQ(group->name, "d12_contact_shadow");
    EXPECT_EQ(group->children().size(), 3u);
}

TEST(StreetProps, BanknoteAndDriftArePureAndInRange) {
    const auto px = streetBanknotePixels();
    ASSERT_EQ(px.size(), 32768u);
    const auto at = [&](int j, int i) {
        const auto* p = &px[static_cast<std::size_t>((i * 128 + j) * 4)];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(at(0, 0), (std::array<int, 4>{202, 216, 186, 255}));
    EXPECT_EQ(at(64, 32), (std::array<int, 4>{172, 196, 156, 255}));
    EXPECT_EQ(at(10, 10), (std::array<int, 4>{66, 104, 72, 255}));

    std::set<double> heights;
    for (int i = 0; i < DiceStreetProps::kDriftingBills; ++i) {
        for (double t : {0.0, 3.3, 100.0, 12345.6}) {
            const auto a = streetDriftPose(i, t), b = streetDriftPose(i, t);
            EXPECT_EQ(a.y, b.y);
            EXPECT_GT(a.y, 0.0);
            EXPECT_LE(a.y, 20.0);
            EXPECT_LE(a.z, -17.9);
            EXPECT_GE(a.z, -30.1);
        }
        heights.insert(streetDriftPose(i, 0).y);
    }
    EXPECT_EQ(heights.size(), 8u);  // each bill starts at its own height
}

}  // namespace
