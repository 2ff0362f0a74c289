/*
 * Unit tests for the engine's math types. Vec3 must compute in double and round once on store,
 * compare within a tolerance, pick tangents and cross correctly when aliased. Quat must rotate
 * like its matrix, compose in Hamilton order, slerp and integrate. Mat3 multiply, scale and
 * transpose, Transform frame conversion and the JacobianElement product are checked on small
 * hand-worked numbers. Several tests write a result into one of the operands to prove that inputs
 * are read before output is written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/physics/math/jacobian_element.h"
#include "app/physics/math/mat3.h"
#include "app/physics/math/quat.h"
#include "app/physics/math/transform.h"
#include "app/physics/math/vec3.h"
#include "tests/physics/physics_expect.h"

namespace vaylo::physics {
namespace {

using testing::expectVec;

// NaN inputs probe how comparisons and fallbacks treat invalid components.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Float spacing at 1 is 2^-23, so 1 + 2^-24 is an exact tie that rounds to even, back to 1. Only a
// single rounding of 1 + 2^-23 reaches the next float.
TEST(Vec3Test, ArithmeticRunsInDoubleAndRoundsOnceOnStore) {
    // 1 + 2^-24 + 2^-24: rounding after each addition would lose both halves of an ulp.
    const Vec3 a(1.0, 0, 0);
    const Vec3 tiny(std::ldexp(1.0, -24), 0, 0);
    Vec3 t;
    // Computes a + 2 · tiny into t.
    a.addScaledVector(tiny, t, 2.0);
    EXPECT_EQ(t.x, static_cast<float>(1.0 + std::ldexp(1.0, -23)));
    // Double dot product of float components.
    const Vec3 b(0.1, 0.2, 0.3);
    // Exact equality means dot returns the unrounded double sum.
    EXPECT_EQ(b.dot(b), double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z);
}

TEST(Vec3Test, AlmostEqualsAndIsZeroEdges) {
    const Vec3 zero;
    // These two cases bracket a tolerance of 1e-6, inclusive at the bound.
    EXPECT_TRUE(zero.almostEquals(Vec3(0, 0, 1e-6)));
    EXPECT_FALSE(zero.almostEquals(Vec3(0, 0, 1.1e-6)));
    EXPECT_TRUE(zero.almostEquals(Vec3(kNaN, 0, 0)));  // a NaN difference counts as none

    Vec3 negativeZero(-0.0, 0.0, -0.0);
    // Negative zeros count as zero.
    EXPECT_TRUE(negativeZero.isZero());
    EXPECT_FALSE(Vec3(kNaN, 0, 0).isZero());
}

TEST(Vec3Test, Tangents) {
    struct Case {
        Vec3 n;
        Vec3 t1, t2;
    };
    // A zero or NaN normal falls back to the x and y axes. A non-unit normal along x still gets
    // unit tangents.
    const Case cases[] = {
        {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)},
        {Vec3(2, 0, 0), Vec3(0, 0, 1), Vec3(0, -1, 0)},
        {Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(-1, 0, 0)},
        {Vec3(kNaN, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        Vec3 t1, t2;
        c.n.tangents(t1, t2);
        expectVec(t1, c.t1.x, c.t1.y, c.t1.z);
        expectVec(t2, c.t2.x, c.t2.y, c.t2.z);
    }
    // Off-axis: both tangents orthogonal to the normal and to each other, of equal length.
    Vec3 t1, t2;
    const Vec3 n(0.3, 0.5, -0.8);
    n.tangents(t1, t2);
    EXPECT_NEAR(t1.dot(n), 0.0, 1e-6);
    EXPECT_NEAR(t2.dot(n), 0.0, 1e-6);
    EXPECT_NEAR(t1.dot(t2), 0.0, 1e-6);
    // Equal lengths follow from the two tangents being built from each other and the normal.
    EXPECT_NEAR(t1.length(), t2.length(), 1e-6);
}

TEST(Vec3Test, CrossIsSafeWhateverTheAliasing) {
    const Vec3 a(1, 2, 3), b(4, 5, 6);
    Vec3 expected;
    // (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (−3, 6, −3).
    a.cross2(b, expected);
    expectVec(expected, -3, 6, -3);
    Vec3 self = a;
    self.cross2(b, self);
    EXPECT_EQ(self, expected);
    Vec3 arg = b;
    a.cross2(arg, arg);
    EXPECT_EQ(arg, expected);
}

TEST(QuatTest, RotationAgreesWithMatrixAndHamiltonProduct) {
    Quat q(0.2, -0.4, 0.1, 0.9);
    q.normalize();
    const Vec3 v(1.5, -2, 0.25);
    Vec3 byQuat;
    q.vmult(v, byQuat);
    Mat3 m;
    m.setRotationFromQuaternion(q);
    Vec3 byMatrix;
    m.vmult(v, byMatrix);
    // The quaternion and matrix paths round differently in float, hence the looser 1e-5.
    expectVec(byQuat, byMatrix.x, byMatrix.y, byMatrix.z, 1e-5);

    // 90° about z then 90° about x: (1, 0, 0) goes to (0, 1, 0) then to (0, 0, 1).
    const Quat qz = Quat::axisAngle(Vec3(0, 0, 1), M_PI / 2);
    const Quat qx = Quat::axisAngle(Vec3(1, 0, 0), M_PI / 2);
    Quat both;
    // qx · qz applies qz first, then qx.
    qx.multiply2(qz, both);
    Vec3 r;
    both.vmult(Vec3(1, 0, 0), r);
    expectVec(r, 0, 0, 1);
    // The product may be written into one of its operands.
    Quat inPlace = qx;
    inPlace.multiply2(qz, inPlace);
    EXPECT_EQ(inPlace, both);
}

TEST(QuatTest, SlerpEdgeCases) {
    Quat q(0.1, 0.2, 0.3, 0.9);
    q.normalize();
    Quat t;
    q.slerp(q, 0.3, t);
    EXPECT_NEAR(t.x, q.x, 1e-7);
    EXPECT_NEAR(t.w, q.w, 1e-7);
    const Quat negated(-double(q.x), -double(q.y), -double(q.z), -double(q.w));
    // −q is the same rotation as q, so interpolating toward it must stay at q rather than sweep
    // through other orientations.
    q.slerp(negated, 0.7, t);
    EXPECT_NEAR(t.x, q.x, 1e-7);
    EXPECT_NEAR(t.y, q.y, 1e-7);
    EXPECT_NEAR(t.w, q.w, 1e-7);
    // Halfway between identity and 90° about y is 45° about y.
    const Quat a, b = Quat::axisAngle(Vec3(0, 1, 0), M_PI / 2);
    a.slerp(b, 0.5, t);
    const Quat half = Quat::axisAngle(Vec3(0, 1, 0), M_PI / 4);
    EXPECT_NEAR(t.y, half.y, 1e-6);
    EXPECT_NEAR(t.w, half.w, 1e-6);
}

TEST(QuatTest, IntegrateAddsIntoTargetAndHandlesZeros) {
    const Quat q = Quat::axisAngle(Vec3(0, 0, 1), 0.3);
    Quat t = q;
    // The change is added into t, which starts as q, so a zero vector in either place leaves t
    // exactly equal to q.
    q.integrate(Vec3(0, 0, 0), Vec3(1, 1, 1), t, 0.1);
    EXPECT_EQ(t, q);
    q.integrate(Vec3(1, 2, 3), Vec3(0, 0, 0), t, 0.1);
    EXPECT_EQ(t, q);
    // Spinning about z at 1 rad/s for many small steps turns by about the elapsed time.
    Quat spin;
    for (int i = 0; i < 1000; ++i) {
        // 1000 steps of 0.001 s at 1 rad/s turn by 1 rad, recovered as 2·atan2(z, w). Normalizing
        // each step keeps the quaternion a rotation.
        spin.integrate(Vec3(0, 0, 1), Vec3(1, 1, 1), spin, 0.001);
        spin.normalize();
    }
    EXPECT_NEAR(2 * std::atan2(spin.z, spin.w), 1.0, 1e-3);
}

TEST(Mat3Test, MultiplyScaleAndTranspose) {
    Mat3 a;
    a.elements = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    Mat3 b;
    b.setIdentity();
    Mat3 t;
    a.multiply2(b, t);
    EXPECT_EQ(t, a);
    // Each column j is scaled by v[j]: row 2 becomes (4·1, 5·2, 6·3).
    a.vscale(Vec3(1, 2, 3), t);
    EXPECT_EQ(t.elements, (std::array<float, 9>{1, 4, 9, 4, 10, 18, 7, 16, 30}));
    Mat3 square = a;
    square.multiply2(square, square);  // inputs read before the first write
    // Row 0 times column 0: 1·1 + 2·4 + 3·7 = 30.
    EXPECT_EQ(square.at(0, 0), 1 + 8 + 21);
    a.transpose();
    // Elements are stored row by row, so the 4 stored at (1, 0) moves to (0, 1).
    EXPECT_EQ(a.at(0, 1), 4);
    EXPECT_EQ(a.at(2, 1), 6);
}

TEST(TransformTest, FrameConversions) {
    Vec3 r;
    // The point (1, 2, 3) minus the frame position (1, 0, 0), with no rotation.
    Transform::pointToLocalFrame(Vec3(1, 0, 0), Quat(), Vec3(1, 2, 3), r);
    expectVec(r, 0, 2, 3);
    const Quat q = Quat::axisAngle(Vec3(0, 0, 1), M_PI / 2);
    // Applies the inverse of 90° about z, taking (0, 1, 0) to (1, 0, 0).
    Transform::vectorToLocalFrame(q, Vec3(0, 1, 0), r);
    expectVec(r, 1, 0, 0);
    // (1, 2, 0) − (1, 1, 0) = (0, 1, 0), then the inverse rotation gives (1, 0, 0).
    Transform::pointToLocalFrame(Vec3(1, 1, 0), q, Vec3(1, 2, 0), r);
    expectVec(r, 1, 0, 0);
}

TEST(JacobianElementTest, MultiplyVectors) {
    JacobianElement j;
    j.spatial.set(1, 2, 3);
    j.rotational.set(-1, 0, 2);
    // The spatial part gives (1, 2, 3)·(1, 1, 1) = 6, and the rotational part gives (−1, 0, 2)·(2,
    // 2, 2) = 2.
    EXPECT_DOUBLE_EQ(j.multiplyVectors(Vec3(1, 1, 1), Vec3(2, 2, 2)), 6 + 2);
}

}  // namespace
}  // namespace vaylo::physics
