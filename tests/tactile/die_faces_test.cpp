/*
 * Checks the fixed properties of each die kind, its face table, and the orientation queries
 * dieFaceUp, dieFlatness and dieUpFaceNormal. The local helper turnOnto builds the rotation that
 * takes one unit vector onto another, so each face normal can be turned straight up and the
 * queries compared with that face's value.
 */
#include "app/tactile/die_kind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

namespace vaylo {
namespace {

// The rotation that turns unit vector from onto unit vector to.
physics::Quat turnOnto(const physics::Vec3& from, const physics::Vec3& to) {
    // The cross product gives the rotation axis. Its length is the sine and the dot product the
    // cosine, so atan2 below gives an angle from 0 to pi.
    const double cx = double(from.y) * to.z - double(from.z) * to.y;
    const double cy = double(from.z) * to.x - double(from.x) * to.z;
    const double cz = double(from.x) * to.y - double(from.y) * to.x;
    const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
    const double dot = double(from.x) * to.x + double(from.y) * to.y + double(from.z) * to.z;
    // For parallel vectors the cross product gives no axis: the helper returns the identity when
    // they already agree, and otherwise a half turn about x.
    if (len < 1e-9)
        return dot > 0 ? physics::Quat() : axisAngle({1, 0, 0}, std::numbers::pi);
    return axisAngle({cx / len, cy / len, cz / len}, std::atan2(len, dot));
}

TEST(DieKind, PropertiesAndNames) {
    struct Case {
        DieKind kind;
        int sides;
        double scale;
        const char* asset;
        const char* text;
    };
    // The d20 scale of 8.5 is the value the launch tests expect on a d20 state.
    const Case cases[] = {
        {DieKind::d6, 6, 8.0, "assets/dice3d/d6.glb", "DieKind.d6"},
        {DieKind::d8, 8, 10.0, "assets/dice3d/d8.glb", "DieKind.d8"},
        {DieKind::d12, 12, 9.0, "assets/dice3d/d12.glb", "DieKind.d12"},
        {DieKind::d20, 20, 8.5, "assets/dice3d/d20.glb", "DieKind.d20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dieSides(c.kind), c.sides);
        EXPECT_EQ(dieScale(c.kind), c.scale);
        EXPECT_EQ(dieModelAsset(c.kind), c.asset);
        EXPECT_EQ(toString(c.kind), c.text);
    }
}

// Each kind must have one face per side, unit normals, distinct values from 1 to sides, and
// opposite faces summing to sides + 1 (on a d6, 1 and 6).
TEST(DieKind, FaceTablesAreCompleteUnitAndOpposed) {
    for (DieKind kind : kDieKinds) {
        const auto& faces = dieTopology(kind);
        const int sides = dieSides(kind);
        ASSERT_EQ(static_cast<int>(faces.size()), sides) << toString(kind);
        std::set<int> values;
        for (const auto& face : faces) {
            values.insert(face.value);
            const auto& n = face.normal;
            EXPECT_NEAR(std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z), 1.0,
                        1e-6);
            // Every face has an opposite one with the negated normal; their values sum to
            // sides + 1.
            int opposite = 0;
            // Scans for the face whose normal is the negation of this one. If none is found,
            // opposite stays 0 and the sum check fails.
            for (const auto& other : faces) {
                if (std::abs(other.normal.x + n.x) < 1e-5 &&
                    std::abs(other.normal.y + n.y) < 1e-5 &&
                    std::abs(other.normal.z + n.z) < 1e-5) {
                    opposite = other.value;
                }
            }
            EXPECT_EQ(face.value + opposite, sides + 1) << toString(kind) << " " << face.value;
        }
        EXPECT_EQ(values.size(), faces.size());
        EXPECT_EQ(*values.begin(), 1);
        EXPECT_EQ(*values.rbegin(), sides);
    }
    // Pins one entry by index: d6 face 2 has value 3 and points along +x.
    EXPECT_EQ(dieTopology(DieKind::d6)[2].value, 3);
    EXPECT_EQ(dieTopology(DieKind::d6)[2].normal, (physics::Vec3{1, 0, 0}));
}

TEST(DieKind, TheFaceTurnedUpIsTheFaceUp) {
    const physics::Vec3 up{0, 1, 0};
    for (DieKind kind : kDieKinds) {
        for (const auto& face : dieTopology(kind)) {
            // Turned up, then spun about the vertical: still that face, perfectly flat.
            const auto q = multiply(axisAngle(up, 1.3), turnOnto(face.normal, up));
            EXPECT_EQ(dieFaceUp(kind, q), face.value) << toString(kind);
            EXPECT_NEAR(dieFlatness(kind, q), 1.0, 1e-6);
            const auto n = dieUpFaceNormal(kind, q);
            EXPECT_NEAR(n.y, 1.0, 1e-6);
        }
    }
    // A d6 balanced on an edge at 45 degrees.
    const auto edge = axisAngle({0, 0, 1}, std::numbers::pi / 4);
    EXPECT_NEAR(dieFlatness(DieKind::d6, edge), std::sqrt(0.5), 1e-6);
    // With no rotation the up face is 1.
    EXPECT_EQ(dieFaceUp(DieKind::d6, physics::Quat()), 1);
}

}  // namespace
}  // namespace vaylo
