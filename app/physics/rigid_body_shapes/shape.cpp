/*
 * Gives each new shape the next id from the shared shape counter.
 */
#include "app/physics/rigid_body_shapes/shape.h"

#include "app/physics/utils/id_counters.h"

namespace vaylo::physics {

Shape::Shape(ShapeType type) : id(IdCounters::next(IdKind::shape)), type(type) {}

}  // namespace vaylo::physics
