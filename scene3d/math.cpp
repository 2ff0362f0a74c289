/*
 * Quaternion, Euler, matrix and colour arithmetic for the scene. Mat4 keeps its 16 values column
 * by column: transformPoint adds m[12..14] as the translation, and compose, lookAtRotation and the
 * projections fill m in that order. Quaternions are {x, y, z, w} rotations. Euler angles convert
 * through them, and decompose recovers position, rotation and scale from a matrix made by compose.
 * The colour helpers convert between sRGB and linear values.
 */
#include "scene3d/math.h"

#include <algorithm>

namespace vaylo::scene3d {

// The axis is normalised first, so its length does not matter. The quaternion holds sin and cos of
// half the angle (radians): 90° about y gives {0, 0.707, 0, 0.707}.
Quat Quat::fromAxisAngle(const Vec3& axis, double angle) {
    const Vec3 a = axis.normalized();
    const double s = std::sin(angle / 2);
    return {a.x * s, a.y * s, a.z * s, std::cos(angle / 2)};
}

// Blends from a at t = 0 to b at t = 1 along the shorter arc.
Quat Quat::slerp(const Quat& a, const Quat& bIn, double t) {
    Quat b = bIn;
    double cosHalf = a.dot(b);
    // q and -q are the same rotation, so flipping b when the dot is negative makes the blend take
    // the shorter way round.
    if (cosHalf < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        cosHalf = -cosHalf;
    }
    // For nearly equal rotations sinHalf is close to zero and the division below would blow up, so
    // a normalised straight-line blend is used instead.
    if (cosHalf > 0.9995) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
            .normalized();
    }
    // The weights are sin((1-t)θ)/sinθ and sin(tθ)/sinθ. With θ = 60° and t = 0.5, each weight is
    // 0.5/0.866 ≈ 0.577.
    const double half = std::acos(cosHalf);
    const double sinHalf = std::sin(half);
    const double ra = std::sin((1 - t) * half) / sinHalf;
    const double rb = std::sin(t * half) / sinHalf;
    return {a.x * ra + b.x * rb, a.y * ra + b.y * rb, a.z * ra + b.z * rb, a.w * ra + b.w * rb};
}

