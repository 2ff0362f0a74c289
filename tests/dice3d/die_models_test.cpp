// The packaged die models against the planner's face tables, and the die objects the stage
// makes of them.
#include "app/tactile/die_kind.h"
#include "app/tactile/plans/die_shape_data.h"
#include "app/tactile/poses/die_numerals.h"
#include "app/widgets/dice3d/dice3d_models.h"
#include "scene3d/gltf_loader.h"
#include "scene3d/material.h"
#include "scene3d/mesh.h"
#include "scene3d/texture.h"

#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>

using namespace vaylo;
using namespace vaylo::scene3d;

namespace {

// Joins the build's source directory with the asset's relative path, so the models are read from
// the source tree.
QString modelPath(DieKind kind) {
    return QStringLiteral(VAYLO_SOURCE_DIR "/") + QString::fromStdString(dieModelAsset(kind));
}

// The value a glyph tile shows, read back from the picture's tile layout (8 x 4 tiles:
// numbers 1..20, then d6 pips 1..6).
int tileValue(DieKind kind, double u, double v) {
    // The row is floor(v * 4) and the column floor(u * 8), with eight tiles per row: u = 0.55, v =
    // 0.6 gives row 2, column 4, tile 20.
    const int tile = static_cast<int>(std::floor(v * 4)) * 8 + static_cast<int>(std::floor(u * 8));
    // Tiles 0 to 19 hold 1 to 20, so other kinds add one; d6 pips start at tile 20, so tile 20
    // reads 20 - 19 = 1 pip.
    return kind == DieKind::d6 ? tile - 19 : tile + 1;
}

// For each kind, every square of the numbers mesh must be centred on one face of the topology
// table, show that face's value and lie on its plane, and each value must appear once.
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
        // The squares are stored as runs of four consecutive vertices, which the loops below index
        // as quad * 4 + k.
        ASSERT_EQ(g.vertexCount(), table.size() * 4);  // one square per face

        // Distance of the body's faces from the centre: the inscribed sphere of the shape.
        const DieShapeData shape = dieShapeData(kind, 1.0);
        std::set<int> seen;
        for (std::size_t quad = 0; quad < table.size(); ++quad) {
            // Averaging the four corners gives the square's centre and the uv of its tile's
            // middle, which lies inside the tile.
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
            // Starts at -2, under any cosine, so the first face examined becomes best.
            double bestDot = -2;
            for (const auto& face : table) {
                const double d =
                    (cx * face.normal.x + cy * face.normal.y + cz * face.normal.z) / len;
                if (d > bestDot)
                    bestDot = d, best = &face;
            }
            // A threshold of 0.9999 allows about 0.8 degrees between the centre's direction and
            // the face normal.
            EXPECT_GT(bestDot, 0.9999) << "square " << quad << " is not centred on a face";
            EXPECT_EQ(tileValue(kind, u, v), best->value) << "square " << quad;
            // With exactly as many squares as faces, a value reached twice leaves seen short of
            // table.size() at the end.
            seen.insert(best->value);
            // It lies on the face plane (a hair above it), not inside the die or floating.
            double planeDistance = 0;
            if (shape.type == DieShapeData::Type::box) {
                // A box's faces all lie halfExtent from the centre along their normals.
                planeDistance = shape.halfExtent;
            } else {
                // The face's plane is as far out as the shape reaches along its normal.
                planeDistance = 0;
                // For the other solids, the largest projection of any vertex onto the normal is
                // where that face's plane lies.
                for (const auto& vtx : shape.vertices)
                    planeDistance = std::max(planeDistance, double(vtx.x) * best->normal.x +
                                                                double(vtx.y) * best->normal.y +
                                                                double(vtx.z) * best->normal.z);
            }
            // Allows 3 percent either way, so a square inside the die or well off its face fails.
            EXPECT_NEAR(len, planeDistance, planeDistance * 0.03);
        }
        EXPECT_EQ(seen.size(), table.size());  // every value once
    }
}

