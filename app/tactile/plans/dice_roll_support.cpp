/*
 * Implements the plain-number tests and helpers a dice run checks each frame: where a die is,
 * whether it is quiet or held up, which collisions count as impacts, and which orientation a die
 * starts in. The three position tests nest: escaped lies past 21 or below -1.5, in the tray lies
 * within 20 and above -0.25, and inside the inner walls lies within 11.9. DiceImpactRecorder keeps
 * the last recorded frame of each die beside one ordered list of impacts. orientationWithFaceUp
 * takes its draws from the run's shared generator, so the order of its calls decides the run.
 */
#include "app/tactile/plans/dice_roll_support.h"

#include "app/tactile/plans/die_shape_data.h"
#include "app/tactile/tactile_errors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vaylo {

bool dieEscaped(const physics::Vec3& position, const physics::Quat& orientation) {
    // Non-finite poses are caught first; a NaN coordinate makes every comparison below false, so
    // it would otherwise read as not escaped.
    if (!position.isFinite() || !orientation.isFinite())
        return true;
    // The bounds are strict, and the band between 20 and 21 on x or z is neither escaped nor in
    // the tray.
    return position.y < -1.5 || std::abs(position.x) > 21.0 || std::abs(position.z) > 21.0;
}

bool dieInTray(const physics::Vec3& position) {
    return position.y >= -0.25 && std::abs(position.x) < 20.0 && std::abs(position.z) < 20.0;
}

bool dieInsideInnerWalls(const physics::Vec3& position) {
    return std::abs(position.x) < kInnerWallFace && std::abs(position.z) < kInnerWallFace;
}

