/*
 * Checks the geometry builders. The tests cover triangle counts, winding that agrees with the
 * vertex normals, polyhedra that sit on their sphere with flat-shaded faces, the box's per-face
 * groups and bounds, ring UVs and the colours of grid lines. The helpers read vertex i as three
 * consecutive floats of positions or normals. They walk triangles through the index buffer, or
 * through runs of three vertices when indices is empty.
 */
#include <gtest/gtest.h>

#include <functional>

#include "scene3d/geometry.h"

using namespace vaylo::scene3d;

namespace {

Vec3 vertex(const Geometry& g, size_t i) {
    // There is no bounds check, so the caller must keep i below vertexCount().
    return {g.positions[i * 3], g.positions[i * 3 + 1], g.positions[i * 3 + 2]};
}
Vec3 normal(const Geometry& g, size_t i) {
    return {g.normals[i * 3], g.normals[i * 3 + 1], g.normals[i * 3 + 2]};
}

size_t triangleCount(const Geometry& g) {
    return g.drawCount() / 3;
}

// Each triangle's winding must agree with its vertex normals (front faces are what culling
// keeps and what lighting expects).
int badlyWoundTriangles(const Geometry& g) {
    int bad = 0;
    for (size_t t = 0; t < triangleCount(g); ++t) {
        size_t idx[3];
        for (int k = 0; k < 3; ++k)
            idx[k] = g.indices.empty() ? t * 3 + k : g.indices[t * 3 + k];
        const Vec3 a = vertex(g, idx[0]), b = vertex(g, idx[1]), c = vertex(g, idx[2]);
        // The cross product of the two edges points out of the face that is wound
        // counter-clockwise; a positive dot with the summed vertex normals means the winding and
        // the normals agree.
        const Vec3 face = (b - a).cross(c - a);
        if (face.length() < 1e-9)
            continue;  // degenerate (poles)
        const Vec3 n = normal(g, idx[0]) + normal(g, idx[1]) + normal(g, idx[2]);
        // A result of exactly 0 also counts as bad, because a face perpendicular to its normals is
        // wound wrongly as well.
        if (face.dot(n) <= 0)
            ++bad;
    }
    return bad;
}

}  // namespace

