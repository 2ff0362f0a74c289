/*
 * Moves the name in and takes the next material id.
 */
#include "app/physics/material/material.h"

#include "app/physics/utils/id_counters.h"

namespace vaylo::physics {

Material::Material(std::string name)
    : name(std::move(name)), id(IdCounters::next(IdKind::material)) {}

}  // namespace vaylo::physics