// Hamilton product: rotating a vector by a * b applies b first, then a.
Quat Quat::operator*(const Quat& b) const {
    const Quat& a = *this;
    return {a.x * b.w + a.w * b.x + a.y * b.z - a.z * b.y,
            a.y * b.w + a.w * b.y + a.z * b.x - a.x * b.z,
            a.z * b.w + a.w * b.z + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// A zero quaternion gives a default-constructed Quat rather than dividing by zero.
Quat Quat::normalized() const {
    const double l = std::sqrt(dot(*this));
    if (l == 0)
        return {};
    return {x / l, y / l, z / l, w / l};
}

// Expands q v q* without building a matrix, which holds for a unit quaternion.
Vec3 Quat::rotate(const Vec3& v) const {
    // v + 2w (q x v) + 2 q x (q x v)
    const Vec3 q{x, y, z};
    const Vec3 t = q.cross(v) * 2.0;
    return v + t * w + q.cross(t);
}

// Uses the XYZ convention, where the rotation matrix is Rx · Ry · Rz. fromQuat reads angles back
// in the same order.
Quat Euler::toQuat() const {
    const double c1 = std::cos(x / 2), c2 = std::cos(y / 2), c3 = std::cos(z / 2);
    const double s1 = std::sin(x / 2), s2 = std::sin(y / 2), s3 = std::sin(z / 2);
    return {s1 * c2 * c3 + c1 * s2 * s3, c1 * s2 * c3 - s1 * c2 * s3, c1 * c2 * s3 + s1 * s2 * c3,
            c1 * c2 * c3 - s1 * s2 * s3};
}

Euler Euler::fromQuat(const Quat& q) {
    const Mat4 r = Mat4::fromQuat(q);
    const double m11 = r.at(0, 0), m12 = r.at(0, 1), m13 = r.at(0, 2);
    const double m22 = r.at(1, 1), m23 = r.at(1, 2);
    const double m32 = r.at(2, 1), m33 = r.at(2, 2);
    Euler e;
    // In that matrix m13 is sin(y). The clamp keeps rounding just past ±1 from giving NaN.
    e.y = std::asin(clampd(m13, -1, 1));
    // At y = ±90° (gimbal lock) x and z turn about the same axis, so z is set to 0 and the whole
    // turn goes into x.
    if (std::abs(m13) < 0.9999999) {
        e.x = std::atan2(-m23, m33);
        e.z = std::atan2(-m12, m11);
    } else {
        e.x = std::atan2(m32, m22);
        e.z = 0;
    }
    return e;
}

// Builds T · R · S in one pass: each rotation column is scaled by its axis's scale, and p fills
// the last column. With identity q, s = {2, 1, 1} and p = {3, 0, 0} it gives m[0] = 2, m[5] =
// m[10] = 1 and m[12] = 3.
Mat4 Mat4::compose(const Vec3& p, const Quat& q, const Vec3& s) {
    const double x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
    const double xx = q.x * x2, xy = q.x * y2, xz = q.x * z2;
    const double yy = q.y * y2, yz = q.y * z2, zz = q.z * z2;
    const double wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    Mat4 r;
    r.m = {(1 - (yy + zz)) * s.x,
           (xy + wz) * s.x,
           (xz - wy) * s.x,
           0,
           (xy - wz) * s.y,
           (1 - (xx + zz)) * s.y,
           (yz + wx) * s.y,
           0,
           (xz + wy) * s.z,
           (yz - wx) * s.z,
           (1 - (xx + yy)) * s.z,
           0,
           p.x,
           p.y,
           p.z,
           1};
    return r;
}

// Only the translation slots are written over the default-constructed matrix.
Mat4 Mat4::translation(const Vec3& t) {
    Mat4 r;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// Builds a rotation whose +z axis points from target to eye, so the object's -z faces the target.
// x = up × z and y = z × x complete the basis.
Mat4 Mat4::lookAtRotation(const Vec3& eye, const Vec3& target, const Vec3& up) {
    Vec3 z = eye - target;
    // With the eye on the target, +z is used so normalising has a length.
    if (z.lengthSq() == 0)
        z.z = 1;
    z = z.normalized();
    Vec3 x = up.cross(z);
    if (x.lengthSq() == 0) {
        // up and z are parallel: nudge z so a basis exists.
        if (std::abs(up.z) == 1) {
            z.x += 0.0001;
        } else {
            z.z += 0.0001;
        }
        z = z.normalized();
        x = up.cross(z);
    }
    x = x.normalized();
    const Vec3 y = z.cross(x);
    Mat4 r;
    r.m = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, 0, 0, 0, 1};
    return r;
}

// Projection for a view down -z, with fovY the full vertical angle in radians. Clip w is -z. Depth
// at z = -near maps to -1 and at z = -far to +1: for z = -n, ((f+n)(-n) + 2fn)/(n-f) = -n, and w =
// n gives -1.
Mat4 Mat4::perspective(double fovY, double aspect, double near, double far) {
    const double f = 1.0 / std::tan(fovY / 2);
    Mat4 r;
    r.m = {f / aspect,
           0,
           0,
           0,
           0,
           f,
           0,
           0,
           0,
           0,
           (far + near) / (near - far),
           -1,
           0,
           0,
           2 * far * near / (near - far),
           0};
    return r;
}

// Maps x in [l, rt], y in [b, t] and z in [-n, -f] to -1..1. For example, l = -5 and rt = 5 give
// an x scale of 0.2 and no offset.
Mat4 Mat4::orthographic(double l, double rt, double t, double b, double n, double f) {
    Mat4 r;
    r.m = {2 / (rt - l),
           0,
           0,
           0,
           0,
           2 / (t - b),
           0,
           0,
           0,
           0,
           -2 / (f - n),
           0,
           -(rt + l) / (rt - l),
           -(t + b) / (t - b),
           -(f + n) / (f - n),
           1};
    return r;
}

// Each result entry is the dot product of a row of this and a column of b. Applying the product to
// a point applies b first.
Mat4 Mat4::operator*(const Mat4& b) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += at(row, k) * b.at(k, c);
            r.at(row, c) = s;
        }
    }
    return r;
}

// Cofactor expansion: inv gathers the adjugate, and the determinant reuses four of those cofactors
// instead of being computed again.
Mat4 Mat4::inverse() const {
    const auto& a = m;
    std::array<double, 16> inv{};
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Mat4 r;
    // A singular matrix yields all zeros, not infinities or NaN.
    if (det == 0) {
        r.m.fill(0);
        return r;
    }
    for (int i = 0; i < 16; ++i)
        r.m[i] = inv[i] / det;
    return r;
}

