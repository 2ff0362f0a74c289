// The turns that map a die's shape onto itself. Every die kind is a regular solid, so for any two
// faces a and b there is a turn of the die that carries the shape onto itself and face a onto
// where face b was. Drawing a die's mesh with such a turn shows another number on top while the
// die occupies exactly the space its body did: the shown throw can end on any face without
// changing a single position or contact.
#pragma once

#include "app/tactile/die_kind.h"
#include "app/tactile/poses/pose_math.h"

#include <vector>

namespace vaylo::poses {

// Every turn (die space) that maps the kind's face normals onto each other: 24 for the d6 and
// d8, 60 for the d12 and d20, the identity first. Built once per kind, shared read-only.
const std::vector<Quatd>& dieSymmetryTurns(DieKind kind);

// A turn S of the kind's symmetry with S * normal(shown) = normal(face): a mesh drawn as
// orientation * S shows `shown` where the body shows `face`. The identity when the two are equal
// or either is not a face of the kind.
Quatd dieFaceSwap(DieKind kind, int face, int shown);

}  // namespace vaylo::poses
