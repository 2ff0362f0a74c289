/*
 * Maps each ShapeType to its lowercase name and builds a prefixed label from that name.
 */
#include "app/physics/rigid_body_shapes/shape_type.h"

namespace vaylo::physics {

const char* shapeTypeName(ShapeType type) {
    switch (type) {
        case ShapeType::sphere:
            return "sphere";
        case ShapeType::plane:
            return "plane";
        case ShapeType::box:
            return "box";
        case ShapeType::convex:
            return "convex";
        case ShapeType::cylinder:
            return "cylinder";
        case ShapeType::heightfield:
            return "heightfield";
        case ShapeType::trimesh:
            return "trimesh";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

std::string toString(ShapeType type) {
    // ShapeType::box gives "ShapeType.box"; an unlisted value gives "ShapeType.".
    return std::string("ShapeType.") + shapeTypeName(type);
}

}  // namespace vaylo::physics