// Applies the full 4×4 and divides by w, so projection matrices work too. A w of 0 skips the
// divide.
Vec3 Mat4::transformPoint(const Vec3& p) const {
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    const double iw = w != 0 ? 1.0 / w : 1.0;
    return {(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) * iw,
            (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) * iw,
            (m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]) * iw};
}

// Undoes compose: the scales are the lengths of the first three columns, and the rotation comes
// from those columns divided by their scales.
void Mat4::decompose(Vec3& position, Quat& rotation, Vec3& scale) const {
    double sx = Vec3{m[0], m[1], m[2]}.length();
    const double sy = Vec3{m[4], m[5], m[6]}.length();
    const double sz = Vec3{m[8], m[9], m[10]}.length();
    // A negative determinant means one axis is mirrored; put it on x.
    const double det = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                       at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                       at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    if (det < 0)
        sx = -sx;
    position = translationPart();
    scale = {sx, sy, sz};
    // A zero scale leaves its column zero instead of dividing by zero.
    const double isx = sx != 0 ? 1 / sx : 0, isy = sy != 0 ? 1 / sy : 0, isz = sz != 0 ? 1 / sz : 0;
    const double m11 = m[0] * isx, m21 = m[1] * isx, m31 = m[2] * isx;
    const double m12 = m[4] * isy, m22 = m[5] * isy, m32 = m[6] * isy;
    const double m13 = m[8] * isz, m23 = m[9] * isz, m33 = m[10] * isz;
    // The branch picks the largest of the trace and the diagonal entries so the square root's
    // argument stays well above zero. For 180° about x the trace is -1 and m11 = 1, so the second
    // branch gives s = 4 and q.x = 1.
    const double trace = m11 + m22 + m33;
    Quat q;
    if (trace > 0) {
        const double s = 0.5 / std::sqrt(trace + 1.0);
        q = {(m32 - m23) * s, (m13 - m31) * s, (m21 - m12) * s, 0.25 / s};
    } else if (m11 > m22 && m11 > m33) {
        const double s = 2.0 * std::sqrt(1.0 + m11 - m22 - m33);
        q = {0.25 * s, (m12 + m21) / s, (m13 + m31) / s, (m32 - m23) / s};
    } else if (m22 > m33) {
        const double s = 2.0 * std::sqrt(1.0 + m22 - m11 - m33);
        q = {(m12 + m21) / s, 0.25 * s, (m23 + m32) / s, (m13 - m31) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + m33 - m11 - m22);
        q = {(m13 + m31) / s, (m23 + m32) / s, 0.25 * s, (m21 - m12) / s};
    }
    rotation = q.normalized();
}

// Compares squared column lengths and takes one square root at the end, giving the largest stretch
// of any axis.
double Mat4::maxScaleOnAxis() const {
    const double sx = m[0] * m[0] + m[1] * m[1] + m[2] * m[2];
    const double sy = m[4] * m[4] + m[5] * m[5] + m[6] * m[6];
    const double sz = m[8] * m[8] + m[9] * m[9] + m[10] * m[10];
    return std::sqrt(std::max({sx, sy, sz}));
}

// Narrows each element to float, keeping the same order.
std::array<float, 16> Mat4::toFloat() const {
    std::array<float, 16> f{};
    for (int i = 0; i < 16; ++i)
        f[i] = static_cast<float>(m[i]);
    return f;
}

// Piecewise sRGB curve: below 0.04045 it divides by 12.92 (0.0773993808 = 1/12.92), and above that
// it computes ((c + 0.055)/1.055)^2.4 using multiplies. For example, 0.5 gives ≈ 0.214.
double Color::srgbToLinear(double c) {
    return c < 0.04045 ? c * 0.0773993808 : std::pow(c * 0.9478672986 + 0.0521327014, 2.4);
}

// The inverse curve, where 0.41666 stands close to 1/2.4.
double Color::linearToSrgb(double c) {
    return c < 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 0.41666) - 0.055;
}

// Splits 0xRRGGBB into bytes, scales each to 0..1 and linearises it; the top byte is ignored. For
// example, 0x111111 gives 17/255 ≈ 0.0667 per channel, which becomes ≈ 0.0056 linear.
Color Color::fromHex(std::uint32_t rgb) {
    return {srgbToLinear(((rgb >> 16) & 0xFF) / 255.0), srgbToLinear(((rgb >> 8) & 0xFF) / 255.0),
            srgbToLinear((rgb & 0xFF) / 255.0)};
}

}  // namespace vaylo::scene3d