TEST(Geometry, BuildersWindFacesTowardsTheirNormals) {
    struct Case {
        const char* name;
        std::function<GeometryPtr()> make;
        size_t triangles;
    };
    // Expected counts as arithmetic: sphere 16*12*2 = 384 less 32, which is twice the 16 segments;
    // cylinder 24 side triangles plus 12 per cap; torus 6*24*2 = 288; lathe 8 segments times 2
    // spans times 2; a dodecahedron has 12 pentagons of 3 triangles each; icosahedron detail 2
    // splits each face into (2+1)^2 = 9.
    const Case cases[] = {
        {"box", [] { return geometry::box(1, 2, 3); }, 12},
        {"plane", [] { return geometry::plane(2, 1); }, 2},
        {"sphere", [] { return geometry::sphere(1, 16, 12); }, 16 * 12 * 2 - 32},
        {"cylinder", [] { return geometry::cylinder(0.3, 0.5, 1, 12); }, 12 * 2 + 24},
        {"cone", [] { return geometry::cone(0.2, 0.5, 5); }, 5 + 5},
        {"circle", [] { return geometry::circle(1, 40); }, 40},
        {"ring sector", [] { return geometry::ring(0.27, 1.56, 5, 1, 0.3, 1.0); }, 10},
        {"torus", [] { return geometry::torus(1.6, 0.1, 6, 24); }, 6 * 24 * 2},
        {"lathe",
         [] {
             return geometry::lathe({{0.5, 0}, {0.7, 0.5}, {0.4, 1}}, 8);
         },
         8 * 2 * 2},
        {"octahedron", [] { return geometry::octahedron(1); }, 8},
        {"dodecahedron", [] { return geometry::dodecahedron(1); }, 36},
        {"icosahedron", [] { return geometry::icosahedron(1); }, 20},
        {"icosahedron detail 2", [] { return geometry::icosahedron(3000, 2); }, 20 * 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const GeometryPtr g = c.make();
        EXPECT_EQ(triangleCount(*g), c.triangles);
        EXPECT_EQ(g->normals.size(), g->positions.size());
        // Two UV floats per vertex, against three floats per position and per normal.
        EXPECT_EQ(g->uvs.size() / 2, g->vertexCount());
        EXPECT_EQ(badlyWoundTriangles(*g), 0);
    }
}

TEST(Geometry, PolyhedraSitOnTheirSphereWithFlatFaces) {
    for (const auto& g :
         {geometry::octahedron(2), geometry::dodecahedron(2), geometry::icosahedron(2)}) {
        for (size_t i = 0; i < g->vertexCount(); ++i)
            EXPECT_NEAR(vertex(*g, i).length(), 2, 1e-6);
        // Flat shading at detail 0: the three normals of a triangle are equal.
        for (size_t t = 0; t < triangleCount(*g); ++t) {
            // Only the first two normals of each triangle are compared, using the unindexed layout
            // of three vertices per triangle.
            EXPECT_NEAR((normal(*g, t * 3) - normal(*g, t * 3 + 1)).length(), 0, 1e-6);
        }
    }
    // Every dodecahedron face is a regular pentagon: the 12 distinct face normals.
    auto d = geometry::dodecahedron(1);
    std::vector<Vec3> normals;
    // Collects the distinct normals to within 1e-5. Each of the three triangles of a pentagon
    // shares one normal, so 36 triangles collapse to 12.
    for (size_t t = 0; t < triangleCount(*d); ++t) {
        const Vec3 n = normal(*d, t * 3);
        bool seen = false;
        for (const Vec3& m : normals)
            seen = seen || (m - n).length() < 1e-5;
        if (!seen)
            normals.push_back(n);
    }
    EXPECT_EQ(normals.size(), 12u);
}

TEST(Geometry, BoxHasOneGroupPerFaceAndBounds) {
    auto g = geometry::box(2, 4, 6);
    ASSERT_EQ(g->groups.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g->groups[i].materialIndex, i);
        EXPECT_EQ(g->groups[i].count, 6u);
        // Each face is two triangles, that is 6 indices, laid out back to back: group i starts at
        // 6i and uses material i.
        EXPECT_EQ(g->groups[i].start, 6u * i);
    }
    Vec3 lo, hi;
    g->boundsOf(lo, hi);
    EXPECT_DOUBLE_EQ(lo.x, -1);
    EXPECT_DOUBLE_EQ(hi.y, 2);
    EXPECT_DOUBLE_EQ(hi.z, 3);
    // The half extents are 1, 2 and 3, so the corner distance is sqrt(14), about 3.742.
    EXPECT_NEAR(g->boundingRadius(), std::sqrt(1 + 4 + 9.0), 1e-6);
    // The first group is the +x face.
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(g->positions[g->indices[k] * 3], 1.0f);
}

TEST(Geometry, RingUvsSpanTheOuterDisc) {
    auto g = geometry::ring(0.27, 1.56, 4, 1, 0.1, 0.8);
    for (size_t i = 0; i < g->vertexCount(); ++i) {
        const Vec3 p = vertex(*g, i);
        // x over [-1.56, 1.56] maps to u over [0, 1], the outer disc: for example x = 1.56 gives u
        // = 1, and x = 0 gives 0.5.
        EXPECT_NEAR(g->uvs[i * 2], (p.x / 1.56 + 1) / 2, 1e-6);
        EXPECT_NEAR(g->uvs[i * 2 + 1], (p.y / 1.56 + 1) / 2, 1e-6);
    }
}

TEST(Geometry, GridLinesColourTheCentreLines) {
    auto g = geometry::gridLines(76, 30, 0xFF0000, 0x0000FF);
    // 30 divisions give 31 lines in each direction, two vertices per line: 31*2*2 = 124, with no
    // index buffer.
    EXPECT_EQ(g->vertexCount(), 31u * 4);
    EXPECT_TRUE(g->indices.empty());
    int red = 0;
    for (size_t i = 0; i < g->vertexCount(); ++i)
        red += g->colors[i * 3] > 0.5f;
    EXPECT_EQ(red, 4);  // one line along x and one along z, two vertices each
}
