#include "app/tactile/poses/die_rest.h"

#include "app/tactile/plans/dice_sizing.h"
#include "app/tactile/poses/convex_hull.h"
#include "app/tactile/poses/pose_math.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vaylo {

using poses::Quatd;
using poses::Vec3d;

namespace {

bool hasFace(DieKind kind, int face) {
    for (const auto& entry : dieTopology(kind))
        if (entry.value == face)
            return true;
    return false;
}

}  // namespace

physics::Quat orientationForFace(DieKind kind, int face, double yaw) {
    const auto& topology = dieTopology(kind);
    const DiceFaceTopology* entry = &topology.front();
    if (!hasFace(kind, face))
        face = 1;
    for (const auto& candidate : topology) {
        if (candidate.value == face) {
            entry = &candidate;
            break;
        }
    }
    const double nx = entry->normal.x, ny = entry->normal.y, nz = entry->normal.z;
    // axis = n x (0, 1, 0)
    Vec3d axis{-nz, 0.0, nx};
    const double c = std::clamp(ny, -1.0, 1.0);
    Quatd q;
    if (axis.dot(axis) >= 1e-12)
        q = Quatd::axisAngle(axis.normalized(), std::acos(c));
    else if (c < 0.0)
        q = Quatd::axisAngle({1, 0, 0}, std::numbers::pi);
    return poses::toF(Quatd::axisAngle({0, 1, 0}, yaw) * q);
}

double dieRestHeight(const DiceSpec& spec, int index) {
    const DieKind kind = spec.dice()[static_cast<std::size_t>(index)];
    // Measured lying on a face: the shapes are regular, so every face gives the same height.
    // (The lowest corner of the model pose would leave a d8, d12 or d20 floating above the
    // table, since those models do not lie on a face.)
    const poses::ConvexHull hull = poses::dieHull(kind, diceScaleForSpecAt(spec, index));
    const double lowest = hull.lowestY(poses::toD(orientationForFace(kind, 1, 0.0)));
    return std::isfinite(lowest) ? -lowest + 0.02 : 2.0;
}

DiePose dieRestPose(const DiceSpec& spec, int index, int face, double restHeight) {
    const DieKind kind = spec.dice()[static_cast<std::size_t>(index)];
    const auto offset = diceClusterOffset(spec, index);
    DiePose pose;
    pose.position = physics::Vec3(offset.x, restHeight, offset.z);
    pose.orientation = orientationForFace(kind, face, 0.7 * index);
    return pose;
}

}  // namespace vaylo