// The numerals drawn on a d8, d12 and d20 as the stage frames them: each as tall as the kind's
// numeral height, and every inked texel of it inside its face, clear of the edges.
TEST(DieModels, NumeralsAreAsTallAsTheirKindsAndStayOnTheirFaces) {
    using V = std::array<double, 3>;
    // Small three-vector helpers on std::array for edges, normals and distances in the face
    // planes.
    const auto sub = [](V a, V b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto dotOf = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const auto crossOf = [](V a, V b) {
        return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    for (DieKind kind : {DieKind::d8, DieKind::d12, DieKind::d20}) {
        SCOPED_TRACE(dieName(kind));
        const auto loaded = loadGlbFile(modelPath(kind));
        ASSERT_TRUE(loaded) << loaded.error;
        auto* numbers = loaded.root->findByName<Mesh>(dieName(kind) + "_numbers");
        ASSERT_TRUE(numbers && numbers->material() && numbers->material()->map);
        const Texture& atlas = *numbers->material()->map;
        const auto& g = *numbers->geometry;
        const DieShapeData shape = dieShapeData(kind, 1.0);
        const double inradius = dieFaceInradius(kind);
        const double expected = dieNumeralHeight(kind);
        ASSERT_GT(expected, 0.0);
        for (std::size_t quad = 0; quad < g.vertexCount() / 4; ++quad) {
            std::array<V, 4> corner;
            std::array<std::array<double, 2>, 4> uv;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t i = quad * 4 + k;
                corner[k] = {g.positions[i * 3], g.positions[i * 3 + 1], g.positions[i * 3 + 2]};
                uv[k] = {g.uvs[i * 2], g.uvs[i * 2 + 1]};
            }
            // The square maps its tile linearly: one corner at the tile's (u0, v0), one a tile
            // along u from it and one a tile along v.
            std::size_t origin = 0, endU = 0, endV = 0;
            // For an axis-aligned tile, the smallest u + v picks (u0, v0), the largest u - v picks
            // (u1, v0) and the largest v - u picks (u0, v1), whatever order the corners are stored
            // in.
            for (std::size_t k = 0; k < 4; ++k) {
                if (uv[k][0] + uv[k][1] < uv[origin][0] + uv[origin][1])
                    origin = k;
                if (uv[k][0] - uv[k][1] > uv[endU][0] - uv[endU][1])
                    endU = k;
                if (uv[k][1] - uv[k][0] > uv[endV][1] - uv[endV][0])
                    endV = k;
            }
            const V alongU = sub(corner[endU], corner[origin]);
            const V alongV = sub(corner[endV], corner[origin]);
            const double du = uv[endU][0] - uv[origin][0], dv = uv[endV][1] - uv[origin][1];
            // The tile's v axis is taken as the numeral's up, so heights below are measured along
            // alongV.
            const V up = alongV;
            const double upLength = std::sqrt(dotOf(up, up));
            // The face under the square.
            const V centre{(corner[0][0] + corner[2][0]) / 2, (corner[0][1] + corner[2][1]) / 2,
                           (corner[0][2] + corner[2][2]) / 2};
            const std::vector<int>* face = nullptr;
            V normal{};
            for (const auto& indices : shape.faces) {
                const auto vertex = [&](int k) {
                    const auto& v = shape.vertices[static_cast<std::size_t>(indices[k])];
                    return V{v.x, v.y, v.z};
                };
                // The normal comes from the face's first three vertices, and its sign follows
                // their winding, which the edge distances below rely on too.
                V n = crossOf(sub(vertex(1), vertex(0)), sub(vertex(2), vertex(0)));
                const double len = std::sqrt(dotOf(n, n));
                n = {n[0] / len, n[1] / len, n[2] / len};
                // A threshold of 0.999 accepts faces within about 2.6 degrees of the centre's
                // direction; a later match replaces an earlier one.
                if (dotOf(n, centre) / std::sqrt(dotOf(centre, centre)) > 0.999)
                    face = &indices, normal = n;
            }
            ASSERT_TRUE(face) << "square " << quad;
            int value = 0;
            double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
            double closest = std::numeric_limits<double>::infinity();
            // The tile's pixel square starts at the origin corner's uv; side uses the width for
            // both axes.
            const int x0 = static_cast<int>(std::lround(uv[origin][0] * atlas.width()));
            const int y0 = static_cast<int>(std::lround(uv[origin][1] * atlas.height()));
            const int side = static_cast<int>(std::lround(std::abs(du) * atlas.width()));
            // Samples the tile's middle in the same 8 x 4 layout as tileValue, giving 1 to 20.
            value = static_cast<int>(std::floor(uv[origin][1] * 4 + 0.5 * dv * 4)) * 8 +
                    static_cast<int>(std::floor(uv[origin][0] * 8 + 0.5 * du * 8)) + 1;
            for (int y = y0; y < y0 + side; ++y)
                for (int x = x0; x < x0 + side; ++x) {
                    const auto alpha = atlas.pixels()[(static_cast<std::size_t>(y) * atlas.width() +
                                                       static_cast<std::size_t>(x)) *
                                                          4 +
                                                      3];
                    if (alpha < 128)
                        continue;
                    // su and sv place the texel's centre within the tile, 0 at the origin corner
                    // and 1 a full tile along u or v.
                    const double su = ((x + 0.5) / atlas.width() - uv[origin][0]) / du;
                    const double sv = ((y + 0.5) / atlas.height() - uv[origin][1]) / dv;
                    const V p{corner[origin][0] + su * alongU[0] + sv * alongV[0],
                              corner[origin][1] + su * alongU[1] + sv * alongV[1],
                              corner[origin][2] + su * alongU[2] + sv * alongV[2]};
                    // This is the projection of the inked point on up; the spread between lowest
                    // and highest is the numeral's drawn height in model units.
                    const double h = dotOf(p, up) / upLength;
                    lowest = std::min(lowest, h), highest = std::max(highest, h);
                    for (std::size_t k = 0; k < face->size(); ++k) {
                        const auto& a = shape.vertices[static_cast<std::size_t>((*face)[k])];
                        const auto& b = shape.vertices[static_cast<std::size_t>(
                            (*face)[(k + 1) % face->size()])];
                        const V edge{b.x - a.x, b.y - a.y, b.z - a.z};
                        // For the edge a to b, (edge x (p - a)) . normal / |edge| is p's signed
                        // distance from the edge's line, positive on the inner side for this
                        // winding; closest keeps the smallest over all edges and texels.
                        const V e = crossOf(edge, sub(p, V{a.x, a.y, a.z}));
                        closest =
                            std::min(closest, dotOf(e, normal) / std::sqrt(dotOf(edge, edge)));
                    }
                }
            // lowest stays infinite only if no texel in the tile reached alpha 128.
            ASSERT_TRUE(std::isfinite(lowest)) << "square " << quad << " has no numeral";
            // 6 and 9 carry a mark beneath them.
            if (value != 6 && value != 9) {
                // The tolerance is two texels of height, since upLength / side is the model length
                // of one texel along up.
                EXPECT_NEAR(highest - lowest, expected, 2.0 * upLength / side)
                    << "numeral " << value;
            }
            // Every inked texel must keep at least 8 percent of the face's inradius from each
            // edge.
            EXPECT_GT(closest, 0.08 * inradius) << "numeral " << value << " reaches its edge";
        }
    }
}

// Dice come from a cache that loads each template once; label colour and glow follow the body
// colour, and the scale is the kind's scale times the size passed.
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
        // The body takes the colour without its alpha byte: 0xFF1565C0 & 0xFFFFFF is 0x1565C0.
        EXPECT_EQ(body->material()->color, Color::fromHex(color & 0xFFFFFF));
        EXPECT_NEAR(die->scale.x, dieScale(DieKind::d20) * 0.82, 1e-9);
    }
    // dieLabelHex picks the label colour from the body colour alone: dark 0x111111 on white, white
    // on black.
    EXPECT_EQ(dieLabelHex(0xFFFFFFFF), 0x111111u);
    EXPECT_EQ(dieLabelHex(0xFF000000), 0xFFFFFFu);
}

// A model that cannot be loaded is not an error: makeDie still returns a die with exactly one mesh
// child, a plain solid.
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
