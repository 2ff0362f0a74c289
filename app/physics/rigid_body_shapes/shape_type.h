// Kinds of collision shape. The order is binding: the narrowphase orders a shape pair by it.
#pragma once

#include <string>

namespace vaylo::physics {

enum class ShapeType { sphere, plane, box, convex, cylinder, heightfield, trimesh };

// "box", "convex", ...
const char* shapeTypeName(ShapeType type);
// "ShapeType.box", ...
std::string toString(ShapeType type);

}  // namespace vaylo::physics