double dieBoundingRadius(DieKind kind, double scale) {
    const DieShapeData shape = dieShapeData(kind, scale);
    // A cube's farthest point is a corner, sqrt(3) half-extents away: a half-extent of 1 gives
    // about 1.732.
    if (shape.type == DieShapeData::Type::box)
        return shape.halfExtent * std::sqrt(3.0);
    // Other shapes take their farthest vertex from the shape's origin, squared in double; an empty
    // vertex list gives 0.
    double r = 0.0;
    for (const auto& v : shape.vertices)
        r = std::max(r, std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
    return r;
}

bool dieQuiet(double speed, double angularSpeed, double linearLimit, double angularLimit) {
    // Strict on both: a speed equal to its limit is not quiet.
    return speed < linearLimit && angularSpeed < angularLimit;
}

bool hasSupport(const std::vector<SupportContact>& contacts, const std::vector<double>& diceCentreY,
                int die) {
    // A die index outside diceCentreY throws std::out_of_range.
    const double dieY = diceCentreY.at(static_cast<std::size_t>(die));
    const auto isLowerDie = [&](int other) {
        // Floor and walls (-1) never count as a lower die. With the die at y 2.0, a die at 1.5 is
        // lower (below 1.6) and one at 1.7 is not.
        return other >= 0 && diceCentreY.at(static_cast<std::size_t>(other)) < dieY - 0.4;
    };
    for (const SupportContact& c : contacts) {
        // As body j the normal runs into the die, so a y above 0.45 pushes it up; near-horizontal
        // wall normals stay below that.
        if (c.j == die) {
            if (isLowerDie(c.i) || c.normalY > 0.45)
                return true;
        } else if (c.i == die) {
            // As body i the normal runs away from the die, so support needs a y below -0.45; a
            // lower die counts whatever the normal. Contacts without the die are skipped, and an
            // empty list gives false.
            if (isLowerDie(c.j) || c.normalY < -0.45)
                return true;
        }
    }
    return false;
}

DiceImpactRecorder::DiceImpactRecorder(int dieCount)
    : m_lastImpactFrame(static_cast<std::size_t>(std::max(dieCount, 0)), -4) {}

bool DiceImpactRecorder::offer(int die, double impactVelocityAlongNormal, int frameCounter,
                               double x, double z) {
    const double speed = std::abs(impactVelocityAlongNormal);
    // Written as a negated test so a NaN speed is rejected too.
    if (!(speed >= 1.5))
        return false;
    int& last = m_lastImpactFrame.at(static_cast<std::size_t>(die));
    // Spacing counts from the last recorded impact only: after frame 10, frames 11 to 13 are
    // refused and 14 is taken. A frame lower than the last recorded one is refused as well.
    if (frameCounter - last <= 3)
        return false;
    last = frameCounter;
    // The step is one past frameCounter, the first frame that shows the die after the impact.
    m_impacts.push_back({frameCounter + 1, speed, x, z});
    return true;
}

physics::Vec3 horizontalDirectionToCentre(const physics::Vec3& position, double throwAngle) {
    const double x = -static_cast<double>(position.x);
    const double z = -static_cast<double>(position.z);
    const double length = std::sqrt(x * x + z * z);
    // Directly over the centre there is no direction to take, so the reverse of the throw is used:
    // a throw angle of 0 gives (-1, 0, 0).
    if (length < 0.001) {
        return {std::cos(throwAngle + std::numbers::pi), 0.0,
                std::sin(throwAngle + std::numbers::pi)};
    }
    return {x / length, 0.0, z / length};
}

physics::Quat eulerOrientation(double yaw, double pitch, double roll) {
    // Half angles, since each rotation enters the quaternion at half its angle; all three angles 0
    // give (0, 0, 0, 1).
    const double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
    const double cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
    const double cr = std::cos(roll / 2), sr = std::sin(roll / 2);
    return {cr * sp * cy + sr * cp * sy, cr * cp * sy - sr * sp * cy, sr * cp * cy - cr * sp * sy,
            cr * cp * cy + sr * sp * sy};
}

physics::Quat orientationWithFaceUp(DieKind kind, int face, SeededRandom& random, double tilt) {
    const auto& faces = dieTopology(kind);
    const auto it = std::find_if(faces.begin(), faces.end(),
                                 [face](const DiceFaceTopology& f) { return f.value == face; });
    if (it == faces.end()) {
        // A face value the kind's topology lacks throws TactileStateError before anything is
        // drawn.
        throw TactileStateError("No face " + std::to_string(face) + " on " + toString(kind));
    }
    const double mx = it->normal.x, my = it->normal.y, mz = it->normal.z;
    // The target t is a unit vector tipped a*tilt from straight up toward heading 2*pi*b; a = 0
    // gives (0, 1, 0).
    const double a = random.nextDouble();
    const double b = random.nextDouble();
    const double heading = 2.0 * std::numbers::pi * b;
    const double tx = std::cos(heading) * std::sin(a * tilt);
    const double ty = std::cos(a * tilt);
    const double tz = std::sin(a * tilt) * std::sin(heading);

    // q1 turns the face normal m onto the target t.
    const double ax = my * tz - mz * ty;
    const double ay = mz * tx - mx * tz;
    const double az = mx * ty - my * tx;
    const double axisLengthSq = ax * ax + ay * ay + az * az;
    // Clamped so rounding just past 1 cannot make acos return NaN.
    const double d = std::clamp(mx * tx + my * ty + mz * tz, -1.0, 1.0);
    physics::Quat q1;
    // Below 1e-12 the normal is parallel to t: facing the same way, q1 keeps its default value.
    if (axisLengthSq >= 1e-12) {
        const double len = std::sqrt(axisLengthSq);
        const double s = std::sin(std::acos(d) / 2);
        q1 = physics::Quat(ax / len * s, ay / len * s, az / len * s, std::cos(std::acos(d) / 2));
    } else if (d < 0.0) {
        q1 = physics::Quat(1.0, 0.0, 0.0, 0.0);  // half turn about x
    }
    // q2 spins about t.
    const double c = random.nextDouble();
    // half is pi*c, so the spin covers a full turn as c runs from 0 to 1.
    const double half = std::numbers::pi * c;
    const physics::Quat q2(tx * std::sin(half), ty * std::sin(half), tz * std::sin(half),
                           std::cos(half));
    // q1 first lays the face on t, then q2 spins the die about t, which leaves that face on t.
    return multiply(q2, q1);
}

}  // namespace vaylo
