// The packaged die models against the planner's face tables, and the die objects the stage
// makes of them.
#include "app/tactile/die_kind.h"
#include "app/tactile/plans/die_shape_data.h"
#include "app/widgets/dice3d/dice3d_models.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "scene3d/texture.h"

#include <gtest/gtest.h>
#include <QImage>

#include <cmath>
#include <set>

using namespace vaylo;
using namespace vaylo::scene3d;

namespace {

QString modelPath(DieKind kind) {
    return QStringLiteral(VAYLO_SOURCE_DIR "/") + QString::fromStdString(dieModelAsset(kind));
}

// The value a glyph tile shows, read back from the picture's tile layout (8 x 4 tiles:
// numbers 1..20, then d6 pips 1..6).
int tileValue(DieKind kind, double u, double v) {
    const int tile = static_cast<int>(std::floor(v * 4)) * 8 + static_cast<int>(std::floor(u * 8));
    return kind == DieKind::d6 ? tile - 19 : tile + 1;
}

TEST(DieModels, EveryFaceCarriesTheValueOfThePlannersFaceTable) {
    for (DieKind kind : kDieKinds) {
        SCOPED_TRACE(dieName(kind));
        const auto loaded = loadGlbFile(modelPath(kind));
        ASSERT_TRUE(loaded) << loaded.error;
        auto* body = loaded.root->findByName<Mesh>(dieName(kind));
        auto* numbers = loaded.root->findByName<Mesh>(dieName(kind) + "_numbers");
        ASSERT_TRUE(body && numbers);
        ASSERT_TRUE(numbers->material() && numbers->material()->map);

        const auto& g = *numbers->geometry;
        const auto& table = dieTopology(kind);
        ASSERT_EQ(g.vertexCount(), table.size() * 4);  // one square per face

        // Distance of the body's faces from the centre: the inscribed sphere of the shape.
        const DieShapeData shape = dieShapeData(kind, 1.0);
        std::set<int> seen;
        for (std::size_t quad = 0; quad < table.size(); ++quad) {
            double cx = 0, cy = 0, cz = 0, u = 0, v = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t i = quad * 4 + k;
                cx += g.positions[i * 3] / 4, cy += g.positions[i * 3 + 1] / 4,
                    cz += g.positions[i * 3 + 2] / 4;
                u += g.uvs[i * 2] / 4, v += g.uvs[i * 2 + 1] / 4;
            }
            const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
            // The face of the table whose normal this square sits on.
            const DiceFaceTopology* best = nullptr;
            double bestDot = -2;
            for (const auto& face : table) {
                const double d =
                    (cx * face.normal.x + cy * face.normal.y + cz * face.normal.z) / len;
                if (d > bestDot)
                    bestDot = d, best = &face;
            }
            EXPECT_GT(bestDot, 0.9999) << "square " << quad << " is not centred on a face";
            EXPECT_EQ(tileValue(kind, u, v), best->value) << "square " << quad;
            seen.insert(best->value);
            // It lies on the face plane (a hair above it), not inside the die or floating.
            double planeDistance = 0;
            if (shape.type == DieShapeData::Type::box) {
                planeDistance = shape.halfExtent;
            } else {
                // The face's plane is as far out as the shape reaches along its normal.
                planeDistance = 0;
                for (const auto& vtx : shape.vertices)
                    planeDistance = std::max(planeDistance, double(vtx.x) * best->normal.x +
                                                                double(vtx.y) * best->normal.y +
                                                                double(vtx.z) * best->normal.z);
            }
            EXPECT_NEAR(len, planeDistance, planeDistance * 0.03);
        }
        EXPECT_EQ(seen.size(), table.size());  // every value once
    }
}

TEST(DieModels, ObjectsArePaintedReadablyAndScaled) {
    DieTemplateCache cache([](DieKind kind) { return modelPath(kind); });
    EXPECT_EQ(cache.templateFor(DieKind::d20), cache.templateFor(DieKind::d20));  // one load

    // Dark die: white numbers with a glow; light die: dark numbers without one.
    for (const auto& [color, label, glow] :
         std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>{
             {0xFF1565C0, 0xFFFFFF, 0x333333}, {0xFFF3F0E6, 0x111111, 0x000000}}) {
        auto die = cache.makeDie(DieKind::d20, 0.82, color);
        auto* numbers = die->findByName<Mesh>("d20_numbers");
        auto* body = die->findByName<Mesh>("d20");
        ASSERT_TRUE(numbers && body);
        EXPECT_EQ(numbers->material()->color, Color::fromHex(label));
        EXPECT_EQ(numbers->material()->emissive, Color::fromHex(glow));
        EXPECT_TRUE(numbers->material()->map);
        EXPECT_EQ(body->material()->color, Color::fromHex(color & 0xFFFFFF));
        EXPECT_NEAR(die->scale.x, dieScale(DieKind::d20) * 0.82, 1e-9);
    }
    EXPECT_EQ(dieLabelHex(0xFFFFFFFF), 0x111111u);
    EXPECT_EQ(dieLabelHex(0xFF000000), 0xFFFFFFu);
}

TEST(DieModels, AMissingModelGivesThePlainSolid) {
    DieTemplateCache cache([](DieKind) { return QStringLiteral("/nonexistent/d6.glb"); });
    auto die = cache.makeDie(DieKind::d6, 1.0, 0xFFFF0000);
    ASSERT_EQ(die->children().size(), 1u);
    auto* solid = dynamic_cast<Mesh*>(die->children().front().get());
    ASSERT_TRUE(solid);
    Vec3 lo, hi;
    solid->geometry->boundsOf(lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 4.0, 1e-6);
    EXPECT_NEAR(die->scale.x, 1.0, 1e-9);
}

}  // namespace
