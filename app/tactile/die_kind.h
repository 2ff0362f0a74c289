// The four die kinds and their face tables. Every per-kind loop, list and label runs in the
// order d6, d8, d12, d20. Tables are built once, on first use, and shared read-only (safe from
// planner workers).
#pragma once

#include "app/tactile/tactile_math.h"

#include <array>
#include <string>
#include <vector>

namespace vaylo {

enum class DieKind { d6, d8, d12, d20 };

inline constexpr std::array<DieKind, 4> kDieKinds{DieKind::d6, DieKind::d8, DieKind::d12,
                                                  DieKind::d20};

int dieSides(DieKind kind);
// Packaged model of the kind, relative to the bundle ("assets/dice3d/d6.glb").
std::string dieModelAsset(DieKind kind);
// World size factor: scales both the loaded model and the collision shape.
double dieScale(DieKind kind);
std::string dieName(DieKind kind);   // "d6"
std::string toString(DieKind kind);  // "DieKind.d6"

// One face of a die kind: its printed number and outward unit normal in die space.
struct DiceFaceTopology {
    int value = 0;
    physics::Vec3 normal;

    // Normalises the given direction.
    static DiceFaceTopology make(int value, double x, double y, double z);
};

// The kind's face table. Order matters: where two faces point up equally, the earlier one wins.
const std::vector<DiceFaceTopology>& dieTopology(DieKind kind);

// The face's normal turned into the world by an orientation.
physics::Vec3 localToWorld(const physics::Quat& orientation, const DiceFaceTopology& face);
// Largest world y of the kind's face normals (1 when a face points straight up).
double dieFlatness(DieKind kind, const physics::Quat& orientation);
// The value of the face pointing most upward (ties keep the earlier entry).
int dieFaceUp(DieKind kind, const physics::Quat& orientation);
// World normal of that face.
physics::Vec3 dieUpFaceNormal(DieKind kind, const physics::Quat& orientation);

}  // namespace vaylo
