// The separating-axis test skips repeated axes, projects symmetric hulls by halves, skips the
// rotation of unrotated hulls, tries last step's separating axis first, skips axes whose
// overlap is provably larger than last step's least one, and lets boxes wave off hulls whose
// bounding ball is clear of them. None of that may change a result: this plain transcription of
// the algorithm is the oracle, compared bit for bit on many random poses of every pair of
// shapes a throw meets, and on the small moves of a pair from one step to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "toolkit/core/seeded_random.h"

#include "app/physics/math/transform.h"
#include "tests/physics/dice_fixtures.h"

namespace vaylo::physics {
namespace {

void plainProject(const ConvexPolyhedron& hull, const Vec3& axis, const Vec3& position,
                  const Quat& quaternion, double& max, double& min) {
    Vec3 localAxis, localOrigin;
    Transform::vectorToLocalFrame(quaternion, axis, localAxis);
    Transform::pointToLocalFrame(position, quaternion, Vec3(), localOrigin);
    const double add = localOrigin.dot(localAxis);
    max = min = hull.vertices[0].dot(localAxis);
    for (std::size_t i = 1; i < hull.vertices.size(); ++i) {
        const double p = hull.vertices[i].dot(localAxis);
        if (p > max) {
            max = p;
        }
        if (p < min) {
            min = p;
        }
    }
    max -= add;
    min -= add;
    if (min > max) {
        std::swap(min, max);
    }
}

std::optional<double> plainTest(const Vec3& axis, const ConvexPolyhedron& a,
                                const ConvexPolyhedron& b, const Vec3& posA, const Quat& quatA,
                                const Vec3& posB, const Quat& quatB) {
    double maxA, minA, maxB, minB;
    plainProject(a, axis, posA, quatA, maxA, minA);
    plainProject(b, axis, posB, quatB, maxB, minB);
    if (maxA < minB || maxB < minA) {
        return std::nullopt;
    }
    const double d0 = maxA - minB, d1 = maxB - minA;
    return d0 < d1 ? d0 : d1;
}

bool plainFindSeparatingAxis(const ConvexPolyhedron& a, const ConvexPolyhedron& b, const Vec3& posA,
                             const Quat& quatA, const Vec3& posB, const Quat& quatB, Vec3& target) {
    double dmin = std::numeric_limits<double>::infinity();
    auto consider = [&](const Vec3& n) {
        const auto d = plainTest(n, a, b, posA, quatA, posB, quatB);
        if (!d) {
            return false;
        }
        if (*d < dmin) {
            dmin = *d;
            target = n;
        }
        return true;
    };
    for (const Vec3& normal : a.faceNormals) {
        if (!consider(quatA.vmult(normal))) {
            return false;
        }
    }
    for (const Vec3& normal : b.faceNormals) {
        if (!consider(quatB.vmult(normal))) {
            return false;
        }
    }
    for (const Vec3& ea : a.uniqueEdges) {
        const Vec3 worldA = quatA.vmult(ea);
        for (const Vec3& eb : b.uniqueEdges) {
            Vec3 c;
            worldA.cross2(quatB.vmult(eb), c);
            if (std::abs(c.x) <= 1e-6 && std::abs(c.y) <= 1e-6 && std::abs(c.z) <= 1e-6) {
                continue;
            }
            c.normalize();
            if (!consider(c)) {
                return false;
            }
        }
    }
    Vec3 delta;
    posB.sub2(posA, delta);
    if (delta.dot(target) > 0.0) {
        target.negate();
    }
    return true;
}

ConvexPolyhedron& hullOf(Shape& shape) {
    return shape.type == ShapeType::box ? *static_cast<Box&>(shape).convexPolyhedronRepresentation
                                        : static_cast<ConvexPolyhedron&>(shape);
}

Quat randomOrientation(SeededRandom& random) {
    Quat q(random.nextDouble() - 0.5, random.nextDouble() - 0.5, random.nextDouble() - 0.5,
           random.nextDouble() - 0.5);
    q.normalize();
    return q;
}

Quat nudged(const Quat& q, SeededRandom& random, double amount) {
    Quat r(q.x + (random.nextDouble() - 0.5) * amount, q.y + (random.nextDouble() - 0.5) * amount,
           q.z + (random.nextDouble() - 0.5) * amount, q.w + (random.nextDouble() - 0.5) * amount);
    r.normalize();
    return r;
}

TEST(SeparatingAxisOracleTest, OptimisedPassMatchesThePlainOneBitForBit) {
    using fixtures::Die;
    std::vector<std::shared_ptr<Shape>> shapes = {std::make_shared<Box>(Vec3(20, 1, 20)),
                                                  std::make_shared<Box>(Vec3(0.5, 36, 20))};
    for (Die die : {Die::d6, Die::d8, Die::d12, Die::d20}) {
        shapes.push_back(fixtures::dieShape(die, fixtures::dieScale(die) * 0.82));
    }
    SeededRandom random(42);
    int overlaps = 0, separations = 0, followUps = 0, clear = 0;
    // Near the origin, and out on the table where positions are large next to the overlaps.
    for (const Vec3 offset : {Vec3(0, 0, 0), Vec3(9.5, 2.25, -11.0)}) {
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            for (std::size_t j = 2; j < shapes.size(); ++j) {
                const ConvexPolyhedron& a = hullOf(*shapes[i]);
                const ConvexPolyhedron& b = hullOf(*shapes[j]);
                const bool staticA = i < 2;  // walls and floor keep the identity orientation
                int hint = -1;
                auto check = [&](const Vec3& posA, const Quat& quatA, const Vec3& posB,
                                 const Quat& quatB, const std::string& what) {
                    Vec3 expected(7, 7, 7), actual(7, 7, 7);
                    const bool plain =
                        plainFindSeparatingAxis(a, b, posA, quatA, posB, quatB, expected);
                    const bool fast =
                        a.findSeparatingAxis(b, posA, quatA, posB, quatB, actual, &hint);
                    EXPECT_EQ(plain, fast) << i << "/" << j << " " << what;
                    // The far-wall shortcut only ever answers "apart" where the test does.
                    if (a.clearOfBall(posA, quatA, posB, b.boundingSphereRadius)) {
                        ++clear;
                        EXPECT_FALSE(plain) << i << "/" << j << " " << what << " is clear";
                    }
                    if (plain && fast) {
                        EXPECT_EQ(std::memcmp(&expected, &actual, sizeof(Vec3)), 0)
                            << i << "/" << j << " " << what << " " << expected.toString() << " vs "
                            << actual.toString();
                    }
                    return plain;
                };
                for (int trial = 0; trial < 300; ++trial) {
                    const Quat quatA = staticA ? Quat() : randomOrientation(random);
                    const Quat quatB = randomOrientation(random);
                    // B near A's surface: from deep overlap to just apart.
                    const double reach = a.boundingSphereRadius + b.boundingSphereRadius;
                    Vec3 direction(random.nextDouble() - 0.5, random.nextDouble() - 0.5,
                                   random.nextDouble() - 0.5);
                    direction.normalize();
                    const double distance =
                        staticA ? 1.0 + b.boundingSphereRadius * 1.5 * random.nextDouble()
                                : reach * (0.5 + 0.5 * random.nextDouble());
                    Vec3 posB;
                    direction.scale2(posB, distance);
                    Vec3 posA = staticA ? Vec3(0, 0, 0) : Vec3(0.5, -0.25, 1.0);
                    posA.add2(offset, posA);
                    posB.add2(posA, posB);
                    const std::string what = "trial " + std::to_string(trial);
                    if (!check(posA, quatA, posB, quatB, what)) {
                        ++separations;
                        continue;
                    }
                    ++overlaps;
                    // The steps that follow: the same pose again (last step's axis of least
                    // overlap is now known), then small moves and turns of B, some of which
                    // change the axis of least overlap or part the hulls.
                    check(posA, quatA, posB, quatB, what + " again");
                    Quat q = quatB;
                    Vec3 p = posB;
                    for (int step = 0; step < 4; ++step) {
                        q = nudged(q, random, 0.02);
                        Vec3 move(random.nextDouble() - 0.5, random.nextDouble() - 0.5,
                                  random.nextDouble() - 0.5);
                        move.scale2(move, 0.05 * b.boundingSphereRadius);
                        p.add2(move, p);
                        check(posA, quatA, p, q, what + " step " + std::to_string(step));
                        ++followUps;
                    }
                }
            }
        }
    }
    // Every outcome was exercised in numbers.
    EXPECT_GT(overlaps, 2000);
    EXPECT_GT(separations, 2000);
    EXPECT_GT(followUps, 8000);
    EXPECT_GT(clear, 300);
}

}  // namespace
}  // namespace vaylo::physics
